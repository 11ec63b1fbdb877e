// The performance the player builds: play order through repeats, endings and jumps, and the
// MIDI entries of notes, ornaments, ties, graces and tempo changes.

#include "document/errors.h"
#include "document/note_work.h"
#include "fileio/score_file.h"
#include "layout/analysis.h"
#include "platform/native/midi_devices.h"
#include "platform/native/wave_render.h"
#include "playback/midi_file.h"
#include "playback/midi_generation.h"
#include "playback/performance.h"
#include "support/any_kind.h"
#include "support/run_nv.h"
#include "support/score_builder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace nv::playback {
namespace {

// Builds small scores in memory, turns them into performances and compares the resulting entries
// with times and keys worked out by hand. Score is the shared fixture: a test appends events,
// hangs annotations on them by identifier, then calls Build, which computes start times, prepares
// a new play state and generates the list. Small readers reduce that list to paired notes, bare
// messages or tempos so that whole vectors can be compared. Times are ticks, 960 to a quarter
// note. The last tests carry built or saved scores further, into a MIDI file, the nv command and
// rendered audio.
struct N {
    std::uint8_t key { 48 };
    std::uint8_t tie { 0 };
};

// The defaults make V {} a quarter note on key 48. Cases fill the fields by position, so their
// order matters: V { 480, { N { 50 } }, 0, 1 } has no dots and grace style 1. An explicitly empty
// note list, V { 960, {} }, replaces the default note and gives a rest.
struct V {
    std::uint16_t duration { 960 };
    std::vector<N> notes { N {} };
    std::uint8_t dots { 0 };
    std::uint8_t grace_style { 0 };
    std::uint8_t strokes { 0 };
};

// A one-track score built event by event. Staff steps equal the keys, so that ties find their
// continuation on the same step; the keys are stored as the analysis would have left them, and
// every voice counts as sounding, rests too.
class Score {
public:
    Score()
        : m_builder(m_document.AddTrack())
    {
        m_builder.track().Channel = 0;
    }

    // Returns the position of the new event in the track. EventId and VoiceId take this index and
    // look up the identifiers that annotations refer to.
    std::int32_t Chord(std::vector<V> const& voices, test::AnyKind kind = EventKind::Chord)
    {
        std::vector<test::VoiceWanted> wanted_voices;
        for (V const& v : voices) {
            test::VoiceWanted& wanted = wanted_voices.emplace_back();
            wanted.duration = v.duration;
            wanted.dots = v.dots;
            wanted.grace_style = v.grace_style;
            wanted.strokes = v.strokes;
            wanted.sounding = true;
            for (N const& n : v.notes)
                wanted.notes.push_back({ .step = n.key, .tie = n.tie, .key = n.key });
        }
        // The voices and notes take their identifiers before the event.
        return Sign(kind, m_builder.payload(wanted_voices));
    }
    std::int32_t Quarter(std::uint8_t key) { return Chord({ V { 960, { N { key } } } }); }

    std::int32_t Sign(test::AnyKind kind, Bytes payload = {}) { return m_builder.add(kind, std::move(payload)).last(); }
    // The count is the number of times the walk goes back, not the number of passes: 1 plays the
    // passage twice, 2 plays it three times.
    std::int32_t RepeatEnd(std::int32_t count, test::AnyKind kind = 56)
    {
        return m_builder.repeat_end(count, kind).last();
    }
    std::int32_t Ending(std::initializer_list<int> passes) { return m_builder.ending(passes).last(); }

    // Trills and fermatas are tied to an event by this identifier, which is separate from the
    // index that Chord and Sign return.
    std::int32_t EventId(std::int32_t index) const { return m_document.Track(0)->Event(index)->EventId; }
    // Voice identifiers are stored inside the encoded payload, so the event is decoded afresh on
    // each call. Note marks, mordents and turns refer to a voice this way, which is why they can
    // be added only once the chord exists.
    std::int32_t VoiceId(std::int32_t index, int slot = 0) const
    {
        TNoteWork work;
        work.Decode(m_document.Track(0)->Event(index)->payload());
        return work.Voice(slot).VoiceId;
    }

