#pragma once

// The performance of a score: every track that is switched on for playback walked in play order
// (repeats, endings, D.C., D.S., coda and Fine resolved), each event it reaches turned into
// timed MIDI entries. Built once, before the first sound, by the player's start.

#include "document/note_data.h"
#include "playback/midi_event_list.h"
#include "playback/play_lists.h"
#include "playback/play_map.h"

namespace nv::playback {

// The message of the build that never ends (a D.S. without a segno, a coda mark without a
// second one): the score was stopped because of an endless loop.
inline constexpr char const* EndlessLoopMessage = "악보가 무한루프 때문에 강제로 중지했습니다!";
inline constexpr std::int32_t StepLimit = 100000;

// Builds the sorted event list. Sets every track's Cursor; changes the jump states, the repeat
// lists and the tie list of state, which keep their final values. Raises ENotePlayer with
// EndlessLoopMessage when one track's walk reaches the step limit.
// With a map, the walk of the first played track also records the measures in play order.
TMidiEventList BuildPerformance(TNoteData& document, TPlayState& state, TPlayMap* map = nullptr);

// What the viewer does before a start: every track plays when its PlayEnabled is set, and the
// jump states and lists are cleared.
void PrepareForPlayback(TNoteData& document, TPlayState& state);

} // namespace nv::playback
