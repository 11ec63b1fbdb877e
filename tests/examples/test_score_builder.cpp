/*
 * Checks the builder that the tests write their scores with, and then the example scores made by
 * it. Builder calls append events to a track, and the tests read those events back through the
 * same payload offsets and decoder that readers use, so a field stored in the wrong place shows up
 * here. The examples take the longer way: build, encode to file bytes, load into a fresh document
 * and count tracks and measures there.
 */
#include "examples.h"
#include "score_builder.h"

#include "document/payload.h"
#include "document/track_queries.h"
#include "fileio/score_file.h"
#include "layout/page_layout.h"
#include "platform/native/jpeg_libjpeg.h"

#include <gtest/gtest.h>

namespace nv::score {
namespace {

TEST(ScoreBuilder, NoteNamesGiveStaffStepsAndAccidentals)
{
    struct Case {
        char const* name;
        Clef clef;
        int step;
        int accidental;
    };
    // A step is seven times the octave plus the letter counted from C, moved by the clef: C4 in
    // treble is 4 * 7 + 0 = 28. Bass adds 12, so A3 is 26 + 12 = 38, the same top line as F5 in
    // treble. Alto adds 6, tenor 8 and the lowered treble 7.
    Case const cases[] = {
        { "C4", Clef::Treble, 28, 0 },
        { "F5", Clef::Treble, 38, 0 }, // top line
        { "E4", Clef::Treble, 30, 0 }, // bottom line
        { "F#4", Clef::Treble, 31, 4 },
        { "Bb3", Clef::Treble, 27, 2 },
        { "Ebb4", Clef::Treble, 30, 3 },
        { "Gx4", Clef::Treble, 32, 5 },
        { "Bn4", Clef::Treble, 34, 1 },
        { "A3", Clef::Bass, 38, 0 }, // top line
        { "G2", Clef::Bass, 30, 0 }, // bottom line
        { "C4", Clef::Alto, 34, 0 }, // middle line
        { "C4", Clef::Tenor, 36, 0 },
        { "C3", Clef::TrebleOctaveDown, 28, 0 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StaffStep(c.name, c.clef), c.step);
        EXPECT_EQ(AccidentalOf(c.name), c.accidental);
    }
    // These fail for a letter outside A to G, a missing octave, an accidental without octave, a
    // second octave digit and an unknown accidental.
    for (char const* bad : { "H4", "C", "C#", "C44", "Cq4" })
        EXPECT_THROW(StaffStep(bad, Clef::Treble), std::invalid_argument) << bad;
}

TEST(ScoreBuilder, PhraseWritesChordsRestsAndBars)
{
    ScoreBuilder score;
    auto& t = score.addTrack("t");
    t.phrase("E4/q G4/e. A4/s C4+E4+G4/h | r/w |");
    auto const& events = t.track().events();
    // The opening barline, four chords, a bar, a whole rest and a bar.
    std::vector<std::uint8_t> kinds;
    for (auto const& event : events)
        kinds.push_back(KindByte(event.Kind));
    // Kind 20 is the barline. A rest is stored with kind 1 like a chord, so the kinds alone do not
    // tell the two apart.
    EXPECT_EQ(kinds, (std::vector<std::uint8_t> { 20, 1, 1, 1, 1, 20, 1, 20 }));
    TNoteWork work;
    // Index 0 is the opening barline, so 2 is the dotted G4 and 4 the chord of three notes.
    work.Decode(events[2].payload());
    EXPECT_EQ(work.Voice(0).Duration, 480);
    EXPECT_EQ(work.Voice(0).Dots, 1);
    work.Decode(events[4].payload());
    EXPECT_EQ(work.Voice(0).NoteCount, 3);
    EXPECT_THROW(t.phrase("C4/x"), std::invalid_argument);
    // A note without a value is refused and does not inherit the one before.
    EXPECT_THROW(t.phrase("C4"), std::invalid_argument);
}

TEST(ScoreBuilder, IdentifiersRiseThroughEventsVoicesAndNotes)
{
    ScoreBuilder score;
    auto& t = score.addTrack("t");
    t.chord({ "C4", "E4" }, Value::Half).bar().note("D4", Value::Half);
    std::int32_t last = 0;
    TNoteWork work;
    for (auto const& event : t.track().events()) {
        EXPECT_GT(event.EventId, last);
        // The running maximum takes in the notes of each chord too, so the next event has to be
        // numbered above all of them and not just above the previous event.
        last = event.EventId;
        if (event.Kind != EventKind::Chord)
            continue;
        work.Decode(event.payload());
        for (auto const& note : work.Voice(0).notes()) {
            EXPECT_GT(note.NoteId, work.Voice(0).VoiceId);
            last = std::max(last, note.NoteId);
        }
    }
    EXPECT_EQ(t.track().LargestId(), last);
}

TEST(ScoreBuilder, SignsStoreTheirFieldsWhereReadersLook)
{
    ScoreBuilder score;
    auto& t = score.addTrack("t");
    t.key(-3).time(6, 8).note("C4", Value::Quarter).repeatEnd(2).ending({ 1, 3 }, 2).tempo(132).programChange(19);
    t.octaveLine(2, 5).multiRest(4);
    // Index 0 is the opening barline; the signs follow in the order of the calls, with the note at
    // 3.
    auto const& e = t.track().events();
    EXPECT_EQ(payload_i32(e[1].payload(), 5), -3);
    // The two numbers are stored in reverse: for 6/8 the 8 comes first, at offset 5, and the 6 at
    // offset 9.
    EXPECT_EQ(payload_i32(e[2].payload(), 5), 8);
    EXPECT_EQ(payload_i32(e[2].payload(), 9), 6);
    EXPECT_EQ(payload_i32(e[4].payload(), 12), 2);
    EXPECT_EQ(EndingHasPass(e[5], 1), true);
    EXPECT_EQ(EndingHasPass(e[5], 2), false);
    EXPECT_EQ(EndingHasPass(e[5], 3), true);
    EXPECT_EQ(payload_i32(e[6].payload(), 7), 132);
    EXPECT_EQ(payload_u8(e[7].payload(), 20), 19);
    EXPECT_EQ(payload_u8(e[8].payload(), 16), 2);
    EXPECT_EQ(payload_i32(e[8].payload(), 21), 5);
    EXPECT_EQ(MultiRestCount(e[9]), 4);
}

struct Expected {
    char const* name;
    int tracks;
    int measures;
};

TEST(Examples, EveryExampleSurvivesTheFileRoundTrip)
{
    Expected const expected[] = {
        { "piano_brace", 2, 9 },
        { "korean_lead_sheet", 1, 8 },
        { "choral_repeats", 4, 7 },
        { "drum_part", 1, 8 },
        { "page_decorations", 2, 11 }, // a rest of three measures among nine barlines
        { "large_benchmark", 24, 400 },
        { "clefs_and_signs", 5, 8 },
        { "demo_song", 2, 16 },
        { "version_1.00", 1, 4 },
        { "version_1.11", 1, 4 },
    };
    auto const all = examples::AllExamples();
    for (auto const& e : expected) {
        SCOPED_TRACE(e.name);
        // Looked up by name, so the order of the example list is free.
        auto const found = std::find_if(all.begin(), all.end(), [&](auto const& x) { return x.name == e.name; });
        ASSERT_NE(found, all.end());
        ScoreBuilder score;
        found->build(score);
        // Each example is written in its own file version, so the two version examples exercise
        // the older forms as well.
        Bytes file = EncodeScoreFile(score.document(), found->version);
        TNoteData read;
        ASSERT_TRUE(LoadFromStream(read, file, e.name + std::string(".nvd"), platform::LibjpegImageDecoder {}));
        EXPECT_EQ(read.TrackCount(), e.tracks);
        EXPECT_EQ(ScoreMeasureCount(read), e.measures);
    }
}

TEST(Examples, LargeScoreIsLarge)
{
    ScoreBuilder score;
    examples::LargeBenchmark(score);
    EXPECT_EQ(score.document().TrackCount(), 24);
    Bytes const file = EncodeScoreFile(score.document());
    EXPECT_GT(file.size(), 100000u);
}

} // namespace
} // namespace nv::score
