#pragma once

// The performance the player sends: timed MIDI messages sorted by time. The whole list is built
// before playback starts (see performance.h) and the player clock only dispatches it.
//
// The entries are called TMidiEventRecord in code, because TNoteEvent already names the score
// events of a track.

#include <cstdint>
#include <string>
#include <vector>

namespace nv::playback {

inline constexpr std::int32_t Ppqn = 960;

enum class MidiEntryKind : std::uint8_t {
    Note = 1,
    Tempo = 89,
    Channel = 103,
};

enum class Report : std::uint8_t {
    Listener,
    // Set on the inner notes of ornaments such as trills: the player sends them but does not
    // report them to its listener.
    Silent,
};

struct TMidiEventRecord {
    MidiEntryKind kind { MidiEntryKind::Note };
    std::int32_t track { -1 };
    std::int32_t index { -1 };
    std::int32_t kan { -1 };
    // The tempo in quarter notes per minute as decimal text, for tempo entries only.
    std::string text;
    Report report { Report::Listener };
    std::int32_t time { 0 };
    std::uint8_t status { 0 };
    std::uint8_t b2 { 0 };
    std::uint8_t b3 { 0 };
};

// Entries are appended while the score is walked and put in time order once at the end. Equal
// times keep the order in which the entries were made, which is what inserting each entry before
// the first later one would give, without scanning the list for every insertion.
class TMidiEventList {
public:
    void Add(TMidiEventRecord record) { m_entries.push_back(std::move(record)); }
    // Room for this many entries, so that a large build does not copy the list as it grows.
    void Reserve(std::size_t count) { m_entries.reserve(count); }
    void Sort();
    void Clear() { m_entries.clear(); }

    std::int32_t Count() const { return static_cast<std::int32_t>(m_entries.size()); }
    TMidiEventRecord const& Item(std::int32_t index) const { return m_entries.at(static_cast<std::size_t>(index)); }
    std::vector<TMidiEventRecord> const& entries() const { return m_entries; }

private:
    std::vector<TMidiEventRecord> m_entries;
};

} // namespace nv::playback
