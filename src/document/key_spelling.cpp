#include "document/key_spelling.h"

#include "document/event_payloads.h"
#include "document/note_work.h"

#include <algorithm>
#include <span>
#include <vector>

namespace nv {

namespace {

constexpr std::int32_t LowestKey = -7;
constexpr std::int32_t HighestKey = 7;

bool IsKey(std::int32_t key)
{
    return key >= LowestKey && key <= HighestKey;
}

// One semitone up: from a flat key the next one has seven fewer flats, from any other five fewer
// sharps (or more flats).
std::int32_t KeyUp(std::int32_t key)
{
    return key <= -2 ? key + 7 : key - 5;
}

// One semitone down. Seven flats would become two flats by the rule for keys with sharps; they go
// to five sharps instead, the spelling of B major that six flats down would also reach.
std::int32_t KeyDown(std::int32_t key)
{
    if (key == LowestKey)
        return 5;
    return key <= 0 ? key + 5 : key - 7;
}

// Staff-step offsets of the clef kinds TrebleClef (3) to TrebleSecondFormClef (19).
constexpr std::array<std::int32_t, 17> ClefStepOffsets = { 0, 6, 8, 12, 0, 7, 19, 10, -2, 10, 4, 2, 0, -7, 5, 0, 0 };

// How a pitch class is written: the letter's distance above C and the sign the pitch wants.
struct PitchName {
    std::int32_t letter;
    AccidentalSign wanted;
};

constexpr AccidentalSign Nat = AccidentalSign::Natural;
constexpr AccidentalSign Sharp = AccidentalSign::Sharp;
constexpr AccidentalSign Flat = AccidentalSign::Flat;

// Pitch classes 0 to 11 as keys with flats write them, and as C and the keys with sharps do.
constexpr std::array<PitchName, 12> FlatNames = { { { 0, Nat }, { 1, Flat }, { 1, Nat }, { 2, Flat }, { 2, Nat },
    { 3, Nat }, { 4, Flat }, { 4, Nat }, { 5, Flat }, { 5, Nat }, { 6, Flat }, { 6, Nat } } };
constexpr std::array<PitchName, 12> SharpNames = { { { 0, Nat }, { 0, Sharp }, { 1, Nat }, { 1, Sharp }, { 2, Nat },
    { 3, Nat }, { 3, Sharp }, { 4, Nat }, { 4, Sharp }, { 5, Nat }, { 5, Sharp }, { 6, Nat } } };

// The sign a note shows, from the sign it wants and the sign A in force on its step (None to
// DoubleSharp): none where A already gives the pitch, the wanted sign otherwise. A natural is
// needed only against a flat or sharp in force. Returns false for an A outside None to
// DoubleSharp.
bool ShownSign(AccidentalSign wanted, std::uint8_t in_effect, std::uint8_t& shown)
{
    if (in_effect > SignByte(AccidentalSign::DoubleSharp))
        return false;
    auto const a = static_cast<AccidentalSign>(in_effect);
    switch (wanted) {
    case AccidentalSign::Natural:
        shown = a == AccidentalSign::None || a == AccidentalSign::Natural ? SignByte(AccidentalSign::None)
                                                                          : SignByte(AccidentalSign::Natural);
        break;
    case AccidentalSign::Sharp:
        shown = a == AccidentalSign::Sharp ? SignByte(AccidentalSign::None) : SignByte(AccidentalSign::Sharp);
        break;
    default:
        shown = a == AccidentalSign::Flat ? SignByte(AccidentalSign::None) : SignByte(AccidentalSign::Flat);
        break;
    }
    return true;
}

bool IsSoundingVoice(TVoice const& voice)
{
    return voice.Present && voice.Sounding != 0;
}

// A note spelled in the event being written, with the sign it wanted.
struct SpelledNote {
    TNote* note;
    AccidentalSign wanted;
};

// A note shown without a sign next to a note of the same event on the same step that shows one
// would be read with that other note's sign. Such a note shows its own wanted sign instead.
void SignNotesSharingAStep(std::span<SpelledNote> notes)
{
    for (auto& plain : notes) {
        if (plain.note->Accidental != SignByte(AccidentalSign::None))
            continue;
        for (auto const& other : notes) {
            if (&other != &plain && other.note->StaffStep == plain.note->StaffStep
                && other.note->Accidental != SignByte(AccidentalSign::None)) {
                plain.note->Accidental = SignByte(plain.wanted);
                break;
            }
        }
    }
}

} // namespace

std::int32_t ShiftKey(std::int32_t key, std::int32_t semitones)
{
    if (semitones == 0 || !IsKey(key))
        return key;
    std::int64_t count = semitones < 0 ? -static_cast<std::int64_t>(semitones) : semitones;
    // After the first step the key is one of twelve that come round again after twelve steps.
    if (count > 12)
        count = 1 + (count - 1) % 12;
    for (std::int64_t i = 0; i < count; ++i)
        key = semitones > 0 ? KeyUp(key) : KeyDown(key);
    return key;
}

KeyAccidentalTable KeyAccidentals(std::int32_t key)
{
    // Sharps are added in the order F C G D A E B, flats in the order B E A D G C F (letters
    // counted from C).
    constexpr std::array<int, 7> sharp_order = { 3, 0, 4, 1, 5, 2, 6 };
    constexpr std::array<int, 7> flat_order = { 6, 2, 5, 1, 4, 0, 3 };
    std::array<std::uint8_t, 7> pattern {};
    if (IsKey(key)) {
        for (std::int32_t i = 0; i < key; ++i)
            pattern[static_cast<std::size_t>(sharp_order[static_cast<std::size_t>(i)])]
                = SignByte(AccidentalSign::Sharp);
        for (std::int32_t i = 0; i < -key; ++i)
            pattern[static_cast<std::size_t>(flat_order[static_cast<std::size_t>(i)])] = SignByte(AccidentalSign::Flat);
    }
    KeyAccidentalTable table {};
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = pattern[i % 7];
    return table;
}

std::int32_t ClefStepOffset(EventKind clef)
{
    if (!IsClefKind(clef))
        return 0;
    return ClefStepOffsets[static_cast<std::size_t>(KindByte(clef) - KindByte(EventKind::TrebleClef))];
}

std::uint8_t AccidentalInEffect(
    TNoteTrack const& track, std::int32_t before, std::uint8_t staffStep, std::uint8_t keyAccidental)
{
    TNoteWork work;
    for (std::int32_t i = std::min(before, track.EventCount() - 1); i >= 0; --i) {
        TNoteEvent const& event = *track.Event(i);
        if (IsBarlineKind(event.Kind))
            break;
        if (!IsChordKind(event.Kind))
            continue;
        work.Decode(event.payload());
        for (int v = 0; v < VoiceCount; ++v) {
            TVoice const& voice = work.Voice(v);
            if (!IsSoundingVoice(voice))
                continue;
            for (TNote const& note : voice.notes()) {
                if (note.StaffStep == staffStep && note.Accidental != SignByte(AccidentalSign::None))
                    return note.Accidental;
            }
        }
    }
    return keyAccidental;
}

void RespellTrack(TNoteTrack& track, std::int32_t first, std::int32_t last, ProgressGauge const& gauge)
{
    if (track.Percussion == 1)
        return;
    std::int32_t key = 0;
    std::int32_t clef_offset = 0;
    KeyAccidentalTable key_signs = KeyAccidentals(0);
    // A sign in force that is no sign at all (a stored byte above DoubleSharp) leaves the note
    // with the sign the note before it got.
    std::uint8_t shown = SignByte(AccidentalSign::None);
    TNoteWork work;
    std::vector<SpelledNote> spelled;

    for (std::int32_t i = 0; i < track.EventCount(); ++i) {
        if (gauge)
            gauge();
        TNoteEvent& event = *track.Event(i);
        if (IsClefKind(event.Kind)) {
            clef_offset = ClefStepOffset(event.Kind);
        } else if (event.Kind == EventKind::KeySignature) {
            key = KeySignaturePayload { event.payload() }.Key();
            key_signs = KeyAccidentals(key);
        } else if (IsBarlineKind(event.Kind)) {
            key_signs = KeyAccidentals(key);
        } else if (IsChordKind(event.Kind) && (last < 0 || (i >= first && i <= last))) {
            work.Decode(event.payload());
            spelled.clear();
            auto const& names = key < 0 ? FlatNames : SharpNames;
            for (int v = 0; v < VoiceCount; ++v) {
                TVoice& voice = work.Voice(v);
                if (!IsSoundingVoice(voice))
                    continue;
                for (TNote& note : voice.notes()) {
                    std::int32_t const pitch = note.SoundingKey;
                    PitchName const name = names[static_cast<std::size_t>(pitch % 12)];
                    std::int32_t const step = pitch / 12 * 7 + name.letter;
                    // Pitches from 120 up lie past the table; the key's pattern repeats there.
                    std::uint8_t const key_sign = key_signs[static_cast<std::size_t>(
                        step < static_cast<std::int32_t>(DiatonicStepCount) ? step : step % 7)];
                    auto const staff_step = static_cast<std::uint8_t>(step + clef_offset);
                    ShownSign(name.wanted, AccidentalInEffect(track, i - 1, staff_step, key_sign), shown);
                    note.StaffStep = staff_step;
                    note.Accidental = shown;
                    spelled.push_back({ &note, name.wanted });
                }
            }
            if (spelled.empty())
                continue;
            SignNotesSharingAStep(spelled);
            event.SetData(work.Encode());
        }
    }
}

} // namespace nv
