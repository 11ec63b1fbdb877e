/*
 * Translates chord payloads between bytes and four voices, and answers questions about the decoded
 * voices. Decode walks the blocks in order with one running offset, and Encode writes them in the
 * same order, so the size of each block decides where the next begins. The header and entry
 * functions hold the byte layout in pairs: a change to one must be mirrored in its partner. The
 * duration methods need just the voice headers, while the step comparisons read notes and
 * therefore need a decode with NoteEntries::Read.
 */
#include "document/note_work.h"

#include "document/errors.h"
#include "document/extended.h"
#include "document/payload.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <type_traits>

namespace nv {

std::array<std::uint8_t, VoiceHeaderSize> EncodeVoiceHeader(TVoice const& voice)
{
    std::array<std::uint8_t, VoiceHeaderSize> h {};
    // Byte 0 marks the voice as present; Encode calls this for present voices and writes a single
    // 0 for the others.
    h[0] = 1;
    payload_set_i32(h, 1, voice.VoiceId);
    h[5] = voice.byte5;
    h[6] = voice.Sounding != 0 ? 1 : 0;
    h[7] = voice.TupletPosition;
    h[8] = voice.TupletKind;
    // Two-byte fields go low byte first: 480 is 0x01E0 and is stored as E0 01, which u16 in
    // DecodeVoiceHeader joins again.
    h[9] = static_cast<std::uint8_t>(voice.TupletBase & 0xff);
    h[10] = static_cast<std::uint8_t>(voice.TupletBase >> 8);
    h[11] = voice.TupletSide;
    h[12] = static_cast<std::uint8_t>(voice.StemLength & 0xff);
    h[13] = static_cast<std::uint8_t>(voice.StemLength >> 8);
    h[14] = voice.BeamState;
    h[15] = voice.StemDirection;
    h[16] = static_cast<std::uint8_t>(voice.Duration & 0xff);
    h[17] = static_cast<std::uint8_t>(voice.Duration >> 8);
    h[18] = voice.Dots;
    h[19] = voice.LengthStyle;
    h[20] = voice.Velocity;
    h[21] = voice.GraceStyle;
    h[22] = voice.TremoloStrokes;
    h[23] = voice.TremoloTuplet;
    h[24] = voice.SizePercent;
    // The 26 kept bytes fill 25 to 50, so data this code does not interpret survives a decode and
    // encode; byte 51 follows with the note count.
    std::copy(voice.kept.begin(), voice.kept.end(), h.begin() + 25);
    h[51] = voice.NoteCount;
    return h;
}

void DecodeVoiceHeader(std::span<std::uint8_t const> h, TVoice& voice)
{
    // A header cut short by the end of its payload reads as zeros past that end.
    std::array<std::uint8_t, VoiceHeaderSize> full {};
    if (!h.empty())
        std::memcpy(full.data(), h.data(), std::min(h.size(), full.size()));
    auto u16 = [&full](std::size_t at) { return static_cast<std::uint16_t>(full[at] | (full[at + 1] << 8)); };
    voice.VoiceId
        = static_cast<std::int32_t>(static_cast<std::uint32_t>(full[1]) | (static_cast<std::uint32_t>(full[2]) << 8)
            | (static_cast<std::uint32_t>(full[3]) << 16) | (static_cast<std::uint32_t>(full[4]) << 24));
    voice.byte5 = full[5];
    // Just the value 1 counts as sounding here, so a stored 2 reads as 0 and is written back as 0.
    voice.Sounding = full[6] == 1 ? 1 : 0;
    voice.TupletPosition = full[7];
    voice.TupletKind = full[8];
    voice.TupletBase = u16(9);
    voice.TupletSide = full[11];
    voice.StemLength = u16(12);
    voice.BeamState = full[14];
    voice.StemDirection = full[15];
    voice.Duration = u16(16);
    voice.Dots = full[18];
    voice.LengthStyle = full[19];
    voice.Velocity = full[20];
    voice.GraceStyle = full[21];
    voice.TremoloStrokes = full[22];
    voice.TremoloTuplet = full[23];
    voice.SizePercent = full[24];
    // The copy ends at byte 50. The count in byte 51 is left to Decode, which checks it before
    // storing it.
    std::memcpy(voice.kept.data(), full.data() + 25, voice.kept.size());
}

std::array<std::uint8_t, NoteEntrySize> EncodeNoteEntry(TNote const& note)
{
    std::array<std::uint8_t, NoteEntrySize> e {};
    payload_set_i32(e, 0, note.NoteId);
    e[4] = note.StaffStep;
    e[5] = note.Accidental;
    e[6] = note.Tie;
    e[7] = note.HeadKind;
    e[8] = note.SoundingKey;
    e[9] = note.byte9;
    e[10] = note.TieIn;
    // Eleven interpreted bytes and 21 kept ones make up the 32 of an entry.
    std::copy(note.kept.begin(), note.kept.end(), e.begin() + 11);
    return e;
}

TNote DecodeNoteEntry(std::span<std::uint8_t const> e)
{
    std::array<std::uint8_t, NoteEntrySize> full {};
    if (!e.empty())
        std::memcpy(full.data(), e.data(), std::min(e.size(), full.size()));
    TNote note;
    note.NoteId
        = static_cast<std::int32_t>(static_cast<std::uint32_t>(full[0]) | (static_cast<std::uint32_t>(full[1]) << 8)
            | (static_cast<std::uint32_t>(full[2]) << 16) | (static_cast<std::uint32_t>(full[3]) << 24));
    note.StaffStep = full[4];
    note.Accidental = full[5];
    note.Tie = full[6];
    note.HeadKind = full[7];
    note.SoundingKey = full[8];
    note.byte9 = full[9];
    note.TieIn = full[10];
    std::memcpy(note.kept.data(), full.data() + 11, note.kept.size());
    return note;
}

void TNoteWork::Decode(std::span<std::uint8_t const> payload, NoteEntries entries)
{
    // Only the header part of a voice is reset: the note slots past NoteCount are never read,
    // and chord queries decode payloads often enough for the difference to count.
    static TVoice const defaults {};
    // Both properties are needed for the memcpy below: standard layout for offsetof, trivial
    // copying for overwriting the object bytewise. A member with its own constructor logic, such
    // as a string, would break this.
    static_assert(std::is_standard_layout_v<TVoice> && std::is_trivially_copyable_v<TVoice>);
    std::size_t at = 0;
    for (auto& voice : m_voices) {
        // Copies everything that stands before Notes, including Present and NoteCount, so an
        // absent voice ends up with an empty notes() span. A new header field must be declared
        // before Notes to be reset too.
        std::memcpy(static_cast<void*>(&voice), &defaults, offsetof(TVoice, Notes));
        // A payload that ends early reads as zero here, so the remaining voices come out absent.
        // An absent voice takes one byte.
        if (payload_u8(payload, at) == 0) {
            ++at;
            continue;
        }
        voice.Present = true;
        auto const header = at < payload.size() ? payload.subspan(at) : std::span<std::uint8_t const> {};
        DecodeVoiceHeader(header, voice);
        auto const count = payload_u8(payload, at + 51);
        // The check comes before the count is stored, because notes() spans NoteCount elements of
        // a twelve-element array. When it throws, this voice is left present with no notes, and
        // the voices after it still hold the previous payload's contents.
        if (count > MaxNotesPerVoice) {
            throw ENoteData("트랙 읽기오류 - 04 한 성부에 음표가 " + std::to_string(count) + "개 있습니다 (최대 12개)");
        }
        voice.NoteCount = count;
        at += VoiceHeaderSize;
        // Skipping still advances past the entries, since the next voice's block starts after
        // them. NoteCount is then valid, but the note slots and m_note_offsets are stale, so
        // notes(), NoteOffset and Encode must not be relied on after such a decode.
        if (entries == NoteEntries::Skip) {
            at += NoteEntrySize * count;
            continue;
        }
        for (std::size_t n = 0; n < count; ++n) {
            m_note_offsets[static_cast<std::size_t>(&voice - m_voices.data())][n] = at;
            // The offset can already lie beyond a shortened payload, and subspan requires an
            // offset within the span; an empty span decodes to a note of zeros.
            auto const entry = at < payload.size() ? payload.subspan(at) : std::span<std::uint8_t const> {};
            voice.Notes[n] = DecodeNoteEntry(entry);
            at += NoteEntrySize;
        }
    }
}

std::int32_t TNoteWork::EncodedSize() const
{
    std::int32_t size = 0;
    // One voice with 3 notes beside three absent ones takes 52 + 3 * 32 + 3 = 151 bytes.
    for (auto const& voice : m_voices)
        size += voice.Present ? static_cast<std::int32_t>(VoiceHeaderSize + NoteEntrySize * voice.NoteCount) : 1;
    return size;
}

Bytes TNoteWork::Encode() const
{
    Bytes out;
    out.reserve(static_cast<std::size_t>(EncodedSize()));
    for (auto const& voice : m_voices) {
        if (!voice.Present) {
            // The zero byte holds the voice's place; without it the following voices would decode
            // under the wrong number.
            out.push_back(0);
            continue;
        }
        auto const header = EncodeVoiceHeader(voice);
        out.insert(out.end(), header.begin(), header.end());
        for (auto const& note : voice.notes()) {
            auto const entry = EncodeNoteEntry(note);
            out.insert(out.end(), entry.begin(), entry.end());
        }
    }
    return out;
}

// The accepted values double from 60 up to 3840. Other tuplet bases, such as the dotted 720, take
// the second set of ratios in SoundingDuration.
static bool is_plain_note_value(std::int32_t ticks)
{
    switch (ticks) {
    case 60:
    case 120:
    case 240:
    case 480:
    case 960:
    case 1920:
    case 3840:
        return true;
    default:
        return false;
    }
}

std::int32_t SoundingDuration(TVoice const& voice, std::int32_t measure_length)
{
    // 64 bits: a measure length read from a damaged file may be near the 32-bit limit, and dots
    // add up to three quarters more.
    std::int64_t d = voice.Duration;
    // A whole rest takes the measure's length, so in a measure of 2880 it lasts 2880. This has to
    // precede the dots, which extend the replaced value.
    if (voice.Sounding == 0 && d == 3840)
        d = measure_length;
    if (voice.Dots == 1)
        d = d + d / 2;
    else if (voice.Dots >= 2)
        d = d + d / 2 + d / 4;

    std::int32_t const p = voice.TupletPosition;
    std::int32_t const k = voice.TupletKind;
    std::int32_t const b = voice.TupletBase;
    auto clamp32 = [](std::int64_t value) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
    };
    // Position 0 means the voice is in no tuplet, so its kind and base are ignored.
    if (p <= 0)
        return clamp32(d);
    double const dd = static_cast<double>(d);
    std::int64_t result = d;
    // With a plain base, k notes take the time of 2, 4 or 8: a 480 in a triplet lasts 2 * 480 / 3
    // = 320, in a quintuplet 4 * 480 / 5 = 384. A kind outside 2 to 12 leaves the dotted duration
    // unchanged.
    if (is_plain_note_value(b)) {
        if (k >= 2 && k <= 3)
            result = round_half_even(2 * dd / k);
        else if (k >= 4 && k <= 7)
            result = round_half_even(4 * dd / k);
        else if (k >= 8 && k <= 12)
            result = round_half_even(8 * dd / k);
    } else {
        // With other bases the ratios count in threes: a 480 in a duplet lasts 1.5 * 480 / 2 =
        // 360, and in a group of four 3 * 480 / 4 = 360.
        if (k == 2)
            result = round_half_even(1.5 * dd / 2);
        else if (k >= 3 && k <= 5)
            result = round_half_even(3 * dd / k);
        else if (k >= 6 && k <= 11)
            result = round_half_even(6 * dd / k);
        else if (k == 12)
            result = round_half_even(12 * dd / 12);
    }
    if (k == 7 && p == 3)
        result += b % 7;
    return clamp32(result);
}

