// nv serve: the viewer bundle, a demo page and a folder of scores on 127.0.0.1, so that the
// viewer can be tried in a browser without a web server of one's own.
//
//   /            the bundle of make web (nv-viewer.js, nv-core.js and .wasm, fonts, index.html)
//   /scores/...  the files of the score folder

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
    httplib::Server server;
    std::string const bundle = options.bundle.empty() ? DefaultViewerBundle() : options.bundle;
    MountViewer(server, bundle, options.scores);
    int const port = BindViewer(server, options.port);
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