    TNoteTrack& track() { return m_builder.track(); }
    TNoteData& document() { return m_document; }

    // Start times come first, because the performance is built from the timed document. The play
    // state is local, so no repeat counts carry over from an earlier Build. A score whose walk
    // does not end makes this throw ENotePlayer.
    TMidiEventList Build()
    {
        ComputeStartTimes(m_document);
        TPlayState state;
        PrepareForPlayback(m_document, state);
        return BuildPerformance(m_document, state);
    }

private:
    // Must stay declared before m_builder, which is initialised with the track that this document
    // adds.
    TNoteData m_document;
    test::TrackBuilder m_builder;
};

struct Played {
    std::int32_t on;
    std::int32_t off;
    int key;
    // Lets EXPECT_EQ compare whole vectors of notes.
    bool operator==(Played const&) const = default;
};

// GoogleTest finds this operator by argument lookup and prints readable notes when a comparison
// fails, instead of raw bytes.
std::ostream& operator<<(std::ostream& out, Played const& p)
{
    return out << "{" << p.on << "," << p.off << "," << p.key << "}";
}

// The notes of the list in the order of their note-ons, each paired with the first later
// note-off of the same key.
std::vector<Played> notes_of(TMidiEventList const& list)
{
    std::vector<Played> played;
    auto const& entries = list.entries();
    // Marks note-offs already claimed, so that two overlapping notes on the same key do not both
    // end at the first one.
    std::vector<bool> used(entries.size(), false);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].kind != MidiEntryKind::Note || (entries[i].status & 0xF0) != 0x90)
            continue;
        // The search follows list order rather than time: a note-off that stands before the
        // note-on is not taken, even at the same tick. A note-on without a partner adds nothing to
        // the result, so it shows up as a missing note.
        for (std::size_t j = i + 1; j < entries.size(); ++j) {
            if (!used[j] && (entries[j].status & 0xF0) == 0x80 && entries[j].b2 == entries[i].b2) {
                used[j] = true;
                played.push_back({ entries[i].time, entries[j].time, entries[i].b2 });
                break;
            }
        }
    }
    return played;
}

std::vector<std::pair<std::int32_t, std::string>> tempos_of(TMidiEventList const& list)
{
    std::vector<std::pair<std::int32_t, std::string>> tempos;
    for (auto const& e : list.entries()) {
        // The tempo value travels as text, and several entries at one tick are kept in list order;
        // the fermata test relies on both.
        if (e.kind == MidiEntryKind::Tempo)
            tempos.emplace_back(e.time, e.text);
    }
    return tempos;
}

// Play order: the events are quarter notes (keys 60 and up, "A" = 60 ...) and signs; the
// expected performance lists the note-ons as key at time.
struct OrderCase {
    char const* name;
    // Tokens as add_event reads them: a capital letter, "endN", "endingN" or the number of an
    // event kind.
    std::vector<std::string> events;
    std::vector<std::pair<std::int32_t, int>> expected;
};

// The test for "ending" has to come before the one for "end": "ending1" starts with both, and the
// shorter match would hand "ing1" to std::stoi, which throws. A token that matches no prefix must
// be a number for the same reason.
void add_event(Score& score, std::string const& token)
{
    if (token.size() == 1 && token[0] >= 'A' && token[0] <= 'Z') {
        score.Quarter(static_cast<std::uint8_t>(60 + token[0] - 'A'));
    } else if (token.rfind("ending", 0) == 0) {
        // One token names a single pass, so an ending shared by several passes cannot be written
        // in these cases.
        score.Ending({ std::stoi(token.substr(6)) });
    } else if (token.rfind("end", 0) == 0) {
        score.RepeatEnd(std::stoi(token.substr(3)));
    } else {
        score.Sign(static_cast<std::uint8_t>(std::stoi(token)));
    }
}

