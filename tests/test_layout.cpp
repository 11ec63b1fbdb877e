/*
 * Checks the layout steps on small scores written event by event: pagination, track queries, kans,
 * start times, sounding keys, lyrics, tie-ins and event widths. A test fills tracks through a
 * builder, runs one step that changes the document in place or asks one query, and then compares
 * by event index. The index is the position in the chain of builder calls, counted from 0 with the
 * opening barline, so an event added in the middle shifts the expectations after it. Durations are
 * in ticks, with 960 for a quarter and 3840 for a whole note. Changes to a decoded TNoteWork reach
 * an event only through Encode and SetData.
 */
#include "document/payload.h"
#include "document/track_queries.h"
#include "fileio/score_file.h"
#include "layout/analysis.h"
#include "layout/event_width.h"
#include "layout/page_layout.h"
#include "layout/tie_ins.h"
#include "support/any_kind.h"
#include "support/score_builder.h"

#include <gtest/gtest.h>

#include <random>

using namespace nv;

namespace {

// Every event of the layout tests is 20 pixels wide.
test::TrackBuilder track_of(TNoteTrack& track)
{
    test::TrackBuilder builder { track };
    builder.width(20);
    return builder;
}

// One value for each event in track order, so a whole track can be compared with a literal list.
std::vector<std::int32_t> kans_of(TNoteTrack const& track)
{
    std::vector<std::int32_t> kans;
    for (auto const& event : track.events())
        kans.push_back(event.Kan);
    return kans;
}

std::vector<std::int32_t> start_times_of(TNoteTrack const& track)
{
    std::vector<std::int32_t> times;
    for (auto const& event : track.events())
        times.push_back(event.StartTime);
    return times;
}

// Decodes the stored payload afresh, so it sees only what a layout step has written back. The
// event must hold the voice and note asked for; nothing here checks that.
std::uint8_t sounding_key(TNoteTrack const& track, std::int32_t index, int voice = 0, int note = 0)
{
    TNoteWork work;
    work.Decode(track.Event(index)->payload());
    return work.Voice(voice).Notes[static_cast<std::size_t>(note)].SoundingKey;
}

// A canvas that measures every glyph as one fixed width per character, so that widths can be
// checked by hand.
class FixedWidthCanvas final : public MeasuringCanvas {
public:
    // The sum over the characters makes different glyphs differ in width: "M" is 100 + 77 = 177.
    // The cast keeps characters above 127 positive, so 0xb8 gives 284.
    std::int32_t TextWidth(std::string const& text) override
    {
        std::int32_t width = 0;
        for (char c : text)
            width += 100 + static_cast<unsigned char>(c);
        return width;
    }
    std::int32_t TextHeight(std::string const&) override { return 10; }
};

// Repeats the formula of FixedWidthCanvas for one character; the two must change together.
std::int32_t w(char c)
{
    return 100 + static_cast<unsigned char>(c);
}

// Fills each measure with one whole-note chord and closes it with a barline, after an opening
// barline. The track thus has 2 * measures + 1 events.
TNoteData& with_measures(TNoteData& document, int measures)
{
    document.ResetDocument();
    auto writer = track_of(document.AddTrack());
    writer.barline();
    for (int m = 0; m < measures; ++m)
        writer.chord(3840).barline();
    return document;
}

} // namespace

