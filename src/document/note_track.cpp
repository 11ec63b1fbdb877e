/*
 * Keeps a track's events in written order and finds the largest identifier in use among them.
 * Positions are plain vector indexes, so an insertion or deletion shifts the later events, and a
 * pointer obtained from Event must not be held across such a change. LargestId has to decode chord
 * payloads with TNoteWork, because voice and note ids are stored inside them.
 */
#include "document/note_track.h"

#include "document/note_work.h"

#include <algorithm>

namespace nv {

TNoteEvent* TNoteTrack::Event(std::int32_t index)
{
    if (index < 0 || index >= EventCount())
        return nullptr;
    return &m_events[static_cast<std::size_t>(index)];
}

TNoteEvent const* TNoteTrack::Event(std::int32_t index) const
{
    if (index < 0 || index >= EventCount())
        return nullptr;
    return &m_events[static_cast<std::size_t>(index)];
}

void TNoteTrack::DeleteEvent(std::int32_t index)
{
    if (index >= 0 && index < EventCount())
        m_events.erase(m_events.begin() + index);
}

std::int32_t TNoteTrack::AppendEvent()
{
    m_events.emplace_back();
    return EventCount() - 1;
}

std::int32_t TNoteTrack::InsertEvent(std::int32_t index, TNoteEvent event)
{
    // An index out of range moves to the nearer end: with 3 events, 7 becomes 3 and -2 becomes 0.
    // The caller should go on with the returned index.
    index = std::clamp(index, 0, EventCount());
    m_events.insert(m_events.begin() + index, std::move(event));
    return index;
}

void TNoteTrack::ClearTrack()
{
    m_events.clear();
    for (auto& verse : Lyrics)
        verse.Clear();
    Chords.Clear();
    Slurs.Clear();
    NoteMarks.Clear();
    Turns.Clear();
    Mordents.Clear();
    Trills.Clear();
    Tremolos.Clear();
    MeasureNumbers.Clear();
    Breaths.Clear();
    Fermatas.Clear();
    Dynamics.Clear();
    ClassicNums.Clear();
}

std::int32_t TNoteTrack::LargestId() const
{
    // Starting at 0 keeps the default EventId of -1 from being the answer.
    std::int32_t largest = 0;
    TNoteWork work;
    for (auto const& event : m_events) {
        largest = std::max(largest, event.EventId);
        if (!IsChordKind(event.Kind))
            continue;
        work.Decode(event.payload());
        for (int v = 0; v < VoiceCount; ++v) {
            auto const& voice = work.Voice(v);
            if (!voice.Present)
                continue;
            largest = std::max(largest, voice.VoiceId);
            for (auto const& note : voice.notes())
                largest = std::max(largest, note.NoteId);
        }
    }
    return largest;
}

} // namespace nv
