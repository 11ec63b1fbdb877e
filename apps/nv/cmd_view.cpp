// nv view: a score in the viewer, in the reader's browser. A local file is served with the viewer
// bundle on 127.0.0.1 and an address is handed to the element as it is; the page that embeds the
// element for it opens with xdg-open, and its address is printed for when no browser opens. Only
// that one file is served, never the rest of its folder; the server ends once its pages are closed.

#include "commands.h"
#include "hosts/native/native_control_host.h"
#include "viewer_server.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>
#include <thread>

namespace nv::cli {

namespace {

struct ViewOptions {
    std::string score;
    std::string bundle;
    int port { 0 };
    bool browser { true };
    int seconds { 0 };
};

std::string HtmlAttribute(std::string const& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Percent-encodes a file name for a path segment.
std::string PathSegment(std::string const& name)
{
    static char const hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : name) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// A file address as a desktop hands it over for a score double-clicked (file:///path or
// file://localhost/path, percent-encoded) becomes its path; anything else stays as it is.
std::string LocalPathOfFileAddress(std::string const& address)
{
    std::string path;
    if (address.rfind("file:///", 0) == 0)
        path = address.substr(7);
    else if (address.rfind("file://localhost/", 0) == 0)
        path = address.substr(16);
    else
        return address;
    std::string decoded;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] == '%' && i + 2 < path.size() && std::isxdigit(static_cast<unsigned char>(path[i + 1]))
            && std::isxdigit(static_cast<unsigned char>(path[i + 2]))) {
            decoded += static_cast<char>(std::stoi(path.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            decoded += path[i];
        }
    }
    return decoded;
}

// How long nv view waits for its page to come, and how long after the last page went away (a
// reload or a second tab may still come) before it ends by itself.
constexpr auto FirstPageWait = std::chrono::seconds(120);
constexpr auto LastPageLinger = std::chrono::seconds(30);

// The page's part of telling the server it is open: the event stream it holds until it goes away.
constexpr char const* AliveScript = "new EventSource(\"nv-alive\");\n";

void RunView(ViewOptions const& options)
{
    namespace fs = std::filesystem;
    bool const remote = options.score.rfind("http://", 0) == 0 || options.score.rfind("https://", 0) == 0;
    std::string p1 = options.score;
    std::string file;
    if (!remote) {
        fs::path const path = fs::absolute(LocalPathOfFileAddress(options.score));
        if (!fs::is_regular_file(path))
            throw UsageError("no file " + options.score);
        file = path.string();
        p1 = "scores/" + PathSegment(path.filename().string());
    }
    OpenPages pages;
    ViewerServer server({ options.bundle.empty() ? DefaultViewerBundle() : options.bundle, {}, file });
    std::string const page = "<!doctype html>\n<html lang=\"ko\">\n<head>\n<meta charset=\"utf-8\">\n<title>"
        + HtmlAttribute(fs::path(LocalPathOfFileAddress(options.score)).filename().string())
        + " - NV</title>\n<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
          "<script type=\"module\" src=\"nv-viewer.js\"></script>\n"
          "<script src=\"nv-alive.js\"></script>\n"
          "<style>body { margin: 8px; } nv-viewer { height: calc(100vh - 16px); }</style>\n</head>\n<body>\n"
          "<nv-viewer fit=\"width\" p1=\""
        + HtmlAttribute(p1) + "\"></nv-viewer>\n</body>\n</html>\n";
    server.AddPage("/view.html", page, "text/html; charset=utf-8");
    server.AddPage("/nv-alive.js", AliveScript, "text/javascript; charset=utf-8");
    server.CountPages(pages);
    int const port = server.Bind(options.port);
    std::string const address = "http://127.0.0.1:" + std::to_string(port) + "/view.html";
    std::cout << "Viewing " << options.score << " at " << address << std::endl;
    if (options.browser && !native::SpawnDetached({ "xdg-open", address }))
        std::cout << "No browser could be opened: open the address above." << std::endl;
    // --seconds, for scripts, replaces the ending by the pages.
    auto const started = std::chrono::steady_clock::now();
    std::atomic<bool> ended { false };
    std::thread watcher([&] {
        while (!ended) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            auto const now = std::chrono::steady_clock::now();
            if (options.seconds > 0 ? now - started >= std::chrono::seconds(options.seconds)
                                    : pages.ShouldEnd(now, FirstPageWait, LastPageLinger)) {
                server.Stop();
                break;
            }
        }
    });
    server.Run();
    ended = true;
    watcher.join();
}

} // namespace

Command AddViewCommand(CLI::App& app)
{
    auto options = std::make_shared<ViewOptions>();
    auto* sub = app.add_subcommand("view", "Show a score file or address in the viewer, in the browser");
    sub->add_option("SCORE", options->score, "A score file, a file:// address or an http(s) address")->required();
    sub->add_option("--port", options->port, "The port; 0 takes a free one")
        ->check(CLI::Range(0, 65535))
        ->capture_default_str();
    sub->add_option("--bundle", options->bundle, "The folder of the viewer bundle (default: that of make web)");
    sub->add_flag("!--no-browser", options->browser, "Only print the address");
    sub->add_option("--seconds", options->seconds, "Stop serving after this many seconds (0: when the page is closed)");
    return { sub, [options] { RunView(*options); } };
}

} // namespace nv::cli