TEST(Pagination, AddsLinesOfFourMeasures)
{
    TNoteData document;
    with_measures(document, 10);
    auto& pages = document.Pages;
    pages.resolution = 96;
    // At 96 dots per inch the sheet is 794 by 1123 px, the numbers that the edges below are worked
    // out from.
    pages.SetPaper("A4 210X297(mm)");
    Paginate(pages, document);
    ASSERT_EQ(pages.lines.Count(), 3);
    std::vector<std::int32_t> firsts;
    for (auto const& line : pages.lines)
        firsts.push_back(line.firstMeasure);
    // Ten measures fill lines of 4, 4 and 2; measures count from 1.
    EXPECT_EQ(firsts, (std::vector<std::int32_t> { 1, 5, 9 }));
    EXPECT_EQ(pages.lines.Item(0).showTime, 1);
    EXPECT_EQ(pages.lines.Item(1).showTime, 0);
    EXPECT_EQ(pages.lines.Item(0).spaceAbove, 1000);
    EXPECT_EQ(pages.PageCount(), 1);
    // Top margin 800 and space 1000 of 1123 px; 26 steps of 4 px at zoom 50.
    EXPECT_EQ(pages.lines.Item(0).top, 90 + 112);
    // Vertical distances are in ten-thousandths of the page height: 800 of 1123 px is 90 and 1000
    // is 112, so the line starts at 202 and its 26 steps add 104.
    EXPECT_EQ(pages.lines.Item(0).bottom, 202 + 104);
    EXPECT_EQ(pages.lines.Item(0).left, 79);
    EXPECT_EQ(pages.lines.Item(0).right, 794 - 79);
}

TEST(Pagination, RemovesLinesThatAreNotNeeded)
{
    TNoteData document;
    with_measures(document, 9);
    auto& pages = document.Pages;
    // Nine measures need three lines, 4 + 4 + 1, so one of these four has to go.
    for (int i = 0; i < 4; ++i)
        pages.lines.AddLine();
    pages.SetPaper("A4 210X297(mm)");
    Paginate(pages, document);
    EXPECT_EQ(pages.lines.Count(), 3);

    // Without tracks there is nothing to place: the line left over is removed and no page remains.
    TNoteData empty;
    empty.ResetDocument();
    empty.Pages.lines.AddLine();
    empty.Pages.SetPaper("A4 210X297(mm)");
    Paginate(empty.Pages, empty);
    EXPECT_EQ(empty.Pages.lines.Count(), 0);
    EXPECT_EQ(empty.Pages.PageCount(), 0);
}

TEST(Pagination, PagesAreCutByTheTopOfEachLine)
{
    TNoteData document;
    with_measures(document, 8);
    auto& pages = document.Pages;
    pages.resolution = 96;
    pages.zoom = 100;
    pages.SetPaper("A4 210X297(mm)"); // 1123 px high
    // With both margins at 0 the page is cut at its full 1123 px, and at zoom 100 a line of 26
    // steps is 26 * 8 = 208 px high.
    pages.marginTop = 0;
    pages.marginBottom = 0;
    pages.lines.AddLine();
    pages.lines.AddLine();
    // The first line starts 5 px above the end of the page: it stays there although it is
    // 208 px high; the second follows it and lands on the next page.
    pages.lines.Item(0).spaceAbove = pages.PxToVert(1118);
    pages.lines.Item(1).spaceAbove = 0;
    Paginate(pages, document);
    EXPECT_EQ(pages.lines.Item(0).page, 0);
    EXPECT_EQ(pages.lines.Item(0).top, 1118);
    EXPECT_EQ(pages.lines.Item(0).bottom, 1118 + 208);
    EXPECT_EQ(pages.lines.Item(1).page, 1);
    // A top is relative to its own page. The second line starts where the first ends, at 1326,
    // which is 203 px down the next page.
    EXPECT_EQ(pages.lines.Item(1).top, 1118 + 208 - 1123);
    EXPECT_EQ(pages.PageCount(), 2);

    // Margins that leave no usable height keep every line on the first page.
    pages.marginTop = 6000;
    // Together the margins ask for 12000 of the 10000 parts of the page height.
    pages.marginBottom = 6000;
    Paginate(pages, document);
    EXPECT_EQ(pages.lines.Item(1).page, 0);
    EXPECT_EQ(pages.PageCount(), 1);
}

