#pragma once

// The web server of nv serve and nv view: the viewer bundle at /, a folder of scores under
// /scores/, on 127.0.0.1 only.

#include <httplib.h>

#include <string>

namespace nv::cli {

// The bundle next to this program's build (build/nv serves build-web/dist), else the one nvsetup
// wrote beside the program (lib/web), else the packaged one in /usr/share/nv/web.
std::string DefaultViewerBundle();

// Mounts the bundle and the score folder with the types browsers need; raises UsageError when
// either is missing.
void MountViewer(httplib::Server& server, std::string const& bundle, std::string const& scores);

// Binds to 127.0.0.1 on port (0 takes a free one) and answers the port; raises when it cannot.
int BindViewer(httplib::Server& server, int port);

} // namespace nv::cli
