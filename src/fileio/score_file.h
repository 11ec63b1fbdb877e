#pragma once

// Opening score files and writing them. Reading undoes three layers (scrambling, the Huffman
// container and the section stream); the writer produces exactly those layers, in the current
// layout or in the layout of an older format version.

#include "document/bytes.h"
#include "document/note_data.h"
#include "platform/interfaces/platform.h"

#include <span>
#include <string>

namespace nv {

// Loading, copying and writing documents. Reading a score decodes the pictures of its pages with
// the decoder the caller hands over: the document has no platform of its own. A copy shares the
// source's decoded pictures and needs no decoder.
bool LoadFromFile(TNoteData& document, std::string const& file_name, platform::ImageDecoder const& pictures);
bool LoadFromStream(
    TNoteData& document, Bytes& stream, std::string const& file_name, platform::ImageDecoder const& pictures);
void ReadSections(TNoteData& document, std::span<std::uint8_t const> stream, platform::ImageDecoder const& pictures);
void WriteSections(TNoteData const& document, Bytes& stream);
void CopyFrom(TNoteData& document, TNoteData const& source);
// The document's Active property: setting it true loads its FileName again (decoding its pictures
// with the decoder given); false does nothing, since the property always reads false.
void SetActive(TNoteData& document, bool value, platform::ImageDecoder const& pictures);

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