TEST(Pagination, StepsAndLineHeights)
{
    TNoteData document;
    with_measures(document, 4);
    track_of(document.AddTrack()).barline().chord(960).barline();
    // This track shares the staff above it, so the three tracks make only two staves in the
    // heights below.
    document.AddTrack().OnPreviousStaff = 1;
    track_of(*document.Track(2)).barline();
    auto& lines = document.Pages.lines;
    lines.resolution = 96;
    lines.zoom = 100;
    // Set by hand because this test reads the measures without running Paginate. It points into
    // the document, which must live as long as the lines are used.
    lines.layoutFont = &document.Pages.layoutFont;
    EXPECT_EQ(lines.FontHeight(), -64);
    EXPECT_EQ(lines.StepsToPx(1), 8);
    EXPECT_EQ(lines.StepsToPx(26), 208);
    lines.AddLine();
    EXPECT_EQ(lines.LineHeight(0, document), 2 * 208);
    lines.Item(0).hiddenTracks = { "1" };
    EXPECT_EQ(lines.LineHeight(0, document), 208);
    // The entries pair a track with its spacing in steps. The first one for a track counts, so
    // track 0 gets 6 and not 9.
    lines.Item(0).trackSpacing = { "1^9", "0^6", "0^9" };
    EXPECT_EQ(lines.TrackSpacing(0, 0), 6);
    // The 48 is 6 steps of 8 px. Track 1 is hidden, so neither its staff nor its 9 steps are
    // added.
    EXPECT_EQ(lines.LineHeight(0, document), 208 + 48);
    // An index past the last line gives 0.
    EXPECT_EQ(lines.LineHeight(1, document), 0);
    lines.resolution = 72;
    // Pixels follow the resolution: 8 * 72 / 96 = 6.
    EXPECT_EQ(lines.StepsToPx(1), 6);
}

TEST(Pagination, LongRestsAreSplitAtLineEnds)
{
    TNoteData document;
    document.ResetDocument();
    auto writer = track_of(document.AddTrack());
    writer.barline().chord(3840).barline().multirest(10).barline().chord(3840).barline();
    // The ten-measure rest is a single event but counts as ten measures: 1 + 10 + 1.
    EXPECT_EQ(TrackMeasureCount(*document.Track(0)), 12);
    auto& pages = document.Pages;
    pages.SetPaper("A4 210X297(mm)");
    Paginate(pages, document);
    ASSERT_EQ(pages.lines.Count(), 3);
    // Needs the lines from Paginate, because their first measures say where to cut.
    SplitLongRests(document);
    std::vector<std::int32_t> rests;
    for (auto const& event : document.Track(0)->events()) {
        if (event.Kind == EventKind::MultiMeasureRest)
            rests.push_back(MultiRestCount(event));
    }
    // Measure 1 is a whole note; the rest covers 2..11; lines hold 1-4, 5-8, 9-12.
    EXPECT_EQ(rests, (std::vector<std::int32_t> { 3, 4, 3 }));
    EXPECT_EQ(TrackMeasureCount(*document.Track(0)), 12);
}

