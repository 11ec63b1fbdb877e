#pragma once

// The installer's window (GTK 4): the title, the link to the maker's site, the status line that
// blinks while the installation runs, and the buttons "설 치" and "취 소" (later "닫 기").

#include "installer/installation.h"

#include <string>

namespace nv::setup {

struct SetupWindowOptions {
    // For tests and demonstrations: press "설 치" as soon as the window shows, and when the
    // installation has ended write a PNG of the window to this path and close it.
    std::string screenshot;
};

// Shows the window until it is closed; answers 0 unless an installation failed.
int RunSetupWindow(installer::Installation& installation, SetupWindowOptions const& options);

} // namespace nv::setup