std::array<std::int32_t, VoiceCount> TNoteWork::VoiceDurations(std::int32_t measure_length) const
{
    // Absent voices stay at 0. A present voice of zero duration gives 0 as well, so Present is
    // what tells them apart.
    std::array<std::int32_t, VoiceCount> durations {};
    for (int v = 0; v < VoiceCount; ++v) {
        if (m_voices[v].Present)
            durations[v] = SoundingDuration(m_voices[v], measure_length);
    }
    return durations;
}

// The shortest present voice decides: voices of 960 and 480 give 480. Without any present voice
// the answer is 0, not the starting maximum.
std::int32_t TNoteWork::ChordDuration(std::int32_t measure_length) const
{
    std::int32_t shortest = std::numeric_limits<std::int32_t>::max();
    bool any = false;
    for (auto const& voice : m_voices) {
        if (!voice.Present)
            continue;
        any = true;
        shortest = std::min(shortest, SoundingDuration(voice, measure_length));
    }
    return any ? shortest : 0;
}

static bool one_step_apart(TNote const& a, TNote const& b)
{
    int const diff = static_cast<int>(a.StaffStep) - static_cast<int>(b.StaffStep);
    return diff == 1 || diff == -1;
}

bool TNoteWork::HasAdjacentSteps(int v) const
{
    auto const& voice = Voice(v);
    if (!voice.Present)
        return false;
    auto const notes = voice.notes();
    // Compares neighbours in stored order, so steps 5, 6 match but 5, 9, 6 do not. Starting at 1
    // covers voices with no note or one.
    for (std::size_t i = 1; i < notes.size(); ++i) {
        if (one_step_apart(notes[i - 1], notes[i]))
            return true;
    }
    return false;
}

