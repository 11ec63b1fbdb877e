#pragma once

// The process's table of fonts, as the control sees it: whether a face can be had by its name,
// and adding a font file that only this process uses (the control ships the music font beside
// itself and adds it when the system does not have it).

#include <string>

namespace nv::platform {

// Whether a font answers to the face name (CP949 bytes), either under its own family name or
// under a Windows face name that the font configuration maps to it.
bool IsFontInstalled(std::string const& face);
// Adds the fonts of a file to this process's font table; false when the file holds no font.
bool AddFontFile(std::string const& path);

} // namespace nv::platform
