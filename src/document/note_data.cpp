#include "document/note_data.h"

#include "document/errors.h"
#include "document/record_fields.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <random>

namespace nv {

THeaderSlots::THeaderSlots()
{
    // The slots are kept in tag order; the file stores them in the order of the layout.
    for (auto const& [tag, type] : HeaderSlotLayout())
        m_slots.push_back({ tag, type, {}, 0 });
    std::sort(m_slots.begin(), m_slots.end(), [](Slot const& a, Slot const& b) { return a.tag < b.tag; });
}

THeaderSlots::Slot* THeaderSlots::Find(std::uint16_t tag)
{
    for (auto& slot : m_slots) {
        if (slot.tag == tag)
            return &slot;
    }
    return nullptr;
}

THeaderSlots::Slot const* THeaderSlots::Find(std::uint16_t tag) const
{
    return const_cast<THeaderSlots*>(this)->Find(tag);
}

std::string& THeaderSlots::Text(std::uint16_t tag)
{
    return Find(tag)->text;
}

std::string const& THeaderSlots::Text(std::uint16_t tag) const
{
    return Find(tag)->text;
}

std::int32_t& THeaderSlots::Value(std::uint16_t tag)
{
    return Find(tag)->value;
}

std::int32_t THeaderSlots::Value(std::uint16_t tag) const
{
    return Find(tag)->value;
}

// The local time, through the re-entrant call: the plain one returns a buffer that every thread
// of the process shares.
static std::tm local_now()
{
    auto const now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm {};
#if defined(_WIN32)
    localtime_s(&tm, &now);
#else
    localtime_r(&now, &tm);
#endif
    return tm;
}

std::string CurrentStamp()
{
    std::tm const tm = local_now();
    char text[32];
    std::snprintf(text, sizeof text, "%02d-%02d-%02d %02d:%02d:%02d", tm.tm_year % 100, tm.tm_mon + 1, tm.tm_mday,
        tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}

std::string NewDocumentId()
{
    // Seeded from the clock and a counter, so that two identifiers made within the same clock
    // tick still differ. Documents are made on any thread (a viewer loads on one and copies for
    // painting on another), so the counter is atomic: two threads never take the same count, and
    // the generator and the time fields are local to the call.
    static std::atomic<std::uint64_t> counter { 0 };
    std::uint64_t const count = counter.fetch_add(1, std::memory_order_relaxed) + 1;
    auto const ticks = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    std::mt19937_64 random(ticks ^ (count * 0x9E3779B97F4A7C15ull));
    std::uniform_int_distribution<std::int32_t> below(0, 999999998);
    std::tm const tm = local_now();
    char text[48];
    std::snprintf(text, sizeof text, "%9.9d%02d%02d%02d%02d%02d%02d%9.9d", below(random), tm.tm_year % 100,
        tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, below(random));
    return text;
}

TNoteData::TNoteData()
{
    Pages.resolution = 72;
    Pages.zoom = 50;
}

TNoteTrack* TNoteData::Track(std::int32_t index)
{
    if (index < 0 || index >= TrackCount())
        return nullptr;
    return m_tracks[static_cast<std::size_t>(index)].get();
}

TNoteTrack const* TNoteData::Track(std::int32_t index) const
{
    if (index < 0 || index >= TrackCount())
        return nullptr;
    return m_tracks[static_cast<std::size_t>(index)].get();
}

TNoteTrack& TNoteData::AddTrack()
{
    m_tracks.push_back(std::make_unique<TNoteTrack>());
    return *m_tracks.back();
}

void TNoteData::DeleteTrack(std::int32_t index)
{
    if (index >= 0 && index < TrackCount())
        m_tracks.erase(m_tracks.begin() + index);
}

void TNoteData::FreeTracks()
{
    m_tracks.clear();
}

bool TNoteData::AllTracksAtEnd() const
{
    for (auto const& track : m_tracks) {
        if (track->Cursor < track->EventCount())
            return false;
    }
    return true;
}

void TNoteData::AssignFrom(TNoteData const& source)
{
    if (&source == this)
        return;
    FileName = source.FileName;
    GionBarH = source.GionBarH;
    GionBarHSpace = source.GionBarHSpace;
    GiOnShortBarW = source.GiOnShortBarW;
    LyricY = source.LyricY;
    giDefaultH = source.giDefaultH;
    int1011 = source.int1011;
    VoiceColors = source.VoiceColors;
    SymbolFontText = source.SymbolFontText;
    ChordFontText = source.ChordFontText;
    LyricFontText = source.LyricFontText;
    TempoUnit = source.TempoUnit;
    Tempo = source.Tempo;
    text1026 = source.text1026;
    VoiceTiming = source.VoiceTiming;
    HeaderSlots = source.HeaderSlots;
    KanCount = source.KanCount;
    Kans = source.Kans;
    // The line list's pointer to the layout font points into the document that owns the list,
    // so it is not taken over from source.
    TFontDesc const* const own_layout_font = Pages.lines.layoutFont;
    Pages = source.Pages;
    Pages.lines.layoutFont = own_layout_font;
    // Tracks are copied into the tracks this document already has, so that a document copied
    // again from the same source (the viewer's drawing copy after an edit) reuses the storage of
    // its events instead of freeing and allocating every one of them.
    m_tracks.resize(source.m_tracks.size());
    for (std::size_t i = 0; i < m_tracks.size(); ++i) {
        if (m_tracks[i])
            *m_tracks[i] = *source.m_tracks[i];
        else
            m_tracks[i] = std::make_unique<TNoteTrack>(*source.m_tracks[i]);
    }
}

void TNoteData::ResetDocument()
{
    VoiceTiming = 0;
    Kans.clear();

    for (std::int32_t i = TrackCount() - 1; i >= 0; --i)
        DeleteTrack(i);

    Pages.pageOption = 1;
    Pages.lines.Clear();
    Pages.pageTexts.Clear();
    Pages.pageImages.Clear();
    Pages.pageDohyungs.Clear();
    Pages.pageShapes.Clear();
    Pages.orientation = 0;
    Pages.Clear();

    FileName.clear();

    auto& h = HeaderSlots;
    h.Text(header_tags::FileKind) = "NVD";
    for (std::uint16_t tag : { 10003, 10004, 10017, 10002, 10018, 10007 })
        h.Text(tag).clear();
    h.Text(header_tags::KindTag) = "NVUX";
    h.Text(header_tags::DocumentId) = NewDocumentId();
    h.Text(header_tags::FormatVersion) = CurrentFormatVersion();
    h.Text(header_tags::CreatedStamp) = CurrentStamp();
    h.Text(header_tags::ModifiedStamp) = h.Text(header_tags::CreatedStamp);
    h.Text(header_tags::KindTag2) = "NVUX";
    for (std::uint16_t tag = 10012; tag <= 10016; ++tag)
        h.Text(tag).clear();
    for (std::uint16_t tag = 10019; tag <= 10029; ++tag)
        h.Text(tag).clear();
    h.Text(10101).clear();
    h.Value(10102) = 1;
    h.Value(10103) = 1;
    h.Value(10111) = 0;
    h.Value(10112) = 0;
    h.Value(10110) = 0;
    for (std::uint16_t tag = 10104; tag <= 10109; ++tag)
        h.Text(tag).clear();
    h.Text(header_tags::MakerSignature) = "qurandolitepasmerkoy";
    h.Value(10201) = 1;
    h.Value(10202) = 37;
    for (std::uint16_t tag = 10203; tag <= 10207; ++tag)
        h.Value(tag) = 0;
    h.Value(10208) = 1;

    text1026.clear();
    TempoUnit = 4;
    Tempo = 100;
    GionBarH = 4;
    GionBarHSpace = 4;
    GiOnShortBarW = 10;
    LyricY = 80;
    giDefaultH = 50;
    VoiceColors = {};
}

} // namespace nv
