#pragma once

// A track is one staff or part: an ordered list of events in written order plus the annotation
// lists that hang marks, slurs and lyrics on its events and voices.

#include "document/annotations.h"
#include "document/bytes.h"
#include "document/event_kind.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace nv {

struct TNoteEvent {
    std::int16_t Width { 0 };
    std::int32_t EventId { -1 };
    std::int32_t StartTime { 0 };
    std::int16_t Kan { -1 };
    EventKind Kind { EventKind::Empty };
    // The stored size; a value below 1 means there is no payload. Data holds exactly DataSize
    // bytes when DataSize is positive.
    std::int32_t DataSize { 0 };
    Bytes Data;

    std::span<std::uint8_t const> payload() const { return Data; }
    void SetData(Bytes data)
    {
        DataSize = static_cast<std::int32_t>(data.size());
        Data = std::move(data);
    }
};

inline constexpr int LyricVerseCount = 10;

class TNoteTrack {
public:
    TNoteTrack() = default;

    std::int32_t EventCount() const { return static_cast<std::int32_t>(m_events.size()); }
    // The event at index, or none outside 0 to EventCount - 1.
    TNoteEvent* Event(std::int32_t index);
    TNoteEvent const* Event(std::int32_t index) const;
    void DeleteEvent(std::int32_t index);
    // Appends an empty event (EventId -1, Kan -1, Kind 0, no payload) and returns its index.
    std::int32_t AppendEvent();
    std::int32_t InsertEvent(std::int32_t index, TNoteEvent event);
    void ReserveEvents(std::size_t count) { m_events.reserve(count); }
    // Frees every event and empties every annotation list and lyric verse.
    void ClearTrack();
    // The largest identifier of the track's one number space: events, and the voices and notes
    // of its chords; 0 for an empty track.
    std::int32_t LargestId() const;
    // The identifier for a new event, voice or note: the largest one + 1 (wrapping around at the
    // end of the 32-bit range, as stored identifiers may be anything).
    std::int32_t NextId() const { return static_cast<std::int32_t>(static_cast<std::uint32_t>(LargestId()) + 1u); }

    std::vector<TNoteEvent>& events() { return m_events; }
    std::vector<TNoteEvent> const& events() const { return m_events; }

    // Working values of layout and drawing (not stored).
    std::int32_t StaffTop { 0 };
    std::int32_t StaffBottom { 0 };
    std::int32_t Cursor { 0 };
    std::uint8_t AlignCategory { 0 };
    std::int32_t AlignPosition { 0 };
    std::uint8_t Shown { 1 };
    std::uint8_t PlayNow { 0 };
    std::int32_t DefaultMeasureLength { 3840 };

    // Stored fields.
    std::uint8_t OnPreviousStaff { 0 };
    std::int32_t StaffLines { 5 };
    std::uint8_t Visible { 1 };
    std::uint8_t PlayEnabled { 1 };
    std::int32_t Channel { -1 };
    std::int32_t Program { 0 };
    std::uint8_t byte3020 { 0 };
    std::int32_t int3021 { 0 };
    std::int32_t int3022 { 0 };
    std::int32_t Volume { 100 };
    // The name, then a tab and the font text the name is drawn with.
    std::string TrackName;
    // The name alone (CP949), without its font text.
    std::string ShownName() const { return TrackName.substr(0, TrackName.find('\t')); }
    std::int32_t SpaceAbove { 9 };
    std::int32_t SpaceBelow { 9 };
    std::int32_t PlayTranspose { 0 };
    std::uint8_t GroupKind { 0 };
    std::int32_t GroupNumber { 1 };
    std::uint8_t Percussion { 0 };
    std::uint8_t SeparateBarlines { 0 };
    std::uint8_t SharedName { 1 };
    std::int32_t int3119 { 0 };

    std::array<TLyricList, LyricVerseCount> Lyrics;
    TCodeList Chords;
    TSlurList Slurs;
    TNoteMarkList NoteMarks;
    TTurnList Turns;
    TMordentList Mordents;
    TtrillList Trills;
    TtremList Tremolos;
    TMeasureNumberList MeasureNumbers;
    TBreathList Breaths;
    TFermataList Fermatas;
    TDynamicList Dynamics;
    TClassicNumList ClassicNums;

private:
    std::vector<TNoteEvent> m_events;
};

} // namespace nv
