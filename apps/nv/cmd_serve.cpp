// nv serve: the viewer bundle, a demo page and a folder of scores on 127.0.0.1, so that the
// viewer can be tried in a browser without a web server of one's own.
//
//   /            the bundle of make web (nv-viewer.js, nv-core.js and .wasm, fonts, index.html)
//   /scores/...  the files of the score folder

#include "commands.h"
#include "document/errors.h"

#include <httplib.h>

#include <filesystem>
#include <iostream>
#include <memory>

namespace nv::cli {

namespace {

struct ServeOptions {
    std::string scores { "." };
    std::string bundle;
    int port { 8080 };
};

// The bundle next to this program's build: build/nv serves build-web/dist; an installed nv serves
// /usr/share/nv/web.
std::string DefaultBundle()
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path const self = fs::read_symlink("/proc/self/exe", error);
    if (!error) {
        fs::path const beside = self.parent_path().parent_path() / "build-web" / "dist";
        if (fs::exists(beside / "nv-viewer.js", error))
            return beside.string();
    }
    return "/usr/share/nv/web";
}

void RunServe(ServeOptions const& options)
{
    namespace fs = std::filesystem;
    std::string const bundle = options.bundle.empty() ? DefaultBundle() : options.bundle;
    if (!fs::exists(fs::path(bundle) / "nv-viewer.js"))
        throw UsageError("no viewer bundle in " + bundle + " (make web builds it)");
    if (!fs::is_directory(options.scores))
        throw UsageError("no folder " + options.scores);

    httplib::Server server;
    for (auto const& [extension, type] : std::initializer_list<std::pair<char const*, char const*>> {
             { "wasm", "application/wasm" }, { "js", "text/javascript" }, { "mjs", "text/javascript" },
             { "ttf", "font/ttf" }, { "otf", "font/otf" }, { "woff2", "font/woff2" }, { "sf2", "audio/x-soundfont" },
             { "sf3", "audio/x-soundfont" }, { "nvd", "application/x-nvd" }, { "html", "text/html; charset=utf-8" } })
        server.set_file_extension_and_mimetype_mapping(extension, type);
    // Mount points serve only files under their folder; a path that climbs out is refused.
    if (!server.set_mount_point("/scores", options.scores) || !server.set_mount_point("/", bundle))
        throw NvError("cannot serve " + bundle);
    int port = options.port;
    if (port == 0) {
        port = server.bind_to_any_port("127.0.0.1");
    } else if (!server.bind_to_port("127.0.0.1", port)) {
        port = -1;
    }
    if (port <= 0)
        throw NvError("cannot listen on 127.0.0.1:" + std::to_string(options.port));
    std::cout << "Serving the viewer at http://127.0.0.1:" << port << "/ (scores from " << options.scores << ")"
              << std::endl;
    server.listen_after_bind();
}

} // namespace

Command AddServeCommand(CLI::App& app)
{
    auto options = std::make_shared<ServeOptions>();
    auto* sub = app.add_subcommand("serve", "Serve the viewer, a demo page and a folder of scores on 127.0.0.1");
    sub->add_option("DIR", options->scores, "The folder of scores, served under /scores/")->capture_default_str();
    sub->add_option("--port", options->port, "The port; 0 takes a free one")->capture_default_str();
    sub->add_option("--bundle", options->bundle, "The folder of the viewer bundle (default: that of make web)");
    return { sub, [options] { RunServe(*options); } };
}

} // namespace nv::cli
