#pragma once

// nvsetup --quiet: the installation without a window, one line per stage on standard output and
// the message of a failed stage on standard error.

#include "installer/installation.h"

#include <iosfwd>

namespace nv::setup {

// Answers the exit status: 0 after a complete installation, 1 after a failed stage.
int RunQuietSetup(installer::Installation& installation, bool pauses, std::ostream& out, std::ostream& err);

} // namespace nv::setup
