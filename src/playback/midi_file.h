#pragma once

// A Standard MIDI File of a performance, for other music software: format 1 at 960 ticks per
// quarter note, a first track with the tempo changes, then one track per score track.

#include "document/bytes.h"
#include "playback/midi_event_list.h"

#include <cstdint>

namespace nv::playback {

// The messages the port would send: entries whose status is 0xFF (a track without a channel)
// are left out, note keys get the 12 that the player adds, and data bytes outside 0 to 127 are
// left out (keys) or limited to 127 (velocities and controller values). Entries without a track
// (reverb, chorus) go to the first track. Times before 0 are played at 0.
Bytes WriteStandardMidiFile(TMidiEventList const& list, std::int32_t track_count);

} // namespace nv::playback