class PlayOrder : public testing::TestWithParam<OrderCase> { };

// Compares note-ons alone; the lengths of the notes are left to the ChordNotes tests.
TEST_P(PlayOrder, PlaysTheNotesInOrder)
{
    Score score;
    for (auto const& token : GetParam().events)
        add_event(score, token);
    std::vector<std::pair<std::int32_t, int>> ons;
    for (auto const& p : notes_of(score.Build()))
        ons.emplace_back(p.on, p.key);
    EXPECT_EQ(ons, GetParam().expected);
}

// The case names become test names, so they must be plain alphanumerics. In the endings case A
// sounds at 0 and B at 960 under the first ending; the repeat returns to A at 1920, and the second
// pass skips B and reaches C at 2880. In the coda case the second pass leaves A at the first 41
// and lands on the second, so B is skipped. In the last case A sounds four times: twice for the
// repeat, and twice more because the repeat counts afresh after the jump.
INSTANTIATE_TEST_SUITE_P(Walk, PlayOrder,
    testing::Values(OrderCase { "RepeatCount1WithoutStartGoesBackToTheFirstEvent", { "A", "B", "end1", "C" },
                        { { 0, 60 }, { 960, 61 }, { 1920, 60 }, { 2880, 61 }, { 3840, 62 } } },
        OrderCase { "RepeatCount2PlaysThreeTimes", { "A", "55", "B", "end2", "C" },
            { { 0, 60 }, { 960, 61 }, { 1920, 61 }, { 2880, 61 }, { 3840, 62 } } },
        OrderCase { "FirstAndSecondEndings", { "55", "A", "ending1", "B", "end1", "ending2", "C" },
            { { 0, 60 }, { 960, 61 }, { 1920, 60 }, { 2880, 62 } } },
        OrderCase { "DaCapoAlFineEndsAtFine", { "A", "48", "B", "52", "C" }, { { 0, 60 }, { 960, 61 }, { 1920, 60 } } },
        OrderCase { "DaCapoAlCodaJumpsToTheSecondCoda", { "A", "41", "B", "51", "41", "C" },
            { { 0, 60 }, { 960, 61 }, { 1920, 60 }, { 2880, 62 } } },
        OrderCase { "PlainDaCapoMetTwicePassesOn", { "A", "43", "B" }, { { 0, 60 }, { 960, 60 }, { 1920, 61 } } },
        OrderCase { "DalSegnoGoesBackToTheSegno", { "A", "42", "B", "44", "C" },
            { { 0, 60 }, { 960, 61 }, { 1920, 61 }, { 2880, 62 } } },
        OrderCase { "RepeatEntryRemovedSoADaCapoRepeatsAgain", { "A", "end1", "52", "48" },
            { { 0, 60 }, { 960, 60 }, { 1920, 60 }, { 2880, 60 } } }),
    [](auto const& info) { return std::string(info.param.name); });

// With no 42 in the track, 44 keeps sending the walk back, so the step limit is what ends the
// build.
TEST(PlayOrder, DalSegnoWithoutSegnoStopsAtTheStepLimit)
{
    Score score;
    score.Quarter(60);
    score.Sign(44);
    try {
        score.Build();
        // Reached only if Build returns; without it the test would pass when nothing is thrown.
        FAIL() << "the build should not end";
    } catch (ENotePlayer const& error) {
        // Compares the characters of the message, not the pointers.
        EXPECT_STREQ(error.what(), EndlessLoopMessage);
    }
}