TEST(TrackQueries, MeasureLengthsBarlinesAndKeys)
{
    TNoteTrack track;
    auto writer = track_of(track);
    writer.barline().key(2).time(3, 4).chord(960).barline().time(6, 3).chord(960).barline(56).add(101);
    EXPECT_EQ(MeasureLengthAt(track, 0), 3840);
    EXPECT_EQ(MeasureLengthAt(track, 2), 2880);
    EXPECT_EQ(MeasureLengthAt(track, 5), 2880); // a denominator of 3 is ignored
    // Index 8 is the event of kind 101, which brings the length back to 3840.
    EXPECT_EQ(MeasureLengthAt(track, 8), 3840);
    EXPECT_EQ(KeyBefore(track, 2), 2);
    // The key signature is at index 1 itself, and KeyBefore looks only at events before the index.
    EXPECT_EQ(KeyBefore(track, 1), 0);
    EXPECT_EQ(ClefAt(track, 3), EventKind::TrebleClef);
    struct Case {
        std::int32_t index, n, expected;
    };
    // A positive n counts barlines forwards and a negative one backwards, while 0 returns the
    // index itself. Going back, a barline at the start counts as the first: from 4, -1 gives 4 and
    // -2 gives 0. Running out of barlines gives the last event, 8, or the first, 0.
    for (auto c : std::vector<Case> { { 3, 1, 4 }, { 3, 2, 7 }, { 3, 3, 8 }, { 3, -1, 0 }, { 5, -1, 4 }, { 4, -1, 4 },
             { 4, -2, 0 }, { 5, -3, 0 }, { 5, 0, 5 }, { -1, 1, -1 } })
        EXPECT_EQ(NearestBarline(track, c.index, c.n), c.expected) << c.index << " " << c.n;
    EXPECT_EQ(NextRepeatEnd(track, 0), 7);
    // Unlike NearestBarline with -1, this skips the barline it starts on.
    EXPECT_EQ(PreviousBarline(track, 7), 4);
    EXPECT_EQ(NextSoundingChord(track, 0, Graces::Excluded), 3);
    // There are only two chords, at 3 and 6; asking for the fifth stays on the last one found.
    EXPECT_EQ(NthNextSoundingChord(track, 0, 5), 6);
}

TEST(TrackQueries, CreatedEventsTakeTheNextIdentifier)
{
    TNoteTrack track;
    track_of(track).barline().chord(960, { { 30 }, { 31 } });
    // The barline takes one identifier and the chord four: the event, its voice and its two notes.
    EXPECT_EQ(track.LargestId(), 5);
    std::int32_t const index = InsertTimeSignature(track, 1, EventKind::TimeSignature, 3, 8);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(track.Event(1)->EventId, 6);
    // A new event has no kan until AlignKans runs.
    EXPECT_EQ(track.Event(1)->Kan, -1);
    EXPECT_EQ(payload_i32(track.Event(1)->payload(), 9), 3);
    // An index outside the track, whether 99 or -5 below, puts the event at the end.
    EXPECT_EQ(InsertKeySignature(track, 99, -3), 3);
    EXPECT_EQ(track.Event(3)->DataSize, 11);
    EXPECT_EQ(InsertMultiMeasureRest(track, -5, 7), 4);
    EXPECT_EQ(MultiRestCount(*track.Event(4)), 7);
    EXPECT_EQ(track.Event(4)->EventId, 8);
}

TEST(AlignKans, SimultaneousEventsComeOutInCategoryOrder)
{
    TNoteData document;
    document.ResetDocument();
    track_of(document.AddTrack()).barline().chord(960).add(6).chord(960).barline();
    track_of(document.AddTrack()).barline().chord(960).chord(960).barline();
    AlignKans(document);
    // The clef change gets its own kan before the chord that sounds with it.
    EXPECT_EQ(kans_of(*document.Track(0)), (std::vector<std::int32_t> { 0, 1, 2, 3, 4 }));
    // Kan 2 belongs to the clef on the other track alone, so this track skips it and the second
    // chords meet at 3.
    EXPECT_EQ(kans_of(*document.Track(1)), (std::vector<std::int32_t> { 0, 1, 3, 4 }));
    EXPECT_EQ(document.KanCount, 5);

    // A barline at the same time as a clef comes after the clef.
    TNoteData second;
    second.ResetDocument();
    track_of(second.AddTrack()).barline().chord(960).add(6).barline();
    track_of(second.AddTrack()).barline().chord(960).barline();
    AlignKans(second);
    EXPECT_EQ(kans_of(*second.Track(0)), (std::vector<std::int32_t> { 0, 1, 2, 3 }));
    EXPECT_EQ(kans_of(*second.Track(1)), (std::vector<std::int32_t> { 0, 1, 3 }));
}

