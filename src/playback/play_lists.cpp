/*
 * Keeps the play state as plain vectors searched from the front, so the first matching entry wins.
 * The walk looks a repeat end up with Find, then updates or deletes the entry at the index it gets
 * back. Clear returns the jump states and all the lists to their starting point.
 */
#include "playback/play_lists.h"

namespace nv::playback {

void TRepeatObjectList::Add(std::int32_t track, std::int32_t event, std::int32_t count, std::int32_t passes)
{
    // The braces follow the field order of TRepeatObject, where Passes comes before Count, the
    // reverse of the parameters.
    m_items.push_back({ track, event, passes, count });
}

std::int32_t TRepeatObjectList::Find(std::int32_t track, std::int32_t event) const
{
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].Track == track && m_items[i].Event == event)
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

void TRepeatObjectList::SetOrAdd(std::int32_t track, std::int32_t event, std::int32_t count, std::int32_t passes)
{
    std::int32_t const found = Find(track, event);
    if (found < 0) {
        Add(track, event, count, passes);
        return;
    }
    Item(found).Count = count;
    Item(found).Passes = passes;
}

void TRepeatObjectList::Delete(std::int32_t index)
{
    // An index out of range, such as the -1 of a failed Find, is ignored. Deleting moves later
    // entries down by one, so indexes found earlier no longer hold.
    if (index >= 0 && index < Count())
        m_items.erase(m_items.begin() + index);
}

void TTieObjectList::Add(std::int32_t event, std::uint8_t step, std::int32_t voice_id)
{
    m_items.push_back({ static_cast<std::int16_t>(event), step, static_cast<std::uint8_t>(voice_id & 0xff) });
}

std::int32_t TTieObjectList::Find(std::int32_t event, std::uint8_t step, std::int32_t voice_id) const
{
    // Narrowed exactly as Add stores it: event 40000 is kept as -25536 and would never match
    // unconverted.
    auto const stored_event = static_cast<std::int16_t>(event);
    auto const stored_voice = static_cast<std::uint8_t>(voice_id & 0xff);
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        auto const& item = m_items[i];
        if (item.Event == stored_event && item.Step == step && item.VoiceId == stored_voice)
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

void TTieObjectList::Delete(std::int32_t index)
{
    if (index >= 0 && index < Count())
        m_items.erase(m_items.begin() + index);
}

void TPlayState::Clear()
{
    DalSegnoState = Type_DalSegnoState::tss_none;
    DalSegno2State = Type_DalSegno2State::tss2_none;
    DacapoState = Type_DacapoState::tds_none;
    // Entries are keyed by track and event index, so leftovers would count as passes already made
    // in the next performance.
    Repeats.Clear();
    Repeats2.Clear();
    Ties.Clear();
}

} // namespace nv::playback
