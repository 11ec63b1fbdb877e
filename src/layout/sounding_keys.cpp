#include "document/event_payloads.h"
#include "document/payload.h"
#include "document/track_queries.h"
#include "layout/analysis.h"

#include <algorithm>

namespace nv {

namespace {

// Keys of a five-line staff span staff steps 0 to 70 after the clef offset.
constexpr int KeyTableSize = 71;

// Staff-step offset of each clef kind 3 to 19 relative to the treble clef.
constexpr std::array<std::int32_t, 17> ClefOffsets
    = { 0, -6, -8, -12, 0, -7, -19, -10, 2, -10, -4, -2, 0, 7, -5, 0, 0 };
constexpr std::array<std::int32_t, 7> ScaleSemitones = { 0, 2, 4, 5, 7, 9, 11 };

// The alteration of each scale step C D E F G A B under a key signature.
std::array<std::int32_t, 7> key_pattern(std::int32_t key)
{
    // Sharps are added in the order F C G D A E B, flats in the order B E A D G C F.
    constexpr std::array<int, 7> sharp_order = { 3, 0, 4, 1, 5, 2, 6 };
    constexpr std::array<int, 7> flat_order = { 6, 2, 5, 1, 4, 0, 3 };
    std::array<std::int32_t, 7> pattern {};
    if (key < -7 || key > 7)
        return pattern;
    for (int i = 0; i < key; ++i)
        pattern[static_cast<std::size_t>(sharp_order[static_cast<std::size_t>(i)])] = 1;
    for (int i = 0; i < -key; ++i)
        pattern[static_cast<std::size_t>(flat_order[static_cast<std::size_t>(i)])] = -1;
    return pattern;
}

std::int32_t accidental_alteration(std::uint8_t accidental)
{
    switch (accidental) {
    case 2:
        return -1;
    case 3:
        return -2;
    case 4:
        return 1;
    case 5:
        return 2;
    default:
        return 0;
    }
}

bool voice_has_mark(TNoteTrack const& track, TVoice const& voice, std::uint8_t kind)
{
    return track.NoteMarks.IndexOfOwnerAndKind(voice.VoiceId, kind) >= 0;
}

std::int32_t percussion_key(TNoteTrack const& track, TVoice const& voice, TNote const& note)
{
    switch (note.HeadKind) {
    case 0:
        switch (note.StaffStep) {
        case 31:
            return 35;
        case 32:
            return 41;
        case 33:
            return 43;
        case 34:
            return 45;
        case 35:
            return 38;
        case 36:
            return 47;
        case 37:
            return 48;
        case 38:
            return 50;
        default:
            return 0;
        }
    case 1:
        switch (note.StaffStep) {
        case 29:
            return 44;
        case 40:
            return 49;
        case 41:
            return 51;
        case 42:
            return 55;
        default:
            return voice_has_mark(track, voice, 23) && !voice_has_mark(track, voice, 22) ? 46 : 42;
        }
    case 2:
        return 37;
    case 3:
    case 4:
        return 56;
    case 5:
    case 6:
        return voice_has_mark(track, voice, 22) ? 80 : 81;
    case 7:
        return 53;
    case 9:
        return 39;
    default:
        // Head kinds 8 and 10 have no sound; neither have kinds the table does not know.
        return 0;
    }
}

// The accidentals written so far in the current measure: for each staff step, the accidental of
// the latest event that wrote one on it (within an event, the first such note in voice and note
// order). This is what looking back from a chord to the barline would find, kept as the walk
// goes so that the look-back costs nothing.
class MeasureAccidentals {
public:
    void clear() { m_by_step.fill(0); }

