#include "viewer_server.h"

#include "commands.h"
#include "document/errors.h"

#include <filesystem>

namespace nv::cli {

std::string DefaultViewerBundle()
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path const self = fs::read_symlink("/proc/self/exe", error);
    if (!error) {
        fs::path const beside = self.parent_path().parent_path() / "build-web" / "dist";
        if (fs::exists(beside / "nv-viewer.js", error))
            return beside.string();
        // nvsetup writes the bundle into the folder of the program it installs.
        fs::path const installed = self.parent_path() / "web";
        if (fs::exists(installed / "nv-viewer.js", error))
            return installed.string();
    }
    return "/usr/share/nv/web";
}

void MountViewer(httplib::Server& server, std::string const& bundle, std::string const& scores)
{
    namespace fs = std::filesystem;
    if (!fs::exists(fs::path(bundle) / "nv-viewer.js"))
        throw UsageError("no viewer bundle in " + bundle + " (make web builds it)");
    if (!fs::is_directory(scores))
        throw UsageError("no folder " + scores);
    for (auto const& [extension, type] : std::initializer_list<std::pair<char const*, char const*>> {
             { "wasm", "application/wasm" }, { "js", "text/javascript" }, { "mjs", "text/javascript" },
             { "ttf", "font/ttf" }, { "otf", "font/otf" }, { "woff2", "font/woff2" }, { "sf2", "audio/x-soundfont" },
             { "sf3", "audio/x-soundfont" }, { "nvd", "application/x-nvd" }, { "html", "text/html; charset=utf-8" } })
        server.set_file_extension_and_mimetype_mapping(extension, type);
    // Mount points serve only files under their folder; a path that climbs out is refused.
    if (!server.set_mount_point("/scores", scores) || !server.set_mount_point("/", bundle))
        throw NvError("cannot serve " + bundle);
}

int BindViewer(httplib::Server& server, int port)
{
    int bound = -1;
    if (port == 0)
        bound = server.bind_to_any_port("127.0.0.1");
    else if (server.bind_to_port("127.0.0.1", port))
        bound = port;
    if (bound <= 0)
        throw NvError("cannot listen on 127.0.0.1:" + std::to_string(port));
    return bound;
}

} // namespace nv::cli
