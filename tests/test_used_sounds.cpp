// The General MIDI sounds a score asks for before it plays: the browser fetches only these parts
// of its soundfont.

#include "document/event_payloads.h"
#include "playback/used_sounds.h"

#include <gtest/gtest.h>

#include <vector>

namespace nv::playback {
namespace {

// One track to build. The channel and program go in as given, so a case can ask for values outside
// the usual ranges, such as channel -1 or 16. Each byte in changes becomes one program change
// event, and notes decides whether a single chord follows them.
struct TrackWanted {
    std::int32_t channel;
    std::int32_t program;
    bool notes;
    std::vector<std::uint8_t> changes {};
};

void AddTracks(TNoteData& document, std::vector<TrackWanted> const& tracks)
{
    for (auto const& wanted : tracks) {
        TNoteTrack& track = document.AddTrack();
        track.Channel = wanted.channel;
        track.Program = wanted.program;
        for (std::uint8_t program : wanted.changes) {
            TNoteEvent change;
            change.Kind = EventKind::ProgramChange;
            Bytes data(ProgramChangePayload::Size, 0);
            // The program byte has to be in the buffer before the buffer is moved into the event;
            // the other bytes stay zero.
            PayloadWriter { data }.Set(ProgramChangeFields::Program, program);
            change.SetData(std::move(data));
            track.events().push_back(std::move(change));
        }
        if (wanted.notes) {
            TNoteEvent chord;
            chord.Kind = EventKind::Chord;
            track.events().push_back(std::move(chord));
        }
    }
}

// Lists the set bits in ascending order, so an expected list is sorted by program whatever the
// order of the tracks.
std::vector<int> Programs(TUsedSounds const& used)
{
    std::vector<int> list;
    for (std::size_t program = 0; program < used.programs.size(); ++program) {
        if (used.programs.test(program))
            list.push_back(static_cast<int>(program));
    }
    return list;
}

TEST(UsedSounds, ProgramsOfChannelsWithNotes)
{
    struct Case {
        char const* name;
        std::vector<TrackWanted> tracks;
        std::vector<int> programs;
        bool drums;
    };
    // Notes count per channel, not per track: program 20 is wanted because the other track on
    // channel 2 has a chord, while program 40 alone on channel 1 is not. In the last row 0x1c8 is
    // 456, whose low 7 bits give 72, and 0xff gives 127.
    std::vector<Case> const cases {
        { "two tracks, two programs", { { 0, 52, true }, { 1, 73, true } }, { 52, 73 }, false },
        { "a program change adds its program", { { 0, 40, true, { 42 } } }, { 40, 42 }, false },
        { "a track without notes asks for nothing", { { 0, 0, true }, { 1, 40, false } }, { 0 }, false },
        { "a silent channel asks for nothing", { { -1, 40, true }, { 16, 41, true } }, {}, false },
        { "the drum channel asks for the kits", { { 9, 25, true }, { 0, 0, true } }, { 0 }, true },
        // The last track's program change at the start wins on a shared channel.
        { "tracks on one channel share programs", { { 2, 10, true }, { 2, 20, false } }, { 10, 20 }, false },
        { "a program byte counts by its low 7 bits", { { 0, 0x1c8, true, { 0xff } } }, { 72, 127 }, false },
    };
    for (auto const& c : cases) {
        TNoteData document;
        AddTracks(document, c.tracks);
        TUsedSounds const used = UsedSounds(document);
        EXPECT_EQ(Programs(used), c.programs) << c.name;
        EXPECT_EQ(used.drums, c.drums) << c.name;
    }
}

TEST(UsedSounds, ShortProgramChangePayloadReadsAsProgramZero)
{
    TNoteData document;
    AddTracks(document, { { 0, 5, true } });
    TNoteEvent change;
    change.Kind = EventKind::ProgramChange;
    // The filler is nonzero on purpose: a program taken from these bytes would show up as 127, so
    // the expected 0 can only mean that the short payload was not read.
    change.SetData(Bytes(4, 0x7f));
    document.Track(0)->events().push_back(std::move(change));
    EXPECT_EQ(Programs(UsedSounds(document)), (std::vector<int> { 0, 5 }));
}

} // namespace
} // namespace nv::playback
