#pragma once

// The compressed MusicXML file (.mxl): a ZIP archive that holds the score and, in
// META-INF/container.xml, the name of the score's file. The entries are deflated with zlib.

#include <string>

namespace nv::cli {

// The bytes of an .mxl archive holding score_xml as the file score_name.
std::string MxlArchive(std::string const& score_name, std::string const& score_xml);

} // namespace nv::cli
