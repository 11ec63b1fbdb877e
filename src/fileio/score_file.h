#pragma once

// Opening score files and writing them. Reading undoes three layers (scrambling, the Huffman
// container and the section stream); the writer produces exactly those layers, in the current
// layout or in the layout of an older format version.

#include "document/bytes.h"
#include "document/note_data.h"

#include <string>

namespace nv {

// Copies a whole file into a memory stream; raises EError when the file does not exist.
bool ReadFileToStream(std::string const& file_name, Bytes& stream);
// Opens a legacy container (".ZMU", ".RMU", ".NVO") and returns its expanded body.
Bytes OpenLegacyContainer(std::string const& file_name);

// The extension of a file name, from its last "." to the end, in upper case; empty when the last
// path segment has no ".".
std::string UpperExtension(std::string const& file_name);

// The section stream in the layouts of version (the header's version slot says version).
void WriteSectionsAs(TNoteData const& document, Bytes& stream, std::string const& version);
// A complete score file: sections, Huffman container and scrambling.
Bytes EncodeScoreFile(TNoteData const& document, std::string const& version = TNoteData::CurrentFormatVersion());
void SaveScoreFile(TNoteData const& document, std::string const& file_name,
    std::string const& version = TNoteData::CurrentFormatVersion());

} // namespace nv
