#pragma once

// Registering the viewer with the desktop: a desktop entry that runs `nv view` on a score, the
// score type application/x-nvd (by the .nvd glob and by the file's first bytes) in the
// shared-mime-info database, and the viewer made the default program for that type in
// mimeapps.list. Everything registration writes is listed in a manifest, so that unregistration
// removes exactly that and nothing else.

#include "installer/install_folders.h"
#include "installer/install_services.h"

#include <string>

namespace nv::installer {

// The texts registration writes: the desktop entry for the installed program and the MIME package.
std::string DesktopEntryText(std::filesystem::path const& program);
std::string MimePackageText();

// Writes the desktop entry and the MIME package, adds the default to mimeapps.list, runs
// update-mime-database and update-desktop-database, and writes the manifest.
void RegisterViewer(InstallFolders const& folders, ProcessRunner& runner);

// Undoes what the manifest lists: removes the files, takes the default out of mimeapps.list if it
// is still ours, refreshes the databases and removes the folders registration created once they
// hold nothing but what the databases generated. Without a manifest there is nothing to undo.
void UnregisterViewer(InstallFolders const& folders, ProcessRunner& runner);

} // namespace nv::installer
