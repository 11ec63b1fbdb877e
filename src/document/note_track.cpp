#include "document/note_track.h"

#include "document/note_work.h"

#include <algorithm>

namespace nv {

// Alignment categories of the kinds 0 to 127.
static constexpr std::array<std::uint8_t, 128> make_category_table()
{
    std::array<std::uint8_t, 128> t {};
    t[1] = 2;
    t[2] = 1;
    for (int k = 3; k <= 19; ++k)
        t[k] = 27;
    for (int k = 20; k <= 24; ++k)
        t[k] = 3;
    for (int k = 25; k <= 32; ++k)
        t[k] = 5;
    for (int k : { 34, 35, 38, 39, 40 })
        t[k] = 6;
    t[36] = 6;
    t[37] = 6;
    for (int k = 41; k <= 54; ++k)
        t[k] = 7;
    for (int k = 55; k <= 58; ++k)
        t[k] = 3;
    t[59] = 16;
    for (int k = 60; k <= 63; ++k)
        t[k] = 17;
    t[64] = 18;
    t[65] = 2;
    for (int k = 66; k <= 88; ++k)
        t[k] = 8;
    t[89] = 9;
    for (int k = 90; k <= 98; ++k)
        t[k] = 10;
    t[99] = 26;
    for (int k = 100; k <= 102; ++k)
        t[k] = 25;
    t[103] = 11;
    t[104] = 14;
    t[105] = 12;
    t[106] = 12;
    t[107] = 13;
    t[108] = 15;
    t[109] = 13;
    t[110] = 2;
    t[111] = 20;
    t[112] = 21;
    t[113] = 22;
    t[114] = 23;
    t[115] = 24;
    t[116] = 4;
    return t;
}

static constexpr auto category_table = make_category_table();

std::uint8_t KindCategory(std::uint8_t kind)
{
    return category_table[kind & 0x7f];
}

bool IsChordKind(std::uint8_t kind)
{
    return kind == kinds::Chord || kind == kinds::Grace || kind == kinds::GraceSecondKind;
}

bool IsBarlineKind(std::uint8_t kind)
{
    return (kind >= 20 && kind <= 24) || (kind >= 55 && kind <= 58);
}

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