// Checks order rather than exact numbers: the two events may share a kan, but none may go
// backwards or reach KanCount.
TEST(AlignKans, EventsThatNoChordMeetsStillGetKans)
{
    TNoteData document;
    document.ResetDocument();
    track_of(document.AddTrack()).barline().add(0).add(33).barline();
    AlignKans(document);
    auto const kans = kans_of(*document.Track(0));
    EXPECT_EQ(kans[0], 0);
    EXPECT_GE(kans[1], 1);
    EXPECT_GE(kans[2], kans[1]);
    EXPECT_GT(document.KanCount, kans[3]);
}

// The walk that jumps over idle times must give exactly what the tick-by-tick walk gives.
TEST(AlignKans, JumpingMatchesTheTickByTickWalk)
{
    // The fixed seed repeats the same rounds, and the assertions print the round and track that
    // differ.
    std::mt19937 random(2026);
    auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    std::uint16_t const durations[] = { 120, 240, 480, 960, 1920, 3840 };
    for (int round = 0; round < 150; ++round) {
        TNoteData document;
        document.ResetDocument();
        document.VoiceTiming = static_cast<std::uint8_t>(round % 2);
        int const tracks = pick(1, 4);
        for (int t = 0; t < tracks; ++t) {
            auto writer = track_of(document.AddTrack());
            writer.barline();
            int const events = pick(5, 40);
            for (int e = 0; e < events; ++e) {
                switch (pick(0, 11)) {
                case 0:
                    writer.barline(static_cast<std::uint8_t>(pick(0, 1) ? 20 : 56));
                    break;
                case 1:
                    writer.grace(durations[pick(0, 3)], static_cast<std::uint8_t>(pick(1, 6)));
                    break;
                case 2:
                    // The next chord takes no time of its own after event 64, so the pair tests a
                    // chord that does not move the clock.
                    writer.add(64).chord(durations[pick(0, 5)]);
                    break;
                case 3:
                    writer.measure_repeat(static_cast<std::uint8_t>(pick(1, 3)));
                    break;
                case 4:
                    writer.multirest(pick(1, 3));
                    break;
                case 5:
                    writer.add(static_cast<std::uint8_t>(pick(3, 19)));
                    break;
                case 6:
                    writer.voices(EventKind::Chord,
                        { { durations[pick(0, 5)], { { 30 } } }, { durations[pick(0, 5)], { { 36 } } } });
                    break;
                case 7:
                    writer.time(pick(2, 6), 4);
                    break;
                case 8:
                    writer.add(static_cast<std::uint8_t>(pick(25, 32)), Bytes(18, 0));
                    break;
                default:
                    writer.chord(durations[pick(0, 5)]);
                    break;
                }
            }
            writer.barline(23);
        }
        TNoteData reference;
        // Copied before AlignKans writes any kans, so both walks start from the same events.
        CopyFrom(reference, document);
        // Set again on the copy so that both walks run under the same setting, which alternates
        // from round to round.
        reference.VoiceTiming = document.VoiceTiming;
        AlignKans(document);
        detail::AlignKansTickByTick(reference);
        ASSERT_EQ(document.KanCount, reference.KanCount) << round;
        for (int t = 0; t < tracks; ++t)
            ASSERT_EQ(kans_of(*document.Track(t)), kans_of(*reference.Track(t))) << round << " " << t;
    }
}

