#pragma once

// What the play-order walk remembers while it builds a performance: the jump states of D.C.,
// D.S. and coda, the passes made through each repeat end, and the tied continuation notes that
// must not sound again. The player owns them; the viewer clears them before every start.

#include <cstdint>
#include <vector>

namespace nv::playback {

enum class Type_DalSegnoState : std::uint8_t { tss_none, tss_DS, tss_DSalCoda, tss_DSalFine };
enum class Type_DalSegno2State : std::uint8_t { tss2_none, tss2_DSS };
enum class Type_DacapoState : std::uint8_t { tds_none, tds_DC, tds_DCalCoda, tds_DCalFine };

struct TRepeatObject {
    std::int32_t Track { 0 };
    std::int32_t Event { 0 };
    std::int32_t Passes { 0 };
    std::int32_t Count { 0 };
};

class TRepeatObjectList {
public:
    void Add(std::int32_t track, std::int32_t event, std::int32_t count, std::int32_t passes);
    // The index of the entry for (track, event), or -1.
    std::int32_t Find(std::int32_t track, std::int32_t event) const;
    void SetOrAdd(std::int32_t track, std::int32_t event, std::int32_t count, std::int32_t passes);
    void Delete(std::int32_t index);
    void Clear() { m_items.clear(); }
    std::int32_t Count() const { return static_cast<std::int32_t>(m_items.size()); }
    TRepeatObject& Item(std::int32_t index) { return m_items.at(static_cast<std::size_t>(index)); }
    TRepeatObject const& Item(std::int32_t index) const { return m_items.at(static_cast<std::size_t>(index)); }

private:
    std::vector<TRepeatObject> m_items;
};

struct TTieObject {
    std::int16_t Event { 0 };
    std::uint8_t Step { 0 };
    std::uint8_t VoiceId { 0 };
};

class TTieObjectList {
public:
    void Add(std::int32_t event, std::uint8_t step, std::int32_t voice_id);
    // The index of the entry, comparing the event index as stored (16 bits) and the low 8 bits
    // of the voice identifier; -1 when there is none.
    std::int32_t Find(std::int32_t event, std::uint8_t step, std::int32_t voice_id) const;
    void Delete(std::int32_t index);
    void Clear() { m_items.clear(); }
    std::int32_t Count() const { return static_cast<std::int32_t>(m_items.size()); }

private:
    std::vector<TTieObject> m_items;
};

struct TPlayState {
    Type_DalSegnoState DalSegnoState { Type_DalSegnoState::tss_none };
    Type_DalSegno2State DalSegno2State { Type_DalSegno2State::tss2_none };
    Type_DacapoState DacapoState { Type_DacapoState::tds_none };
    TRepeatObjectList Repeats;
    // Cleared with the first list; the walk does not use it otherwise.
    TRepeatObjectList Repeats2;
    TTieObjectList Ties;

    // What the viewer does before every start.
    void Clear();
};

} // namespace nv::playback