bool TNoteWork::HasAdjacentSteps() const
{
    // This pointer is carried across voices, so the last note of one voice is also compared with
    // the first of the next present voice that has notes.
    TNote const* previous = nullptr;
    for (auto const& voice : m_voices) {
        if (!voice.Present)
            continue;
        for (auto const& note : voice.notes()) {
            if (previous && one_step_apart(*previous, note))
                return true;
            previous = &note;
        }
    }
    return false;
}

bool TNoteWork::SharesStepWithPrevious(int v) const
{
    if (v < 1 || v >= VoiceCount)
        return false;
    auto const& voice = m_voices[v];
    auto const& before = m_voices[v - 1];
    if (!voice.Present || !before.Present)
        return false;
    // Voices of equal written length are ruled out first; a 480 and a 960 on the same step give
    // true, two 480s with equal dots give false.
    if (voice.Duration == before.Duration && voice.Dots == before.Dots)
        return false;
    for (auto const& a : voice.notes()) {
        for (auto const& b : before.notes()) {
            if (a.StaffStep == b.StaffStep)
                return true;
        }
    }
    return false;
}

std::uint8_t TNoteWork::FirstGraceStyle() const
{
    // The lowest-numbered present voice with a nonzero style wins, even if later voices have
    // another.
    for (auto const& voice : m_voices) {
        if (voice.Present && voice.GraceStyle != 0)
            return voice.GraceStyle;
    }
    return 0;
}

} // namespace nv
