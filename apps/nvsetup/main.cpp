// nvsetup: installs the viewer nv, its browser bundle and the music font it carries inside itself,
// registers the viewer for score files with the desktop and installs the font for fontconfig.
//
//   nvsetup                 the installer's window
//   nvsetup --quiet         the same installation without a window, printing its stages
//   --system                installs into /usr/local/share for every user instead of the user's
//                           data folder
//   --no-pause              leaves out the pauses between the stages (with --quiet)
//   --screenshot FILE       presses "설 치" at once and writes a PNG of the finished window
//
// Exit status: 0 after a complete installation (or a window closed without one), 1 when a stage
// failed, 2 for a command line that does not parse.

#include "embedded_payload.h"
#include "installer/installation.h"
#include "quiet_setup.h"
#include "setup_window.h"

#include <iostream>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

constexpr char const* Usage = "usage: nvsetup [--quiet] [--system] [--no-pause] [--screenshot FILE]\n";

} // namespace

int main(int argc, char** argv)
{
    using namespace nv;
    bool quiet = false;
    bool system = false;
    bool pauses = true;
    setup::SetupWindowOptions window;
    std::vector<std::string> const args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--quiet") {
            quiet = true;
        } else if (args[i] == "--system") {
            system = true;
        } else if (args[i] == "--no-pause") {
            pauses = false;
        } else if (args[i] == "--screenshot" && i + 1 < args.size()) {
            window.screenshot = args[++i];
        } else if (args[i] == "--help" || args[i] == "-h") {
            std::cout << Usage;
            return 0;
        } else {
            std::cerr << Usage;
            return 2;
        }
    }
    // Everything a system installation leaves, the databases that update-mime-database and
    // fc-cache write included, must be readable by every user whatever umask root has.
    if (system)
        umask(022);
    try {
        installer::InstallFolders folders
            = installer::FoldersFor(system ? installer::InstallScope::System : installer::InstallScope::User);
        installer::SpawnProcessRunner runner;
        installer::FontconfigCatalog fonts;
        installer::Installation installation(folders, installer::ReadPayload(EmbeddedPayload()), runner, fonts);
        if (quiet)
            return setup::RunQuietSetup(installation, pauses, std::cout, std::cerr);
        return setup::RunSetupWindow(installation, window);
    } catch (std::exception const& error) {
        std::cerr << "nvsetup: " << error.what() << "\n";
        return 1;
    }
}