    void add_event(TNoteWork const& work)
    {
        // Within the event the first note on a step decides, so the steps it writes are collected
        // first and applied together.
        std::array<std::uint8_t, VoiceCount * MaxNotesPerVoice> steps;
        std::array<std::uint8_t, VoiceCount * MaxNotesPerVoice> accidentals;
        std::size_t count = 0;
        for (int v = 0; v < VoiceCount; ++v) {
            auto const& voice = work.Voice(v);
            if (!voice.Present || voice.Sounding == 0)
                continue;
            for (auto const& note : voice.notes()) {
                if (note.Accidental == 0)
                    continue;
                bool seen = false;
                for (std::size_t i = 0; i < count && !seen; ++i)
                    seen = steps[i] == note.StaffStep;
                if (seen)
                    continue;
                steps[count] = note.StaffStep;
                accidentals[count] = note.Accidental;
                ++count;
            }
        }
        for (std::size_t i = 0; i < count; ++i)
            m_by_step[steps[i]] = accidentals[i];
    }

    std::uint8_t on(std::uint8_t step) const { return m_by_step[step]; }

private:
    std::array<std::uint8_t, 256> m_by_step {};
};

std::int32_t floor_div(std::int32_t a, std::int32_t b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

} // namespace

void ComputeSoundingKeys(TNoteTrack& track)
{
    std::int32_t clef_offset = 0;
    std::array<std::int32_t, KeyTableSize> key_table {};
    std::array<std::int32_t, KeyTableSize> measure_table {};
    MeasureAccidentals written;
    TNoteWork work;

    for (std::int32_t i = 0; i < track.EventCount(); ++i) {
        auto& event = *track.Event(i);
        if (IsClefKind(event.Kind)) {
            clef_offset = ClefOffsets[KindByte(event.Kind) - KindByte(EventKind::TrebleClef)];
            continue;
        }
        if (event.Kind == EventKind::KeySignature) {
            auto const pattern = key_pattern(KeySignaturePayload { event.payload() }.Key());
            for (int n = 0; n < KeyTableSize; ++n)
                key_table[static_cast<std::size_t>(n)] = pattern[static_cast<std::size_t>(n % 7)];
            measure_table = key_table;
            continue;
        }
        if (IsBarlineKind(event.Kind)) {
            measure_table = key_table;
            written.clear();
            continue;
        }
        if (event.Kind != EventKind::Chord && !IsGraceKind(event.Kind))
            continue;

        work.Decode(event.payload());
        written.add_event(work);
        for (int v = 0; v < VoiceCount; ++v) {
            auto const& voice = work.Voice(v);
            if (!voice.Present || voice.Sounding == 0)
                continue;
            for (int n = 0; n < voice.NoteCount; ++n) {
                auto const& note = voice.Notes[static_cast<std::size_t>(n)];
                std::int32_t key;
                if (track.Percussion == 1) {
                    key = percussion_key(track, voice, note) - 12;
                } else {
                    std::int32_t const f = note.StaffStep + clef_offset;
                    std::int32_t const octave = floor_div(f, 7);
                    std::int32_t const degree = f - octave * 7;
                    std::int32_t const base = 12 * octave + ScaleSemitones[static_cast<std::size_t>(degree)];
                    std::int32_t alteration;
                    if (note.Accidental != 0) {
                        alteration = accidental_alteration(note.Accidental);
                    } else if (std::uint8_t const earlier = written.on(note.StaffStep)) {
                        alteration = accidental_alteration(earlier);
                    } else if (f >= 0 && f < KeyTableSize) {
                        alteration = measure_table[static_cast<std::size_t>(f)];
                    } else {
                        // Beyond the table the key signature still holds: the table repeats
                        // every seven steps.
                        alteration = measure_table[static_cast<std::size_t>(degree)];
                    }
                    key = base + alteration;
                    if (f < 0 || f >= KeyTableSize)
                        key = std::clamp(key, 0, 127 - 12);
                }
                // Only the computed byte changes; the rest of the payload stays as stored.
                payload_set_u8(event.Data, work.NoteOffset(v, n) + SoundingKeyOffset, static_cast<std::uint8_t>(key));
            }
        }
    }
}

void ComputeSoundingKeys(TNoteData& document)
{
    for (std::int32_t t = 0; t < document.TrackCount(); ++t)
        ComputeSoundingKeys(*document.Track(t));
}

} // namespace nv
