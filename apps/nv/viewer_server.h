#pragma once

// The web server of nv serve and nv view: the viewer bundle at /, scores under /scores/, on
// 127.0.0.1 only. Any local program and, through DNS rebinding, any web page can reach it, so
// every request is checked before it is routed: its Host, its method, no body, the size of its
// head, its ranges and the bytes of its path; files go out streamed from an allow-list of types.

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace nv::cli {

// The bundle of this program's build or installation (platform/native/data_files.h); the packaged
// one in /usr/share/nv/web when there is none, which names the folder in the error.
std::string DefaultViewerBundle();

// What a viewer server serves: the bundle, and either a folder of scores (every .nvd file below
// it) or one score file, or no score at all.
struct ViewerSite {
    std::string bundle;
    std::string scores_folder;
    std::string score_file;
};

// The limits of a request; the defaults are those of nv serve and nv view.
struct RequestLimits {
    std::size_t head_bytes { 16 * 1024 };
    std::size_t header_lines { 100 };
    std::size_t ranges { 8 };
    std::chrono::milliseconds head_time { std::chrono::seconds(10) };
    std::chrono::milliseconds read_write_time { std::chrono::seconds(5) };
    std::size_t threads { 32 };
};

// The pages that show a viewer of this server and are still open, told by the event stream each
// of them holds (/nv-alive); the server of nv view ends once none is left.
class OpenPages {
public:
    using Clock = std::chrono::steady_clock;
    explicit OpenPages(Clock::time_point start = Clock::now());
    void Opened();
    void Closed(Clock::time_point at = Clock::now());
    // Whether a server that has waited for pages should end at now: none was ever opened within
    // first_wait of the start, or the last one went away more than linger ago.
    bool ShouldEnd(Clock::time_point now, Clock::duration first_wait, Clock::duration linger) const;
    int Count() const;

private:
    mutable std::mutex m_mutex;
    Clock::time_point m_start;
    std::optional<Clock::time_point> m_last_closed;
    int m_open { 0 };
    bool m_ever_opened { false };
};

class ViewerServer {
public:
    // Raises UsageError when the bundle, the folder or the file is missing.
    explicit ViewerServer(ViewerSite const& site, RequestLimits const& limits = {});
    ~ViewerServer();
    ViewerServer(ViewerServer const&) = delete;
    ViewerServer& operator=(ViewerServer const&) = delete;

    // Binds to 127.0.0.1 on port (0 takes a free one, 1–65535 that one) and answers the port;
    // raises when it cannot.
    int Bind(int port);
    // A page or script this server makes, answered with the page's security policy; before Bind.
    void AddPage(std::string const& path, std::string const& html, std::string const& content_type);
    // Serves /nv-alive, the event stream an open page holds, counted in pages; before Bind.
    void CountPages(OpenPages& pages);
    // Answers requests until Stop.
    void Run();
    void Stop();

private:
    class Http;
    std::unique_ptr<Http> m_http;
    std::function<void()> m_mount_files;
    std::atomic<bool> m_stopping { false };
};

// The content security policy of the pages nv view makes: only this server's scripts, the
// WebAssembly engine and scores from anywhere the element may fetch.
extern char const* const PagePolicy;

} // namespace nv::cli
