// Transposition: chord names, keys, the spelling of notes from their pitches, the track operation
// and the buttons, and nv transpose.

#include "control/transposition.h"
#include "document/chord_names.h"
#include "document/event_payloads.h"
#include "document/key_spelling.h"
#include "document/note_work.h"
#include "layout/analysis.h"
#include "layout/event_width.h"
#include "support/run_nv.h"
#include "support/score_builder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>

namespace nv {
namespace {

using control::KeySignatureWidths;
using control::TransposeTrack;

// ---- Chord names ----

TEST(ChordNames, ChordTexts)
{
    // Moves up name black keys with sharps and moves down with flats: C up 1 is C{#}, A down 1 is
    // A{b}. Accidentals count only in braces, so the plain # of "F#m" is carried along as ordinary
    // text.
    struct Case {
        char const* text;
        std::int32_t semitones;
        char const* moved;
    };
    Case const cases[] = {
        { "C/E", 1, "C{#}/F" },
        { "Am7/G", -1, "A{b}m7/G{b}" },
        { "B{b}7", 1, "B7" },
        { "E{b}", 1, "E" },
        // Up to three characters the root part's name is its letter alone.
        { "F#m", 1, "F{#}#m" },
        // A root that is no name stays; the bass still moves.
        { "H7/E", 1, "H7/F" },
        // Leading blanks stay in front of the names.
        { " C/E", 1, " C{#}/F" },
        { "C / E", 1, "C{#} / F" },
        // A bass part of up to three characters is one name: "Bb" is none.
        { "C/Bb", 1, "C{#}/Bb" },
        { "G{#}m7", 1, "Am7" },
        { "Cmaj7", 1, "C{#}maj7" },
        { "C/G{#}", 1, "C{#}/A" },
        { "C/", 1, "C{#}/" },
        { "  /E", 1, "  /E" },
        { "", 1, "" },
        { "C", 0, "C" },
        { "C", 2, "D" },
        { "C", -3, "A" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(TransposeChordText(c.semitones, c.text), c.moved) << c.text << " by " << c.semitones;
}

TEST(ChordNames, TwelveStepsComeBackAndEnharmonicReturns)
{
    // Seventeen spellings for the twelve notes, with both names of each black key.
    char const* const names[] = { "A", "A{#}", "B{b}", "B", "C", "C{#}", "D{b}", "D", "D{#}", "E{b}", "E", "F", "F{#}",
        "G{b}", "G", "G{#}", "A{b}" };
    for (char const* name : names) {
        // Twelve steps come back to the same note, spelled as its direction spells it.
        std::string const once_up = TransposeChordName(1, name);
        // The start is the name after one step up, because a flat name such as D{b} would come
        // back from an upward move spelled as a sharp.
        EXPECT_EQ(TransposeChordName(12, once_up), once_up) << name;
        EXPECT_EQ(TransposeChordName(13, name), once_up) << name;
        std::string walked = name;
        // Twenty-five single steps are two full octaves and one step more, so one long move must
        // agree with the repeated short ones.
        for (int i = 0; i < 25; ++i)
            walked = TransposeChordName(-1, walked);
        EXPECT_EQ(TransposeChordName(-25, name), walked) << name;
    }
    // From C{#} up is D, and D down is D{b}: the pitch returns but the spelling follows the last
    // direction. A white key has one name and returns unchanged.
    EXPECT_EQ(TransposeChordName(-1, TransposeChordName(1, "C{#}")), "D{b}");
    EXPECT_EQ(TransposeChordName(-1, TransposeChordName(1, "C")), "C");
    // Texts that are no note name, lower case letters included, come back untouched.
    EXPECT_EQ(TransposeChordName(1, "H"), "H");
    EXPECT_EQ(TransposeChordName(1, "c"), "c");
}

// ---- Keys ----

TEST(Keys, ShiftKeyUpAndDown)
{
    // Both tables are indexed by key + 7, with flats negative and sharps positive. A semitone up
    // adds 7 to keys up to -2 and takes 5 from the others, so 0 becomes -5. A semitone down adds 5
    // to the keys from -6 to 0 and takes 7 from those above.
    std::int32_t const up[] = { 0, 1, 2, 3, 4, 5, -6, -5, -4, -3, -2, -1, 0, 1, 2 };
    std::int32_t const down[] = { 5, -1, 0, 1, 2, 3, 4, 5, -6, -5, -4, -3, -2, -1, 0 };
    for (std::int32_t k = -7; k <= 7; ++k) {
        EXPECT_EQ(ShiftKey(k, 1), up[k + 7]) << k;
        EXPECT_EQ(ShiftKey(k, -1), down[k + 7]) << k;
        EXPECT_EQ(ShiftKey(k, 0), k);
        // Longer moves are the single steps repeated.
        std::int32_t walked_up = k;
        std::int32_t walked_down = k;
        // Thirty steps pass the octave twice, so moves longer than twelve semitones are covered in
        // both directions.
        for (std::int32_t n = 1; n <= 30; ++n) {
            walked_up = ShiftKey(walked_up, 1);
            walked_down = ShiftKey(walked_down, -1);
            EXPECT_EQ(ShiftKey(k, n), walked_up) << k << " up " << n;
            EXPECT_EQ(ShiftKey(k, -n), walked_down) << k << " down " << n;
        }
        // Up then down comes back, but for the keys whose way up meets another key's.
        std::int32_t const back = ShiftKey(ShiftKey(k, 1), -1);
        // Key 7 goes up to 2, and 2 comes down to -5. In the same way 6 passes through 1 to -6,
        // and -7 through 0 to 5.
        std::int32_t const expected = k == 7 ? -5 : k == 6 ? -6 : k == -7 ? 5 : k;
        EXPECT_EQ(back, expected) << k;
    }
    // Keys outside -7 to 7 are returned as they are.
    EXPECT_EQ(ShiftKey(9, 1), 9);
    EXPECT_EQ(ShiftKey(-8, -1), -8);
}

TEST(Keys, KeyAccidentals)
{
    // Columns C D E F G A B; 0 none, 2 flat, 4 sharp.
    struct Row {
        // The last two rows hold keys out of range, which give a table without signs.
        std::int32_t key;
        std::array<std::uint8_t, 7> signs;
    };
    Row const rows[] = {
        { 0, { 0, 0, 0, 0, 0, 0, 0 } },
        { 1, { 0, 0, 0, 4, 0, 0, 0 } },
        { 2, { 4, 0, 0, 4, 0, 0, 0 } },
        { 3, { 4, 0, 0, 4, 4, 0, 0 } },
        { 4, { 4, 4, 0, 4, 4, 0, 0 } },
        { 5, { 4, 4, 0, 4, 4, 4, 0 } },
        { 6, { 4, 4, 4, 4, 4, 4, 0 } },
        { 7, { 4, 4, 4, 4, 4, 4, 4 } },
        { -1, { 0, 0, 0, 0, 0, 0, 2 } },
        { -2, { 0, 0, 2, 0, 0, 0, 2 } },
        { -3, { 0, 0, 2, 0, 0, 2, 2 } },
        { -4, { 0, 2, 2, 0, 0, 2, 2 } },
        { -5, { 0, 2, 2, 0, 2, 2, 2 } },
        { -6, { 2, 2, 2, 0, 2, 2, 2 } },
        { -7, { 2, 2, 2, 2, 2, 2, 2 } },
        { 8, { 0, 0, 0, 0, 0, 0, 0 } },
        { -100, { 0, 0, 0, 0, 0, 0, 0 } },
    };
    for (auto const& row : rows) {
        KeyAccidentalTable const table = KeyAccidentals(row.key);
        // The table spans more steps than one octave, so the seven signs of the row are repeated
        // along it.
        for (std::size_t i = 0; i < table.size(); ++i)
            ASSERT_EQ(table[i], row.signs[i % 7]) << "key " << row.key << " step " << i;
    }
}

TEST(Keys, ClefStepOffsets)
{
    // Indexed by kind - 3, with one entry for each kind from 3 to 19. A kind that is no clef, such
    // as a chord, gives 0.
    std::int32_t const offsets[] = { 0, 6, 8, 12, 0, 7, 19, 10, -2, 10, 4, 2, 0, -7, 5, 0, 0 };
    for (int kind = 3; kind <= 19; ++kind)
        EXPECT_EQ(ClefStepOffset(static_cast<EventKind>(kind)), offsets[kind - 3]) << kind;
    EXPECT_EQ(ClefStepOffset(EventKind::Chord), 0);
}

// ---- Spelling ----

// A chord payload whose voices hold notes of the given pitches (and written steps, which spelling
// replaces).
Bytes pitched_chord(std::vector<std::vector<std::uint8_t>> const& voices, std::int32_t& next_id)
{
    // Decoding an empty payload first clears the work object. Ids are drawn from the caller's
    // counter, so voices and notes of successive chords do not share them. Only SoundingKey is set
    // for a note; the staff step and sign have no meaning until RespellTrack has run.
    TNoteWork work;
    work.Decode({});
    for (std::size_t v = 0; v < voices.size(); ++v) {
        TVoice& voice = work.Voice(static_cast<int>(v));
        voice.Present = true;
        voice.VoiceId = next_id++;
        voice.Duration = 960;
        voice.NoteCount = static_cast<std::uint8_t>(voices[v].size());
        for (std::size_t n = 0; n < voices[v].size(); ++n) {
            voice.Notes[n].NoteId = next_id++;
            voice.Notes[n].SoundingKey = voices[v][n];
        }
    }
    return work.Encode();
}

Bytes key_payload(std::int32_t key)
{
    // The payload starts as zeros of its full size, because the field write fills in only the key.
    Bytes bytes(KeySignaturePayload::Size, 0);
    KeySignatureFields::Key.Write(bytes, key);
    return bytes;
}

// A track written event by event.
struct TrackWriter {
    // Keeps a reference, so the track has to outlive the writer. The adding methods return the
    // writer, which lets a test chain them in the order of the events. A new writer starts its ids
    // at 1 again.
    TNoteTrack& track;
    std::int32_t next_id { 1 };

    TrackWriter& add(EventKind kind, Bytes payload = {})
    {
        track.events().push_back(test::make_event(kind, next_id++, std::move(payload)));
        return *this;
    }
    TrackWriter& clef(EventKind kind) { return add(kind); }
    TrackWriter& key(std::int32_t k) { return add(EventKind::KeySignature, key_payload(k)); }
    TrackWriter& barline() { return add(EventKind::SingleBarline, Bytes(BarlinePayload::Size, 0)); }
    TrackWriter& pitches(std::vector<std::vector<std::uint8_t>> const& voices)
    {
        // The payload is built first and takes its ids before the event does. With next_id at 3, a
        // chord of one note uses 3 for the voice, 4 for the note and 5 for the event.
        Bytes payload = pitched_chord(voices, next_id);
        return add(EventKind::Chord, std::move(payload));
    }
};

// A staff step with its sign: 0 none, 1 natural, 2 flat, 4 sharp. The comparison lets whole
// vectors be checked at once, and the output operator below makes a failure readable.
struct Written {
    std::uint8_t step;
    std::uint8_t accidental;
    bool operator==(Written const&) const = default;
};

std::ostream& operator<<(std::ostream& out, Written const& w)
{
    // Widened to int, because a stream would print a std::uint8_t as a character.
    return out << "{" << int { w.step } << ", " << int { w.accidental } << "}";
}

// The written step and sign of every sounding note of the event, voice by voice.
std::vector<Written> written(TNoteTrack const& track, std::int32_t index)
{
    // Reads the encoded payload again, so the tests see what was stored in the event. The index
    // counts all events of the track: after a clef and a key signature the first chord is event 2.
    TNoteWork work;
    work.Decode(track.Event(index)->payload());
    std::vector<Written> notes;
    for (int v = 0; v < VoiceCount; ++v) {
        for (TNote const& note : work.Voice(v).notes())
            notes.push_back({ note.StaffStep, note.Accidental });
    }
    return notes;
}

TEST(Spelling, PitchesAreNamedAfterTheKey)
{
    // In the treble clef pitch 60 is step 35, and each letter adds one step. Pitch 61 is thus C
    // sharp on step 35 in C major but D flat on step 36 in F major. The clef then shifts the step:
    // pitch 48 would be step 28, and the bass clef adds 12 to give 40. Pitch 126 lies five octaves
    // and an F sharp above 60, so its step is 35 + 35 + 3 = 73.
    struct Case {
        EventKind clef;
        std::int32_t key;
        std::uint8_t pitch;
        Written written;
    };
    constexpr auto Treble = EventKind::TrebleClef;
    Case const cases[] = {
        // C major names black keys with sharps.
        { Treble, 0, 60, { 35, 0 } },
        { Treble, 0, 61, { 35, 4 } },
        { Treble, 0, 63, { 36, 4 } },
        { Treble, 0, 66, { 38, 4 } },
        { Treble, 0, 68, { 39, 4 } },
        { Treble, 0, 70, { 40, 4 } },
        { Treble, 0, 71, { 41, 0 } },
        // F major: B flat is in the key, B natural needs its sign; other black keys are flats.
        { Treble, -1, 70, { 41, 0 } },
        { Treble, -1, 71, { 41, 1 } },
        { Treble, -1, 61, { 36, 2 } },
        { Treble, -1, 66, { 39, 2 } },
        // G major: A sharp, F sharp in the key, F natural.
        { Treble, 1, 70, { 40, 4 } },
        { Treble, 1, 66, { 38, 0 } },
        { Treble, 1, 65, { 38, 1 } },
        // Seven flats flatten C, so C natural shows its natural.
        { Treble, -7, 60, { 35, 1 } },
        { Treble, -7, 59, { 34, 1 } },
        // The clef moves the staff step.
        { EventKind::BassClef, 0, 48, { 40, 0 } },
        { EventKind::TrebleOctaveUpClef, 0, 60, { 28, 0 } },
        { EventKind::AltoClef, 2, 61, { 41, 0 } },
        // Beyond the table the key's pattern goes on.
        { Treble, 1, 126, { 73, 0 } },
    };
    for (auto const& c : cases) {
        TNoteTrack track;
        TrackWriter { track }.clef(c.clef).key(c.key).pitches({ { c.pitch } });
        // Passing -1 for both ends respells the whole track.
        RespellTrack(track, -1, -1);
        EXPECT_EQ(written(track, 2), std::vector<Written> { c.written })
            << "clef " << int { KindByte(c.clef) } << " key " << c.key << " pitch " << int { c.pitch };
    }
}

TEST(Spelling, SignsOfTheMeasureCount)
{
    // In the first case F sharp shows its sign, the F after it needs a natural because the sharp
    // still holds, and the F behind the barline needs nothing. A sign already in force is not
    // repeated, as with the second B in F major, yet the B flat after it needs a flat although the
    // key has one.
    struct Case {
        char const* name;
        std::int32_t key;
        std::vector<std::uint8_t> pitches; // 0 for a barline
        std::vector<Written> expected; // one per pitch
    };
    Case const cases[] = {
        { "F sharp then F in C; F after the barline", 0, { 66, 65, 0, 65 }, { { 38, 4 }, { 38, 1 }, { 38, 0 } } },
        { "F natural then F sharp in G", 1, { 65, 66, 0, 66 }, { { 38, 1 }, { 38, 4 }, { 38, 0 } } },
        { "B in F major twice", -1, { 71, 71, 70 }, { { 41, 1 }, { 41, 0 }, { 41, 2 } } },
        { "A sharp in G major, then A", 1, { 70, 69 }, { { 40, 4 }, { 40, 1 } } },
        // Another octave is another step.
        { "F sharp then a higher F", 0, { 66, 77 }, { { 38, 4 }, { 45, 0 } } },
    };
    for (auto const& c : cases) {
        TNoteTrack track;
        TrackWriter writer { track };
        writer.clef(EventKind::TrebleClef).key(c.key);
        std::vector<std::int32_t> chords;
        for (std::uint8_t p : c.pitches) {
            if (p == 0) {
                writer.barline();
            } else {
                // The count before adding is the index the chord will get, so it has to be taken
                // before the chord is written.
                chords.push_back(track.EventCount());
                writer.pitches({ { p } });
            }
        }
        RespellTrack(track, -1, -1);
        std::vector<Written> got;
        // Each chord here has one note, so its first entry is all there is.
        for (std::int32_t i : chords)
            got.push_back(written(track, i).front());
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST(Spelling, AccidentalInEffectLooksBackToTheBarline)
{
    TNoteTrack track;
    std::int32_t id = 1;
    // Each inner pair is a staff step and its sign. These chords are written as notation, without
    // pitches, because the function under test looks at the signs only.
    auto chord = [&](std::vector<test::VoiceWanted> const& voices) {
        Bytes payload = test::chord_payload(voices, id);
        track.events().push_back(test::make_event(EventKind::Chord, id++, std::move(payload)));
    };
    chord({ { 960, { { 38, 2 } } } }); // 0: flat on 38
    track.events().push_back(test::make_event(EventKind::SingleBarline, id++, Bytes(5, 0))); // 1
    chord({ { 960, { { 38, 4 } } } }); // 2: sharp on 38
    chord({ { 960, {} }, { 960, { { 38, 1 } } } }); // 3: natural on 38 in voice 1
    chord({ { 960, { { 38, 5 }, { 38, 3 } } } }); // 4: double sharp first, double flat after it
    chord({ { 960, { { 39, 0 } } } }); // 5
    // The walk starts at the event "before" itself and goes back from there. An index past the
    // end, like 99, gives the same answer as the last event.
    struct Case {
        std::int32_t before;
        std::uint8_t step;
        std::uint8_t expected;
    };
    Case const cases[] = {
        { -1, 38, 9 }, // nothing to look at: the key's sign
        { 0, 38, 2 },
        { 1, 38, 9 }, // the barline ends the walk
        { 2, 38, 4 },
        { 3, 38, 1 },
        { 4, 38, 5 }, // the first note of the event with a sign decides
        { 5, 38, 5 },
        { 5, 39, 9 }, // a note without a sign says nothing
        { 99, 38, 5 },
    };
    // The 9 is passed as the sign of the key. It matches none of the signs in the chords, so
    // getting it back proves that the walk found nothing.
    for (auto const& c : cases)
        EXPECT_EQ(AccidentalInEffect(track, c.before, c.step, 9), c.expected) << c.before << " " << int { c.step };
}

TEST(Spelling, NotesSharingAStepInOneChordBothShowTheirSign)
{
    // Pitches 65 and 66 in C major both fall on step 38. The plain F then shows a natural although
    // nothing came before it, since the sharp beside it would leave its reading open. The rule
    // holds across voices too, while 64 and 66 lie on different steps and need no extra sign.
    struct Case {
        char const* name;
        std::int32_t key;
        std::vector<std::vector<std::uint8_t>> voices;
        std::vector<Written> expected;
    };
    Case const cases[] = {
        { "F and F sharp in C", 0, { { 65, 66 } }, { { 38, 1 }, { 38, 4 } } },
        { "F sharp and F in G", 1, { { 66, 65 } }, { { 38, 4 }, { 38, 1 } } },
        { "across voices", 0, { { 66 }, { 65 } }, { { 38, 4 }, { 38, 1 } } },
        { "B flat and B in F", -1, { { 70, 71 } }, { { 41, 2 }, { 41, 1 } } },
        { "no shared step", 0, { { 64, 66 } }, { { 37, 0 }, { 38, 4 } } },
    };
    for (auto const& c : cases) {
        TNoteTrack track;
        TrackWriter { track }.clef(EventKind::TrebleClef).key(c.key).pitches(c.voices);
        RespellTrack(track, -1, -1);
        EXPECT_EQ(written(track, 2), c.expected) << c.name;
        // Read back, every note sounds the pitch it was spelled from.
        ComputeSoundingKeys(track);
        // ComputeSoundingKeys derives the pitches from the written steps and signs, so a wrong
        // spelling would show up here as a different pitch.
        TNoteWork work;
        work.Decode(track.Event(2)->payload());
        for (std::size_t v = 0; v < c.voices.size(); ++v) {
            for (std::size_t n = 0; n < c.voices[v].size(); ++n)
                EXPECT_EQ(work.Voice(static_cast<int>(v)).Notes[n].SoundingKey, c.voices[v][n]) << c.name;
        }
    }
}

TEST(Spelling, OnlyTheChosenEventsAreWrittenAndTheGaugeCountsEvents)
{
    TNoteTrack track;
    TrackWriter { track }.clef(EventKind::TrebleClef).pitches({ { 61 } }).pitches({ { 61 } }).pitches({ { 61 } });
    // A copy of the bytes, needed because the event itself might be rewritten by the call below.
    Bytes const last_before = track.Event(3)->Data;
    std::int32_t ticks = 0;
    // Both ends of the range belong to it: events 1 and 2 are respelled and event 3 keeps its
    // bytes. The callback still runs four times, once for each event of the track, so progress is
    // measured against the event count and not the range.
    RespellTrack(track, 1, 2, [&] { ++ticks; });
    EXPECT_EQ(ticks, 4);
    EXPECT_EQ(written(track, 1), (std::vector<Written> { { 35, 4 } }));
    // The sign of event 1 is in force for event 2, which needs none.
    EXPECT_EQ(written(track, 2), (std::vector<Written> { { 35, 0 } }));
    EXPECT_EQ(track.Event(3)->Data, last_before);
}

// ---- The track operation ----

TEST(TransposeTrack, PitchesKeysChordsAndSlurs)
{
    TNoteTrack track;
    TrackWriter { track }.clef(EventKind::TrebleClef).key(-1).pitches({ { 0 } });
    // The pitch comes from the notation: F on the top line.
    std::int32_t id = 50;
    // Replaces the chord written above by one with a step and no sign. In the treble clef step 38
    // sounds as 65, and the key of one flat does not alter F, so moving by 2 must give 67.
    track.Event(2)->SetData(test::chord_payload({ { 960, { { 38, 0 } } } }, id));
    track.Chords.AddCopy(TCodeObject { "C/E", 3, 0, 0 });
    TSlurObject slur;
    slur.StartDY = Extended::from_double(10);
    slur.Ctrl1DY = Extended::from_double(-4);
    slur.Ctrl2DY = Extended::from_double(0);
    slur.EndDY = Extended::from_double(2.5);
    track.Slurs.AddCopy(slur);

    // The key moves with the notes, from one flat to one sharp, and the chord name moves both its
    // root and its bass.
    TransposeTrack(2, track, 8.0);
    EXPECT_EQ(KeySignaturePayload { track.Event(1)->payload() }.Key(), 1);
    TNoteWork work;
    work.Decode(track.Event(2)->payload());
    EXPECT_EQ(work.Voice(0).Notes[0].SoundingKey, 65 + 2);
    EXPECT_EQ(track.Chords.Item(0).Text, "D/F{#}");
    // Two semitones up move the slur up by the slur step.
    EXPECT_DOUBLE_EQ(track.Slurs.Item(0).StartDY.to_double(), 2);
    EXPECT_DOUBLE_EQ(track.Slurs.Item(0).Ctrl1DY.to_double(), -12);
    EXPECT_DOUBLE_EQ(track.Slurs.Item(0).Ctrl2DY.to_double(), -8);
    EXPECT_DOUBLE_EQ(track.Slurs.Item(0).EndDY.to_double(), -5.5);

    // A slur offset changes by half the step for each semitone, and up means smaller. A step of 0
    // leaves it at 2, and one semitone down with step 3 adds 1.5 and gives 3.5.
    TransposeTrack(-1, track, 0);
    EXPECT_DOUBLE_EQ(track.Slurs.Item(0).StartDY.to_double(), 2);
    TransposeTrack(-1, track, 3.0);
    EXPECT_DOUBLE_EQ(track.Slurs.Item(0).StartDY.to_double(), 3.5);
}

TEST(TransposeTrack, PitchesWrapWithinTheirByte)
{
    struct Case {
        std::uint8_t pitch;
        std::int32_t semitones;
        std::uint8_t moved;
    };
    // The sum is cut to eight bits: 250 + 10 = 260 becomes 4, and 0 - 1 becomes 255.
    Case const cases[] = { { 255, 1, 0 }, { 0, -1, 255 }, { 250, 10, 4 }, { 60, -3, 57 } };
    for (auto const& c : cases) {
        TNoteEvent event;
        event.Kind = EventKind::Chord;
        std::int32_t id = 1;
        event.SetData(pitched_chord({ { c.pitch } }, id));
        // Works on the stored pitch of a single event, so neither a track nor a spelling is
        // needed.
        control::TransposeChordPitches(event, c.semitones);
        TNoteWork work;
        work.Decode(event.payload());
        EXPECT_EQ(work.Voice(0).Notes[0].SoundingKey, c.moved) << int { c.pitch } << " by " << c.semitones;
    }
}

TEST(TransposeTrack, PercussionIsLeftAlone)
{
    TNoteTrack track;
    track.Percussion = 1;
    std::int32_t id = 1;
    TrackWriter { track }.clef(EventKind::PercussionClef).key(2);
    Bytes drums = test::chord_payload({ { 960, { { 35, 0 } } } }, id);
    track.events().push_back(test::make_event(EventKind::Chord, 90, std::move(drums)));
    track.Chords.AddCopy(TCodeObject { "C", 3, 0, 0 });
    TSlurObject slur;
    slur.StartDY = Extended::from_double(10);
    track.Slurs.AddCopy(slur);
    // The payloads are saved before both operations and compared afterwards. This covers the key
    // signature as well as the drum notes; the chord name and the slur are checked separately.
    std::vector<Bytes> before;
    for (auto const& event : track.events())
        before.push_back(event.Data);

    TransposeTrack(1, track, 8.0);
    RespellTrack(track, -1, -1);
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(track.events()[i].Data, before[i]) << i;
    EXPECT_EQ(track.Chords.Item(0).Text, "C");
    EXPECT_DOUBLE_EQ(track.Slurs.Item(0).StartDY.to_double(), 10);
}

TEST(TransposeTrack, SlurStepFollowsTheLayout)
{
    // 64 × 0.11 = 7.04. The result is the same at 300 dots and a zoom of 80, so the step depends
    // on neither, except that a zoom of 0 gives 0.
    TPG_pageOBJ_List layout;
    // The layout font of 48 points is 64 pixels high: 64 × 0.11 per semitone pair.
    EXPECT_NEAR(control::SlurStepOf(layout), 7.04, 1e-9);
    layout.resolution = 300;
    layout.zoom = 80;
    EXPECT_NEAR(control::SlurStepOf(layout), 7.04, 1e-9);
    layout.zoom = 0;
    EXPECT_EQ(control::SlurStepOf(layout), 0);
}

// ---- The buttons ----

class FixedWidthCanvas final : public MeasuringCanvas {
public:
    // Ten units per byte of text and no real font, so measured widths are the same on every
    // machine.
    std::int32_t TextWidth(std::string const& text) override { return 10 * static_cast<std::int32_t>(text.size()); }
    std::int32_t TextHeight(std::string const&) override { return 10; }
};

// A two-track score through many keys and clefs: every pitch class in every key it visits.
void build_key_walk(TNoteData& document)
{
    document.ResetDocument();
    for (int t = 0; t < 2; ++t) {
        TrackWriter writer { document.AddTrack() };
        writer.clef(t == 0 ? EventKind::TrebleClef : EventKind::BassClef);
        // The keys include both ends of the range, where a move up and down does not lead back to
        // the same key.
        for (std::int32_t key : { 0, 7, -7, 6, -6, 3, -2 }) {
            writer.key(key);
            for (std::uint8_t p = 0; p < 12; ++p) {
                auto const base = static_cast<std::uint8_t>(t == 0 ? 60 : 36);
                // For p = 0 on the treble track this writes 60 and 71 in one voice and 72 in the
                // other. The pairs run towards each other, so for p = 5 the voice holds 65 and 66,
                // neighbours which can share a staff step.
                writer.pitches({ { static_cast<std::uint8_t>(base + p), static_cast<std::uint8_t>(base + 11 - p) },
                    { static_cast<std::uint8_t>(base + 12 + p) } });
            }
            writer.barline();
        }
    }
    // The pitches above are what the notes play; write them on the staff as a first spelling.
    for (std::int32_t t = 0; t < 2; ++t)
        RespellTrack(*document.Track(t), -1, -1);
    // The analysis comes after the spelling because it works on the written notes.
    AnalyseDocument(document);
}

std::vector<std::uint8_t> all_pitches(TNoteData const& document)
{
    // Pitches are listed by track, event, voice and note. Tests compare such lists place by place,
    // which works because a transposition keeps the order of the notes. Events that are not chords
    // are skipped, since their payloads hold no voices to decode.
    std::vector<std::uint8_t> pitches;
    TNoteWork work;
    for (std::int32_t t = 0; t < document.TrackCount(); ++t) {
        for (auto const& event : document.Track(t)->events()) {
            if (!IsChordKind(event.Kind))
                continue;
            work.Decode(event.payload());
            for (int v = 0; v < VoiceCount; ++v) {
                for (TNote const& note : work.Voice(v).notes())
                    pitches.push_back(note.SoundingKey);
            }
        }
    }
    return pitches;
}

TEST(TransposeButtons, UpThenDownRestoresEveryPitch)
{
    TNoteData document;
    build_key_walk(document);
    std::vector<std::uint8_t> const original = all_pitches(document);
    FixedWidthCanvas canvas;
    // The rounds share one document. Each starts from the original pitches because the round
    // before has brought them back.
    for (int n : { 1, 2, 5 }) {
        for (int i = 0; i < n; ++i)
            control::TransposeScoreUp(document, canvas);
        std::vector<std::uint8_t> up = all_pitches(document);
        for (std::size_t i = 0; i < up.size(); ++i)
            ASSERT_EQ(up[i], static_cast<std::uint8_t>(original[i] + n)) << n << " up, note " << i;
        for (int i = 0; i < n; ++i)
            control::TransposeScoreDown(document, canvas);
        // Only the pitches are compared. Keys and spelling may differ afterwards: a key of 7 moved
        // up and down again ends at -5.
        EXPECT_EQ(all_pitches(document), original) << n << " up and down";
    }
}

TEST(TransposeButtons, KeySignaturesAreMeasuredAgain)
{
    TNoteData document;
    // The events are clef 0, key 1, chord 2, barline 3 and key 4; the indices below refer to
    // these. Two key signatures are used so that one in the middle of the track is seen to be
    // measured too.
    TrackWriter { document.AddTrack() }.clef(EventKind::TrebleClef).key(2).pitches({ { 62 } }).barline().key(-1);
    document.Pages.resolution = 150;
    RespellTrack(*document.Track(0), -1, -1);
    AnalyseDocument(document);
    FixedWidthCanvas canvas;
    control::TransposeScoreUp(document, canvas);
    TNoteTrack const& track = *document.Track(0);
    // Key 2 moves up to -3 and key -1 to -6, which are the values the widths below are measured
    // for.
    EXPECT_EQ(KeySignaturePayload { track.Event(1)->payload() }.Key(), -3);
    EXPECT_EQ(KeySignaturePayload { track.Event(4)->payload() }.Key(), -6);
    // The measured width plus 5 per 72 dots of the resolution (150 / 72 = 2).
    for (std::int32_t index : { 1, 4 })
        EXPECT_EQ(track.Event(index)->Width, EventWidth(document, canvas, 0, index) + 10) << index;
    // The clef keeps its width of 0, so the measuring is limited to the key signatures.
    EXPECT_EQ(track.Event(0)->Width, 0);
    // The re-analysis ran: the chord sounds a semitone higher and has its kan.
    EXPECT_EQ(all_pitches(document), std::vector<std::uint8_t> { 63 });
    EXPECT_GE(track.Event(2)->Kan, 0);
}

// ---- nv transpose ----

nlohmann::json read_json(std::filesystem::path const& path)
{
    // Text that is no valid JSON makes the parser throw, which fails the test that asked for the
    // file.
    std::ifstream file(path);
    return nlohmann::json::parse(file);
}

std::vector<int> json_pitches(nlohmann::json const& dump)
{
    // Gives the same order as all_pitches, but from a dump. Events without voices lack the key,
    // and absent voices are null, so both are passed over.
    std::vector<int> pitches;
    for (auto const& track : dump["Tracks"]) {
        for (auto const& event : track["Events"]) {
            if (!event.contains("Voices"))
                continue;
            for (auto const& voice : event["Voices"]) {
                if (voice.is_null())
                    continue;
                for (auto const& note : voice["Notes"])
                    pitches.push_back(note["SoundingKey"].get<int>());
            }
        }
    }
    return pitches;
}

TEST(NvTranspose, UpTwoThenDownTwoRestoresThePitchesOfTheExamples)
{
    auto const dir = test::temp_dir();
    std::string const d = dir.string() + "/";
    for (char const* name : { "piano_brace", "korean_lead_sheet", "clefs_and_signs" }) {
        std::string const score = std::string(NV_BINARY_DIR) + "/examples/" + name + ".nvd";
        // Without the example file the commands below could only fail, so the test stops here and
        // names the path.
        ASSERT_TRUE(std::filesystem::exists(score)) << score;
        // Every command reads a file which the one before it wrote, hence the asserts: after a
        // failure the later steps would work on missing or incomplete files. The JSON of the first
        // move is encoded to a score file, because that is what the second move takes as its
        // input.
        ASSERT_EQ(test::run_nv("dump " + score + " --json --analyse > " + d + "original.json"), 0);
        ASSERT_EQ(test::run_nv("transpose " + score + " 2 --json > " + d + "up.json"), 0);
        ASSERT_EQ(test::run_nv("encode " + d + "up.json -o " + d + "up.nvd"), 0);
        ASSERT_EQ(test::run_nv("transpose " + d + "up.nvd -2 --dpi 144 --json > " + d + "back.json"), 0);
        auto const original = json_pitches(read_json(dir / "original.json"));
        auto const up = json_pitches(read_json(dir / "up.json"));
        auto const back = read_json(dir / "back.json");
        EXPECT_EQ(json_pitches(back), original) << name;
        // Without this check a command that moved nothing would pass the comparison above.
        EXPECT_NE(up, original) << name;
        // The value given with --dpi must appear in the dump as the resolution of the pages.
        EXPECT_EQ(back["Pages"]["resolution"], 144) << name;
    }
    test::write_file(dir / "score.txt", Bytes { 1, 2, 3 });
    std::string const quiet = " >/dev/null 2>&1";
    // Status 2 covers a file name with the wrong extension, a count that is no number and a call
    // without --json. Only the missing file gives 1. The dump command differs here: it answers a
    // .txt file with 1.
    EXPECT_EQ(test::run_nv("transpose " + d + "score.txt 1 --json" + quiet), 2);
    EXPECT_EQ(test::run_nv("transpose " + d + "missing.nvd 1 --json" + quiet), 1);
    EXPECT_EQ(test::run_nv("transpose " + d + "up.nvd one --json" + quiet), 2);
    EXPECT_EQ(test::run_nv("transpose " + d + "up.nvd 1" + quiet), 2);
}

} // namespace
} // namespace nv
