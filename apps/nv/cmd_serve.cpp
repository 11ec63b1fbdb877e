// nv serve: the viewer bundle, a demo page and a folder of scores on 127.0.0.1, so that the
// viewer can be tried in a browser without a web server of one's own.
//
//   /            the bundle of make web (nv-viewer.js, nv-core.js and .wasm, fonts, index.html)
//   /scores/...  the .nvd files of the score folder and its subfolders (no dotfiles, no links out)

#include "commands.h"

#include "viewer_server.h"

#include <iostream>
#include <memory>

namespace nv::cli {

namespace {

struct ServeOptions {
    std::string scores { "." };
    std::string bundle;
    int port { 8080 };
};

void RunServe(ServeOptions const& options)
{
    std::string const bundle = options.bundle.empty() ? DefaultViewerBundle() : options.bundle;
    ViewerServer server({ bundle, options.scores, {} });
    int const port = server.Bind(options.port);
    std::cout << "Serving the viewer at http://127.0.0.1:" << port << "/ (scores from " << options.scores << ")"
              << std::endl;
    server.Run();
}

} // namespace

Command AddServeCommand(CLI::App& app)
{
    auto options = std::make_shared<ServeOptions>();
    auto* sub = app.add_subcommand("serve", "Serve the viewer, a demo page and a folder of scores on 127.0.0.1");
    sub->add_option("DIR", options->scores, "The folder of scores, served under /scores/")->capture_default_str();
    sub->add_option("--port", options->port, "The port; 0 takes a free one")
        ->check(CLI::Range(0, 65535))
        ->capture_default_str();
    sub->add_option("--bundle", options->bundle, "The folder of the viewer bundle (default: that of make web)");
    return { sub, [options] { RunServe(*options); } };
}

} // namespace nv::cli
