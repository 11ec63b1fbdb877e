#pragma once

// The readers and writers of the four sections of a score's section stream. Readers consult the
// format version read from the header; writers write the layouts of a chosen version, normally
// the current one (older layouts exist so that conversions can be tested on real bytes).

#include "document/note_data.h"
#include "fileio/binary_reader.h"
#include "fileio/format_version.h"

#include <functional>
#include <memory>
#include <string>

namespace nv {

// Whether the reader checks every chord of the stream. Streams from outside are checked; a copy
// of a document already in memory was checked when it was read, and a paint copies the whole
// document each time.
enum class ChordCheck : std::uint8_t { Check, TrustSource };

struct SectionReadContext {
    // Turns the JPEG bytes of the page picture at image_index into a bitmap; raises on data it
    // cannot decode.
    std::function<std::shared_ptr<RgbBitmap const>(std::int32_t image_index, std::span<std::uint8_t const> jpeg)>
        decode_picture;
    ChordCheck chords { ChordCheck::Check };
};

struct SectionWriteContext {
    std::string version { "1.12" };
};

// Multiplies a stored coordinate by 100 as old files need, wrapping like 32-bit arithmetic
// instead of overflowing.
inline std::int32_t times_100(std::int32_t value)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) * 100u);
}

void ReadHeaderSection(TNoteData& document, BinaryReader& reader);
void ReadSettingsSection(TNoteData& document, BinaryReader& reader);
void ReadTrackSection(TNoteData& document, BinaryReader& reader, ChordCheck chords = ChordCheck::Check);
void ReadTrackRecord(TNoteData const& document, BinaryReader& reader, TNoteTrack& track);
// Reads the list item that follows tag; returns false when tag is not a list tag.
bool ReadAnnotationList(std::uint16_t tag, FormatVersion const& version, BinaryReader& reader, TNoteTrack& track);
void ReadPageSection(TNoteData& document, BinaryReader& reader, SectionReadContext const& context);
// Bounds the values of a page layout that size pages, fonts and loops, as reading does; a value
// inside its bound is kept exactly.
void BoundPageLayout(TPG_pageOBJ_List& pages);
// All four sections in order.
void ReadAllSections(TNoteData& document, BinaryReader& reader, SectionReadContext const& context);

void WriteHeaderSection(TNoteData const& document, BinaryWriter& writer, SectionWriteContext const& context);
void WriteSettingsSection(TNoteData const& document, BinaryWriter& writer);
void WriteTrackSection(TNoteData const& document, BinaryWriter& writer, SectionWriteContext const& context);
void WriteTrackRecord(TNoteTrack const& track, BinaryWriter& writer, SectionWriteContext const& context);
void WriteAnnotationLists(TNoteTrack const& track, BinaryWriter& writer, SectionWriteContext const& context);
void WritePageSection(TNoteData const& document, BinaryWriter& writer, SectionWriteContext const& context);

// The opening fix-up: every track starts with a single barline at least 20 units wide.
void EnsureOpeningBarline(TNoteTrack& track);

// String lists of the page section are stored as one text, entries separated by line breaks.
std::vector<std::string> SplitStringList(std::string const& text);
std::string JoinStringList(std::vector<std::string> const& entries);

} // namespace nv