TEST(PlayOrder, TwoTracksWithTheSameRepeatsPlayTheSame)
{
    Score score;
    score.Quarter(60);
    score.RepeatEnd(1);
    // Copies the finished track, so it has to follow the last added event. Both tracks then hold
    // the same repeat, and a count shared between them could leave the second track with no repeat
    // to play.
    score.document().AddTrack() = score.track();
    score.document().Track(1)->Channel = 1;
    auto const list = score.Build();
    std::vector<std::int32_t> per_track[2];
    for (auto const& e : list.entries()) {
        // The track number of the entry indexes the two-element array, so the score must keep
        // exactly two tracks.
        if (e.kind == MidiEntryKind::Note && (e.status & 0xF0) == 0x90)
            per_track[e.track].push_back(e.time);
    }
    EXPECT_EQ(per_track[0], (std::vector<std::int32_t> { 0, 960 }));
    EXPECT_EQ(per_track[1], per_track[0]);
}

// One chord with its voice and annotations set up by the case; the notes it sounds.
struct NoteCase {
    char const* name;
    V voice;
    // May be null for a chord without annotations; the second argument is the index of the chord,
    // not its identifier.
    void (*annotate)(Score&, std::int32_t chord);
    std::vector<Played> expected;
};

class ChordNotes : public testing::TestWithParam<NoteCase> { };

TEST_P(ChordNotes, SoundAsWritten)
{
    Score score;
    std::int32_t const chord = score.Chord({ GetParam().voice });
    if (GetParam().annotate)
        GetParam().annotate(score, chord);
    EXPECT_EQ(notes_of(score.Build()), GetParam().expected);
}

void add_note_mark_50(Score& score, std::int32_t chord)
{
    TNoteMarkObject mark;
    mark.VoiceId = score.VoiceId(chord);
    // Half of the written length: a quarter of 960 ticks sounds for 480.
    mark.LengthPercent = 50;
    score.track().NoteMarks.AddCopy(mark);
}

// With the default settings, a mordent on key 48 plays 48 and 50 for 120 ticks each and then 48
// for the rest of the chord. On a chord of 120 ticks the first two notes keep their length, run on
// to 240 and leave no time for the third.
void add_mordent(Score& score, std::int32_t chord)
{
    TMordentObject mordent;
    mordent.VoiceId = score.VoiceId(chord);
    score.track().Mordents.AddCopy(mordent);
}

void add_turn(Score& score, std::int32_t chord)
{
    TTurnObject turn;
    turn.VoiceId = score.VoiceId(chord);
    turn.TurnKind = 1;
    turn.UpperInterval = 2;
    // Acts as -1 in a byte: 48 + 255 is 303, which wraps to 47, the lower note the longer turn is
    // expected to play.
    turn.LowerInterval = 255;
    score.track().Turns.AddCopy(turn);
}

// One dot adds 480 to 960, a second adds 240 more and gives 1680, while three dots leave the plain
// 960. Three strokes split the quarter into four notes of 240 ticks.
INSTANTIATE_TEST_SUITE_P(Notes, ChordNotes,
    testing::Values(NoteCase { "OneDot", V { 960, { N {} }, 1 }, nullptr, { { 0, 1440, 48 } } },
        NoteCase { "TwoDots", V { 960, { N {} }, 2 }, nullptr, { { 0, 1680, 48 } } },
        NoteCase { "ThreeDotsAsWritten", V { 960, { N {} }, 3 }, nullptr, { { 0, 960, 48 } } },
        NoteCase { "NoteMarkHalves", V {}, add_note_mark_50, { { 0, 480, 48 } } },
        NoteCase { "MordentOnAQuarter", V {}, add_mordent, { { 0, 120, 48 }, { 120, 240, 50 }, { 240, 960, 48 } } },
        NoteCase { "MordentTooShortDropsItsLastNote", V { 120 }, add_mordent, { { 0, 120, 48 }, { 120, 240, 50 } } },
        NoteCase { "StemSlashTremoloOfThreeStrokes", V { 960, { N {} }, 0, 0, 3 }, nullptr,
            { { 0, 240, 48 }, { 240, 480, 48 }, { 480, 720, 48 }, { 720, 960, 48 } } }),
    [](auto const& info) { return std::string(info.param.name); });

