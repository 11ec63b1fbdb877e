#pragma once

// The root of one score in memory: header and settings values of the file, the tracks with their
// events and annotations, the kans that layout builds, and the page layout with its decorations.

#include "document/bytes.h"
#include "document/note_track.h"
#include "document/page_records.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace nv {

enum class HeaderSlotType : std::uint8_t {
    String,
    Byte,
    Integer,
};

// One value slot per header tag (10001 to 10211).
class THeaderSlots {
public:
    struct Slot {
        std::uint16_t tag;
        HeaderSlotType type;
        std::string text;
        std::int32_t value { 0 }; // bytes and integers
    };

    THeaderSlots();

    // The slot of tag, or none when tag is not a header tag.
    Slot* Find(std::uint16_t tag);
    Slot const* Find(std::uint16_t tag) const;
    std::string& Text(std::uint16_t tag);
    std::string const& Text(std::uint16_t tag) const;
    std::int32_t& Value(std::uint16_t tag);
    std::int32_t Value(std::uint16_t tag) const;

    std::vector<Slot>& slots() { return m_slots; }
    std::vector<Slot> const& slots() const { return m_slots; }

private:
    std::vector<Slot> m_slots;
};

namespace header_tags {
inline constexpr std::uint16_t FileKind = 10001;
inline constexpr std::uint16_t KindTag = 10005;
inline constexpr std::uint16_t DocumentId = 10006;
inline constexpr std::uint16_t FormatVersion = 10008;
inline constexpr std::uint16_t CreatedStamp = 10009;
inline constexpr std::uint16_t ModifiedStamp = 10010;
inline constexpr std::uint16_t KindTag2 = 10011;
inline constexpr std::uint16_t MakerSignature = 10113;
inline constexpr std::uint16_t PrintPenWidth = 10206;
inline constexpr std::uint16_t TempFileComplete = 10209;
inline constexpr std::uint16_t End = 19999;
} // namespace header_tags

struct TKanObject {
    std::int32_t Width { 1000000 };
    std::uint8_t HasSeconds { 0 };
};

class TNoteData {
public:
    TNoteData();
    TNoteData(TNoteData const&) = delete;
    TNoteData& operator=(TNoteData const&) = delete;

    // Published properties.
    std::string FileName;
    std::int32_t GionBarH { 4 };
    std::int32_t GionBarHSpace { 4 };
    std::int32_t GiOnShortBarW { 10 };
    std::int32_t LyricY { 80 };
    std::int32_t giDefaultH { 50 };

    // The Active property always reads false; setting it (fileio/score_file.h) true loads
    // FileName.
    bool Active() const { return false; }

    // Settings section values.
    std::int32_t int1011 { 0 };
    std::array<std::int32_t, 4> VoiceColors {}; // settings 1012 to 1015
    std::string SymbolFontText;
    std::string ChordFontText;
    std::string LyricFontText;
    std::uint8_t TempoUnit { 4 };
    std::int32_t Tempo { 100 };
    std::string text1026;
    std::uint8_t VoiceTiming { 0 };

    THeaderSlots HeaderSlots;
    std::string const& FormatVersion() const { return HeaderSlots.Text(header_tags::FormatVersion); }

    std::int32_t KanCount { 0 };
    std::vector<TKanObject> Kans;
    TPG_pageOBJ_List Pages;

    // Tracks.
    std::int32_t TrackCount() const { return static_cast<std::int32_t>(m_tracks.size()); }
    TNoteTrack* Track(std::int32_t index);
    TNoteTrack const* Track(std::int32_t index) const;
    TNoteTrack& AddTrack();
    void DeleteTrack(std::int32_t index);
    void FreeTracks();
    bool AllTracksAtEnd() const;

    void ResetDocument();
    // Makes every value of this document, its tracks included, a copy of source's. The two then
    // share nothing but the decoded pictures, which are never changed once made.
    void AssignFrom(TNoteData const& source);

    // The format version this program writes. Reading, copying and writing scores is the file
    // reader's and writer's work (fileio/score_file.h).
    static std::string CurrentFormatVersion() { return "1.12"; }

private:
    std::vector<std::unique_ptr<TNoteTrack>> m_tracks;
};

// A new document identifier: nine random digits, the local time as yymmddhhmmss and nine more
// random digits, 30 characters in all.
std::string NewDocumentId();
// The current local time as "yy-mm-dd hh:mm:ss".
std::string CurrentStamp();

} // namespace nv
