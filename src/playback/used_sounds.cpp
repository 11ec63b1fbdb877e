/*
 * Works out which sounds a score needs in two steps. The tracks are first gathered by channel,
 * noting the programs set there and whether any track has notes; then only channels with notes add
 * to the result.
 */
#include "playback/used_sounds.h"

#include "document/event_kind.h"
#include "document/event_payloads.h"

#include <array>

namespace nv::playback {

namespace {

constexpr std::int32_t ChannelCount = 16;
constexpr std::uint8_t DataByteMask = 0x7f;

bool ValidChannel(std::int32_t channel)
{
    return channel >= 0 && channel < ChannelCount;
}

bool HasNotes(TNoteTrack const& track)
{
    for (auto const& event : track.events()) {
        if (IsChordKind(event.Kind))
            return true;
    }
    return false;
}

} // namespace

TUsedSounds UsedSounds(TNoteData const& document)
{
    // Kept per channel because a track without notes can still set the program that another track
    // on its channel plays with.
    std::array<bool, ChannelCount> sounding {};
    std::array<std::bitset<GeneralMidiPrograms>, ChannelCount> sent {};
    for (std::int32_t index = 0; index < document.TrackCount(); ++index) {
        TNoteTrack const& track = *document.Track(index);
        if (!ValidChannel(track.Channel))
            continue;
        auto& programs = sent[static_cast<std::size_t>(track.Channel)];
        programs.set(static_cast<std::size_t>(track.Program & DataByteMask));
        for (auto const& event : track.events()) {
            // The mask also keeps the index inside the bitset, whose set throws beyond 127: a byte
            // of 130 counts as program 2.
            if (event.Kind == EventKind::ProgramChange)
                programs.set(ProgramChangePayload { event.payload() }.Program() & DataByteMask);
        }
        if (HasNotes(track))
            sounding[static_cast<std::size_t>(track.Channel)] = true;
    }
    TUsedSounds used;
    for (std::int32_t channel = 0; channel < ChannelCount; ++channel) {
        if (!sounding[static_cast<std::size_t>(channel)])
            continue;
        // Programs gathered on the drum channel are left out of the melodic set.
        if (channel == DrumChannel)
            used.drums = true;
        else
            used.programs |= sent[static_cast<std::size_t>(channel)];
    }
    return used;
}

} // namespace nv::playback