TEST(StartTimes, GracesTakeTheirTimeBeforeOrAfterTheBeat)
{
    TNoteData document;
    document.ResetDocument();
    // A style-1 grace of 480 before a quarter; a style-4 group of two graces before a quarter;
    // a whole rest in 3/4; a tremolo sign, after which the next chord takes no time of its own.
    track_of(document.AddTrack())
        .barline()
        .grace(480, 1)
        .chord(960)
        .chord(960)
        .grace(480, 4)
        .grace(480, 4)
        .chord(960)
        .time(3, 4)
        .rest(3840)
        .add(64)
        .chord(480)
        .chord(480)
        .chord(960)
        .barline();
    ComputeStartTimes(document);
    // The style-1 grace starts on the beat at 0 and pushes its chord to 120, yet the next chord
    // stays at 960. The two style-4 graces take 120 each before the beat at 1920, so they start at
    // 1680 and 1800. The whole rest lasts one 3/4 measure, from 2880 to 5760. After the tremolo
    // sign two chords start at 5760, because the first takes no time.
    EXPECT_EQ(start_times_of(*document.Track(0)),
        (std::vector<std::int32_t> { 0, 0, 120, 960, 1680, 1800, 1920, 2880, 2880, 5760, 5760, 5760, 6240, 7200 }));
}

TEST(SoundingKeys, KeySignaturesAccidentalsAndClefs)
{
    TNoteTrack track;
    // Step 28 is middle C, so step 31 is the F above it.
    track_of(track)
        .barline()
        .chord(960, { { 28 } })
        .key(1)
        .chord(960, { { 31 } })
        .chord(960, { { 31, 1 } })
        .chord(960, { { 31 } })
        .barline()
        .chord(960, { { 31 } })
        .chord(960, { { 32, 2 } })
        .add(6)
        .chord(960, { { 28 } });
    ComputeSoundingKeys(track);
    // Sounding keys are 12 below the MIDI numbers, so middle C is 48 and not 60.
    EXPECT_EQ(sounding_key(track, 1), 48);
    EXPECT_EQ(sounding_key(track, 3), 54); // F sharp
    EXPECT_EQ(sounding_key(track, 4), 53); // natural
    EXPECT_EQ(sounding_key(track, 5), 53); // the natural holds to the barline
    // The barline ends the natural, and the key signature's sharp applies again.
    EXPECT_EQ(sounding_key(track, 7), 54);
    EXPECT_EQ(sounding_key(track, 8), 54); // G flat
    EXPECT_EQ(sounding_key(track, 10), 28); // in the bass clef the same step is the E below
}

TEST(SoundingKeys, PercussionTable)
{
    TNoteTrack track;
    track.Percussion = 1;
    auto writer = track_of(track);
    writer.barline().chord(960, { { 35 } }).chord(960, { { 31 }, { 30 } });
    // Must be read before the event is written, since writing it uses up the identifier. The mark
    // is tied to the voice, not to the event.
    std::int32_t const marked_voice = writer.next_id() + 1; // the event takes the first identifier
    writer.voices(EventKind::Chord, { { 960, { { 33 } } } });
    track.NoteMarks.AddCopy({ "", marked_voice, 0, 0, 23, 100 });
    TNoteWork work;
    // Changes the head kind of a stored note by decoding, editing and writing back; without
    // SetData the event would keep its old head.
    work.Decode(track.Event(3)->payload());
    work.Voice(0).Notes[0].HeadKind = 1;
    track.Event(3)->SetData(work.Encode());
    ComputeSoundingKeys(track);
    EXPECT_EQ(sounding_key(track, 1), 38 - 12);
    EXPECT_EQ(sounding_key(track, 2, 0, 0), 35 - 12);
    // Step 30 has no drum in the table, so 0 - 12 wraps to 244 in the byte.
    EXPECT_EQ(sounding_key(track, 2, 0, 1), static_cast<std::uint8_t>(0 - 12));
    EXPECT_EQ(sounding_key(track, 3), 46 - 12); // open hi-hat: mark 23 without 22
}