// Note-ons or note-offs of the list as (time, key), in list order.
std::vector<std::pair<std::int32_t, int>> messages_of(TMidiEventList const& list, std::uint8_t type)
{
    std::vector<std::pair<std::int32_t, int>> found;
    for (auto const& e : list.entries()) {
        if (e.kind == MidiEntryKind::Note && (e.status & 0xF0) == type)
            found.emplace_back(e.time, e.b2);
    }
    return found;
}

// Notes are not paired here because the turn and the plain note share key 48: with length 480,
// pairing would end the plain note at 360 and the turn's last note at 480. Length 480 has room for
// three turn notes, 48, 50, 48. Length 960 gets five, and the last one, from 480, is held to the
// end of the chord, so two note-offs fall on 960.
TEST(ChordNotes, TurnOfStyleZeroPlaysNotesOf120TicksBesideThePlainNote)
{
    using M = std::vector<std::pair<std::int32_t, int>>;
    struct Case {
        std::uint16_t length;
        M ons;
        M offs;
    };
    // Upper interval 2, lower interval -1; the plain note (key 48) sounds as well.
    for (auto const& c : {
             Case { 480, { { 0, 48 }, { 0, 48 }, { 120, 50 }, { 240, 48 } },
                 { { 120, 48 }, { 240, 50 }, { 360, 48 }, { 480, 48 } } },
             Case { 960, { { 0, 48 }, { 0, 48 }, { 120, 50 }, { 240, 48 }, { 360, 47 }, { 480, 48 } },
                 { { 120, 48 }, { 240, 50 }, { 360, 48 }, { 480, 47 }, { 960, 48 }, { 960, 48 } } },
         }) {
        Score score;
        std::int32_t const chord = score.Chord({ V { c.length } });
        add_turn(score, chord);
        auto const list = score.Build();
        EXPECT_EQ(messages_of(list, 0x90), c.ons) << c.length;
        EXPECT_EQ(messages_of(list, 0x80), c.offs) << c.length;
    }
}

// The notes last 184 ticks each and alternate between 48 and 50. The eleventh starts at 1840 and
// ends at 2024, beyond the 1920 ticks of the chord, and the odd count brings the trill back to its
// main note.
TEST(ChordNotes, TrillOnAHalfNoteHasElevenNotesAndReportsTheFirst)
{
    Score score;
    std::int32_t const chord = score.Chord({ V { 1920 } });
    TtrillObject trill;
    trill.StartEventId = score.EventId(chord);
    score.track().Trills.AddCopy(trill);
    auto const list = score.Build();
    auto const played = notes_of(list);
    // Stops the test on a wrong count, before the loop compares notes one by one.
    ASSERT_EQ(played.size(), 11u);
    for (std::size_t n = 0; n < played.size(); ++n)
        EXPECT_EQ(played[n],
            (Played {
                static_cast<std::int32_t>(184 * n), static_cast<std::int32_t>(184 * n + 184), n % 2 == 0 ? 48 : 50 }));
    int reported = 0;
    for (auto const& e : list.entries())
        reported += e.kind == MidiEntryKind::Note && e.report == Report::Listener ? 1 : 0;
    // Note-on and note-off are counted separately, so a single reported note gives 2.
    EXPECT_EQ(reported, 2);
}

TEST(ChordNotes, TiedQuartersSoundOnceAndIgnoreTheNoteMark)
{
    Score score;
    // The tie flag sits on the note that is held over; the second quarter carries none and so ends
    // the chain at 960 + 960 = 1920.
    std::int32_t const first = score.Chord({ V { 960, { N { 48, 1 } } } });
    score.Quarter(48);
    add_note_mark_50(score, first);
    EXPECT_EQ(notes_of(score.Build()), (std::vector<Played> { { 0, 1920, 48 } }));
}

