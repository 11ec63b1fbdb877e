#pragma once

// MusicXML export: a score as a MusicXML 4.0 partwise document, the exchange format that notation
// programs read. One part per track; measures follow the barlines; durations count 960 divisions
// to the quarter, the score's own ticks. The document must be analysed (start times, sounding keys
// and lyric syllables, layout/analysis.h) and, for the page size, margins and breaks, paginated.

#include "document/note_data.h"
#include "platform/interfaces/platform.h"

#include <string>

namespace nv::musicxml {

// The MusicXML text of an analysed document. The document's texts are CP949 bytes; codec turns
// them into the UTF-8 that the export writes (bytes it cannot convert become "?").
std::string ExportMusicXml(TNoteData const& document, platform::TextCodec const& codec);

// The container file of a compressed MusicXML (.mxl) archive, naming root_file as the score.
std::string MxlContainerXml(std::string const& root_file);

} // namespace nv::musicxml
