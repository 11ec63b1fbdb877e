#pragma once

// Where the program finds the files it needs besides itself: the font configuration that gives
// the free fonts the face names scores ask for, the music font, and the viewer bundle that nv serve
// and nv view serve.
//
// The program built in the build tree uses the files of its build tree. An installed program
// (the Debian package's /usr/bin/nv, or the nv that nvsetup writes into Velmorasoft/lib) is built
// from the same sources with NV_INSTALLED_LAYOUT and looks only beside itself, in the folders its
// installation writes, so it never depends on, or names, the tree it was built in.

#include <string>

namespace nv::platform {

// The fontconfig file of the native canvases, or "" to use the system's configuration.
std::string FontsConfigFile();

// The music font file to add to the fonts, or "" when the fonts hold it already.
std::string MusicFontFile();

// The viewer bundle of make web, or "" when this installation has none.
std::string ViewerBundleFolder();

} // namespace nv::platform