// The chain goes on through a chord whose voice holds the step twice, the first note untied and
// the second tied; it stops at a continuation without a tied note on the step.
TEST(ChordNotes, TieChainFollowsAnyTiedNoteOfTheContinuationOnTheStep)
{
    struct Case {
        char const* name;
        std::vector<N> middle;
        std::vector<Played> expected;
    };
    // In the unison cases the chain runs through three quarters to 2880, and the other 48 of the
    // middle chord makes no note of its own. In the last case the middle 48 is untied, so the
    // sound stops at 1920 and the final quarter strikes again. The tied 52 finds no 52 after it
    // and ends with its own chord.
    Case const cases[] = {
        { "unison, second note tied", { N { 48 }, N { 48, 1 } }, { { 0, 2880, 48 } } },
        { "unison, first note tied", { N { 48, 1 }, N { 48 } }, { { 0, 2880, 48 } } },
        { "no tied note on the step", { N { 48 }, N { 52, 1 } },
            { { 0, 1920, 48 }, { 960, 1920, 52 }, { 1920, 2880, 48 } } },
    };
    for (auto const& c : cases) {
        Score score;
        score.Chord({ V { 960, { N { 48, 1 } } } });
        score.Chord({ V { 960, c.middle } });
        score.Quarter(48);
        EXPECT_EQ(notes_of(score.Build()), c.expected) << c.name;
    }
}

// The grace note takes no time of its own in the score: 480 / 4 = 120 ticks come off the start of
// the quarter, which begins at 120 and still ends at 960.
TEST(ChordNotes, GraceOfStyleOneTakesAQuarterOfItsValueFromTheChord)
{
    Score score;
    score.Chord({ V { 480, { N { 50 } }, 0, 1 } }, EventKind::Grace);
    score.Quarter(48);
    EXPECT_EQ(notes_of(score.Build()), (std::vector<Played> { { 0, 120, 50 }, { 120, 960, 48 } }));
}

TEST(ChordNotes, RolledChordStartsEachNoteLater)
{
    Score score;
    Bytes roll(10, 0);
    roll[4] = 1;
    // The sign goes in before the chord it rolls. Each further note starts 120 ticks after the one
    // below it while the ends stay together at 960, so the top note sounds for 600 ticks.
    score.Sign(63, roll);
    score.Chord({ V { 960, { N { 48 }, N { 52 }, N { 55 }, N { 60 } } } });
    EXPECT_EQ(notes_of(score.Build()),
        (std::vector<Played> { { 0, 960, 48 }, { 120, 960, 52 }, { 240, 960, 55 }, { 360, 960, 60 } }));
}

TEST(Tempo, FermataHalvesTheTempoUntilTheNextEvent)
{
    Score score;
    // Unit 4 counts quarter notes, so the tempo reaches the list unchanged.
    score.document().TempoUnit = 4;
    score.document().Tempo = 120;
    std::int32_t const chord = score.Quarter(48);
    score.Quarter(50);
    TFermataObject fermata;
    fermata.EventId = score.EventId(chord);
    score.track().Fermatas.AddCopy(fermata);
    using T = std::pair<std::int32_t, std::string>;
    // Two entries share tick 0: the tempo of the score, then the halved one of the fermata. The
    // old tempo returns at 960, where the second quarter starts.
    EXPECT_EQ(tempos_of(score.Build()), (std::vector<T> { { 0, "120" }, { 0, "60" }, { 960, "120" } }));
}

TEST(Tempo, UnitsBecomeQuarterNotesPerMinute)
{
    struct Case {
        std::uint8_t unit;
        std::int32_t value;
        std::int32_t quarters;
    };
    // Results are whole numbers: 101 in unit 3 gives 151, as 101 * 1.5 = 151.5 loses its fraction.
    // A value of 30 in unit 0 is multiplied by four, and 400 in unit 8 is divided by four.
    for (auto const& c : { Case { 0, 30, 120 }, Case { 3, 101, 151 }, Case { 4, 96, 96 }, Case { 7, 70, 30 },
             Case { 8, 400, 100 }, Case { 9, 55, 100 } })
        EXPECT_EQ(QuarterTempo(c.unit, c.value), c.quarters) << int(c.unit);
}

