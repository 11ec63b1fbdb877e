/*
 * Puts the finished performance in time order; Sort moves whole records, so earlier indexes may
 * change.
 */
#include "playback/midi_event_list.h"

#include <algorithm>

namespace nv::playback {

void TMidiEventList::Sort()
{
    std::stable_sort(m_entries.begin(), m_entries.end(),
        [](TMidiEventRecord const& a, TMidiEventRecord const& b) { return a.time < b.time; });
}

} // namespace nv::playback