TEST(Lyrics, SyllablesGoToSoundingChordsAndTheRestWaits)
{
    TNoteData document;
    document.ResetDocument();
    auto writer = track_of(document.AddTrack());
    writer.barline();
    for (int i = 0; i < 8; ++i)
        writer.chord(480);
    writer.rest(480).grace(240, 1).barline();
    auto& verse = document.Track(0)->Lyrics[1];
    // One item holds five letters and five more wait in the trailing text: ten syllables for eight
    // chords. The rest and the grace take none, so "h" goes to the eighth chord and "ij" stays
    // behind.
    verse.AddCopy({ 99, 5, 5, "abcde" });
    verse.TrailingText = "fghij";
    DistributeLyrics(document);
    ASSERT_EQ(verse.Count(), 8);
    EXPECT_EQ(verse.Item(0).EventId, document.Track(0)->Event(1)->EventId);
    EXPECT_EQ(verse.Item(7).Text, "h");
    EXPECT_EQ(verse.Item(7).X, 0);
    EXPECT_EQ(verse.TrailingText, "ij");
    // A second run must change nothing: syllables already placed are neither lost nor handed out
    // twice.
    DistributeLyrics(document);
    EXPECT_EQ(verse.Count(), 8);
    EXPECT_EQ(verse.TrailingText, "ij");
}

TEST(TieIns, TiesArriveAfterARepeatButNotWithinMeasures)
{
    TNoteData document;
    document.ResetDocument();
    auto& track = document.AddTrack();
    auto writer = track_of(track);
    writer.barline().chord(960, { { 30 } });
    TNoteWork work;
    work.Decode(track.Event(1)->payload());
    work.Voice(0).Notes[0].Tie = 3;
    work.Voice(0).StemDirection = 1;
    track.Event(1)->SetData(work.Encode());
    writer.barline(56).chord(960, { { 30 } }).barline().chord(960, { { 30 } });
    // The tie has to be stored before this call. Chord 3 stands after the repeat barline and
    // receives the tie from chord 1; chord 5 follows a plain barline and a chord that was given no
    // tie.
    MarkTieIns(track);
    auto tie_in = [&](std::int32_t index) {
        TNoteWork w;
        w.Decode(track.Event(index)->payload());
        return w.Voice(0).Notes[0].TieIn;
    };
    EXPECT_EQ(tie_in(3), 1); // automatic tie of a stem-down voice
    EXPECT_EQ(tie_in(5), 0);
}

TEST(EventWidth, MeasuresGlyphsOfTheMusicFont)
{
    TNoteData document;
    document.ResetDocument();
    auto writer = track_of(document.AddTrack());
    writer.barline().key(3).key(1).key(-2).key(2);
    writer.voices(EventKind::Chord, { { 960, { { 30 } } }, { 1920, { { 32 } } } });
    writer.voices(EventKind::Grace, { { 480, { { 30, 4 } }, 1, 1 } });
    writer.time(3, 4).add(5).add(58).add(110).measure_repeat(2);
    FixedWidthCanvas canvas;
    struct Case {
        std::int32_t index, width;
    };
    // A key change first cancels the old signature with naturals ('J' plus 2 px) and then draws
    // the new one in sharps ('M') or flats ('K'): from 3 sharps to 1 that is 2 * 176 + 177 = 529.
    // The grace is measured like a chord and halved, 551 / 2 = 275 in whole pixels. The time
    // signature takes its wider digit, '4', and not the sum of both. The 35 and 40 do not depend
    // on the canvas.
    Case const cases[] = {
        { 0, 20 },
        { 1, 3 * w('M') },
        { 2, 2 * (w('J') + 2) + w('M') },
        { 3, 1 * (w('J') + 2) + 2 * w('K') },
        { 4, 2 * (w('J') + 2) + 2 * w('M') },
        { 5, 2 * (w('B') + 20) },
        { 6, (w('M') + 1 + w('C') + 20 + w('T') + 2) / 2 },
        { 7, w('4') + 10 },
        { 8, 35 },
        { 9, 40 },
        { 10, 0 },
        { 11, w('\xb8') },
    };
    for (auto const& c : cases)
        EXPECT_EQ(EventWidth(document, canvas, 0, c.index), c.width) << c.index;
    // An index past the end of the track measures 0 instead of failing.
    EXPECT_EQ(EventWidth(document, canvas, 0, 99), 0);
}