TEST(Channels, OutOfRangeChannelsGiveStatusesThePortDrops)
{
    // A MIDI status byte has four bits for the channel, 0 to 15. Adding 16 to 0x90 would give
    // 0xA0, a different kind of message, so such tracks get 0xFF instead.
    for (std::int32_t channel : { -1, 16, 255 }) {
        Score score;
        score.track().Channel = channel;
        score.Quarter(48);
        auto const list = score.Build();
        for (auto const& e : list.entries()) {
            if (e.kind != MidiEntryKind::Tempo) {
                EXPECT_EQ(e.status, 0xFF) << channel;
            }
        }
    }
}

TEST(MidiFile, HasATempoTrackAndOneTrackPerScoreTrack)
{
    Score score;
    score.Quarter(48);
    Bytes const file = WriteStandardMidiFile(score.Build(), 1);
    // The header chunk takes 14 bytes; the checks below index into it.
    ASSERT_GE(file.size(), 14u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "MThd");
    // Low byte of the big-endian track count: the tempo track and the one score track.
    EXPECT_EQ(file[11], 2);
    // The division field, which must match the 960 ticks per quarter used in the list.
    EXPECT_EQ(file[12] * 256 + file[13], 960);
}

// Reads in binary mode so that the bytes arrive unchanged. A missing file gives an empty string,
// which then fails the caller's comparison.
std::string read_text(std::filesystem::path const& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(NvCommand, EventsPrintsTheListAndRefusesEndlessLoops)
{
    // The process number keeps test runs that go on at the same time out of each other's files.
    auto const dir = std::filesystem::temp_directory_path() / ("nv-events-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    Score good;
    // Makes the first entry predictable: status 176 is 0xB0, a controller change on channel 0,
    // with controller 7 for volume and the value 90.
    good.track().Volume = 90;
    good.Quarter(48);
    SaveScoreFile(good.document(), (dir / "good.nvd").string());
    Score endless;
    endless.Sign(44);
    SaveScoreFile(endless.document(), (dir / "endless.nvd").string());
    std::string const d = dir.string() + "/";

    ASSERT_EQ(test::run_nv("events " + d + "good.nvd --json >" + d + "good.json"), 0);
    std::string const json = read_text(dir / "good.json");
    // rfind with position 0 tests for a prefix, so the entries after the first are left open.
    EXPECT_EQ(json.rfind("[\n{\"time\":0,\"kind\":103,\"status\":176,\"b2\":7,\"b3\":90,\"track\":0,\"index\":-1,"
                         "\"kan\":-1,\"text\":\"\",\"report\":true},\n",
                  0),
        0u)
        << json;

    EXPECT_EQ(test::run_nv("events " + d + "endless.nvd --json >/dev/null 2>" + d + "endless.err"), 1);
    EXPECT_NE(read_text(dir / "endless.err").find(EndlessLoopMessage), std::string::npos);

    ASSERT_EQ(test::run_nv("midi " + d + "good.nvd -o " + d + "good.mid"), 0);
    EXPECT_EQ(read_text(dir / "good.mid").substr(0, 4), "MThd");

    // A performance longer than the limit is refused before a sample is made, and leaves no file.
    EXPECT_EQ(test::run_nv("audio " + d + "good.nvd -o " + d + "good.wav --max-minutes 0.01 2>" + d + "audio.err"), 1);
    // The limit of 0.01 minutes is 0.6 seconds.
    EXPECT_NE(read_text(dir / "audio.err").find("the performance lasts "), std::string::npos)
        << read_text(dir / "audio.err");
    EXPECT_FALSE(std::filesystem::exists(dir / "good.wav"));
    std::filesystem::remove_all(dir);
}

// Every note of the list starts in the rendered audio where the list puts it, across a tempo
// change: the signal rises above the quiet before it within a few milliseconds of the note-on.
TEST(Audio, RenderedNotesStartWhenTheListSaysSo)
{
    // Rendering needs a soundfont on the machine; without one the test is skipped rather than
    // failed.
    if (!std::filesystem::exists(native::SoundFontPath()))
        GTEST_SKIP() << "no soundfont at " << native::SoundFontPath();
    Score score;
    Bytes tempo(271, 0);
    tempo[6] = 4;
    tempo[7] = 150;
    // The rests leave a quiet stretch before each note, against which its start is measured below.
    score.Chord({ V { 960, {} } });
    score.Chord({ V { 480, { N { 48 } } } });
    score.Chord({ V { 1440, {} } });
    score.Sign(EventKind::TempoMark, tempo);
    score.Chord({ V { 480, { N { 55 } } } });
    score.Chord({ V { 1440, {} } });
    score.Chord({ V { 480, { N { 60 } } } });
    auto const list = score.Build();
    constexpr std::int32_t Rate = 44100;
    auto const samples = native::RenderPerformance(list, Rate, 0.5);
    // The length is known without rendering, to the frame.
    EXPECT_EQ(2 * native::PerformanceFrames(list, Rate, 0.5), static_cast<std::int64_t>(samples.size()));
    // Two samples make a frame, and the first of them is enough to find the start of a note.
    auto const level = [&](std::size_t frame) { return std::abs(static_cast<int>(samples[2 * frame])); };

    // Quarters of 600 ms, then 400 ms from the tempo mark on.
    std::vector<double> const expected { 0.6, 0.6 + 0.3 + 0.9, 0.6 + 0.3 + 0.9 + 0.2 + 0.6 };
    std::vector<double> onsets;
    double ms_per_quarter = 600;
    double anchor = 0;
    std::int32_t anchor_tick = 0;
    for (auto const& e : list.entries()) {
        // Time counts from the last tempo entry, since ticks before it ran at another rate. The
        // mark at tick 2880 falls at 2880 * 600 / 960 = 1800 ms; the last note, 1920 ticks later
        // at 400 ms per quarter, falls at 2600 ms.
        double const seconds = (anchor + (e.time - anchor_tick) * ms_per_quarter / Ppqn) / 1000.0;
        if (e.kind == MidiEntryKind::Tempo) {
            anchor = seconds * 1000.0;
            anchor_tick = e.time;
            ms_per_quarter = 60000.0 / std::stoi(e.text);
        } else if ((e.status & 0xF0) == 0x90 && e.b3 != 0) {
            // A note-on with velocity 0 means note-off in MIDI, so it is not counted as an onset.
            onsets.push_back(seconds);
        }
    }
    ASSERT_EQ(onsets.size(), expected.size());
    for (std::size_t n = 0; n < onsets.size(); ++n) {
        EXPECT_NEAR(onsets[n], expected[n], 1e-9);
        auto const at = static_cast<std::size_t>(onsets[n] * Rate);
        int quiet = 0;
        // Takes the loudest sample between about 33 and 5 ms before the note. The gap of 5 ms
        // keeps a slightly early attack out of the measure. The subtraction is unsigned, so a note
        // must start at least 1470 frames into the audio; the opening rest sees to that.
        for (std::size_t f = at - Rate / 30; f < at - Rate / 200; ++f)
            quiet = std::max(quiet, level(f));
        std::size_t rise = at - Rate / 200;
        // The added 50 keeps tiny samples from counting as a start when the stretch before was
        // fully silent. If nothing rises, the search ends 50 ms after the note, which fails the 3
        // ms tolerance below.
        while (rise < at + Rate / 20 && level(rise) <= 4 * quiet + 50)
            ++rise;
        EXPECT_NEAR(static_cast<double>(rise) / Rate, onsets[n], 0.003) << "note " << n;
    }
}

} // namespace
} // namespace nv::playback
