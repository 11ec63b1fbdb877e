#include "viewer_server.h"

#include "commands.h"
#include "document/errors.h"
#include "platform/native/data_files.h"
#include "served_files.h"

#include <algorithm>
#include <cctype>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace nv::cli {

namespace fs = std::filesystem;

// AddPage sends this with the pages held in memory. The pieces are joined into one string, so each
// piece but the last needs its trailing space after the semicolon.
char const* const PagePolicy = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval' blob:; "
                               "style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; "
                               "font-src 'self' data: blob:; connect-src 'self' http: https:; "
                               "media-src 'self' blob:; worker-src 'self' blob:; object-src 'none'; "
                               "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

namespace {

using Clock = std::chrono::steady_clock;

// How often an open page's event stream is looked at, and how often it is sent a comment so that
// a page that went away without closing is noticed.
constexpr auto AliveCheck = std::chrono::milliseconds(250);
// With a check each 250 ms, about 40 checks pass between two pings, while a stop is noticed at the
// next check.
constexpr auto AlivePing = std::chrono::seconds(10);

// A deadline that has passed gives 0, since poll would take a negative time as waiting without
// end. A single wait is capped at one minute.
int MillisecondsLeft(Clock::time_point deadline)
{
    auto const left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

bool Wait(int socket, short events, int milliseconds)
{
    pollfd watched { socket, events, 0 };
    int const ready = ::poll(&watched, 1, milliseconds);
    // A hang-up or an error counts as ready, so that the read or write that follows reports it at
    // once. A timeout and a failed poll both give false.
    return ready > 0 && (watched.revents & (events | POLLHUP | POLLERR)) != 0;
}

// Whether the other end has closed its side (a read would answer end of stream).
bool PeerClosed(int socket)
{
    if (!Wait(socket, POLLIN, 0))
        return false;
    char probe = 0;
    // MSG_PEEK leaves the byte in place for the real read. Only 0 means end of stream; an error
    // returns -1 and does not count as closed.
    return ::recv(socket, &probe, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

std::string AddressOf(sockaddr_storage const& address, int& port)
{
    // For a family other than AF_INET the text stays empty and the port keeps the caller's value.
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        auto const& v4 = reinterpret_cast<sockaddr_in const&>(address);
        ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        port = ntohs(v4.sin_port);
    }
    return text;
}

// A request's connection for cpp-httplib, with the head that was read before it (the checks of
// its size need it whole) given out first. Reads and writes wait at most the limit's time.
class CheckedStream final : public httplib::Stream {
public:
    // Takes over the head but not the socket: process_and_close_socket closes that after this
    // object is gone.
    CheckedStream(int socket, std::string head, std::chrono::milliseconds timeout)
        : m_socket(socket)
        , m_head(std::move(head))
        , m_timeout(static_cast<int>(timeout.count()))
    {
    }
    // Bytes left from the head make the stream readable without asking the socket, which may have
    // nothing more to send.
    bool is_readable() const override { return m_used < m_head.size() || Wait(m_socket, POLLIN, m_timeout); }
    // A closed peer is no longer writable, so that an event stream ends when its page went away.
    bool is_writable() const override { return !PeerClosed(m_socket) && Wait(m_socket, POLLOUT, m_timeout); }
    ssize_t read(char* data, std::size_t size) override
    {
        // One call gives either head bytes or socket bytes, never both: with 10 bytes of head and
        // reads of 4, the calls return 4, 4 and 2, and the next one goes to the socket.
        if (m_used < m_head.size()) {
            std::size_t const given = std::min(size, m_head.size() - m_used);
            std::copy_n(m_head.data() + m_used, given, data);
            m_used += given;
            return static_cast<ssize_t>(given);
        }
        if (!Wait(m_socket, POLLIN, m_timeout))
            return -1;
        return ::recv(m_socket, data, size, 0);
    }
    ssize_t write(char const* data, std::size_t size) override
    {
        if (!Wait(m_socket, POLLOUT, m_timeout))
            return -1;
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise
        // SIGPIPE could end the whole process. The result may be less than size.
        return ::send(m_socket, data, size, MSG_NOSIGNAL);
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override
    {
        sockaddr_storage address {};
        socklen_t length = sizeof address;
        if (::getpeername(m_socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            ip = AddressOf(address, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override
    {
        sockaddr_storage address {};
        socklen_t length = sizeof address;
        if (::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            ip = AddressOf(address, port);
    }
    socket_t socket() const override { return m_socket; }

private:
    int m_socket;
    std::string m_head;
    // How much of m_head has been given out; it never exceeds the head's size.
    std::size_t m_used { 0 };
    int m_timeout;
};

// Whole goes on to the library, TooLarge is answered with 431, and Incomplete (too slow, closed or
// failed) is closed without an answer.
enum class HeadRead { Whole, TooLarge, Incomplete };

// Reads a request's head (request line and header lines) up to its blank line, within the
// limits: a client that sends it too slowly, or too much of it, is not waited for nor stored.
HeadRead ReadHead(int socket, RequestLimits const& limits, std::string& head)
{
    // Fixed once for the whole head, so a client that sends a byte now and then gains no extra
    // time.
    auto const deadline = Clock::now() + limits.head_time;
    char block[4096];
    while (true) {
        // Accepts a blank line with or without carriage returns. npos is the largest value, so min
        // picks whichever form was found, or the earlier of the two.
        std::size_t const end = std::min(head.find("\r\n\r\n"), head.find("\n\n"));
        std::size_t const lines = static_cast<std::size_t>(std::count(head.begin(), head.end(), '\n'));
        if (lines > limits.header_lines + 1)
            return HeadRead::TooLarge;
        if (end != std::string::npos)
            return end < limits.head_bytes ? HeadRead::Whole : HeadRead::TooLarge;
        if (head.size() >= limits.head_bytes)
            return HeadRead::TooLarge;
        if (!Wait(socket, POLLIN, MillisecondsLeft(deadline)))
            return HeadRead::Incomplete;
        // Asks for no more than the room left, so the stored head cannot outgrow the limit: with a
        // limit of 5000 and 4096 bytes held, at most 904 are read. The check above guarantees that
        // the room is not 0.
        ssize_t const got = ::recv(socket, block, std::min(sizeof block, limits.head_bytes - head.size()), 0);
        if (got <= 0)
            return HeadRead::Incomplete;
        head.append(block, static_cast<std::size_t>(got));
    }
}

bool HasControlByte(std::string const& text)
{
    // The cast keeps bytes from 0x80 up, as in UTF-8 names, from being taken for control bytes.
    return std::any_of(
        text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

std::string Lowercase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The text also keeps the error handler from replacing the body, as that fills in empty ones only.
void Refuse(httplib::Response& response, int status, std::string const& why)
{
    response.status = status;
    response.set_content(why + "\n", "text/plain; charset=utf-8");
}

} // namespace

OpenPages::OpenPages(Clock::time_point start)
    : m_start(start)
{
}

// Count and flag change under one lock, so ShouldEnd cannot see a page counted but not yet marked
// as ever opened.
void OpenPages::Opened()
{
    std::lock_guard lock(m_mutex);
    ++m_open;
    m_ever_opened = true;
}

void OpenPages::Closed(Clock::time_point at)
{
    std::lock_guard lock(m_mutex);
    // The count stops at 0, so a surplus Closed cannot hide a page that is opened later.
    m_open = std::max(0, m_open - 1);
    m_last_closed = at;
}

// An open page rules out ending. Before the first page only first_wait counts, from the start;
// afterwards only linger, from the latest close. With a linger of 5 s and the last page closed at
// second 20, the answer is false at 24 and true at 25.
bool OpenPages::ShouldEnd(Clock::time_point now, Clock::duration first_wait, Clock::duration linger) const
{
    std::lock_guard lock(m_mutex);
    if (m_open > 0)
        return false;
    if (!m_ever_opened)
        return now - m_start >= first_wait;
    return m_last_closed && now - *m_last_closed >= linger;
}

int OpenPages::Count() const
{
    std::lock_guard lock(m_mutex);
    return m_open;
}

// cpp-httplib's server with our own reading of each connection's head: the library reads header
// lines without a count or a total size and a request line of any length, so the head is read
// here within the limits first. Each connection carries one request.
class ViewerServer::Http final : public httplib::Server {
public:
    explicit Http(RequestLimits const& limits)
        : m_limits(limits)
    {
        // The thread count is copied into the lambda because the library calls it later, when it
        // starts listening, and then owns the pool it gets.
        new_task_queue = [threads = limits.threads] { return new httplib::ThreadPool(threads); };
    }
    RequestLimits m_limits;
    // Stays 0 until Bind sets it; the Host check reads it on each request.
    int m_port { 0 };

private:
    bool process_and_close_socket(socket_t socket) override
    {
        std::string head;
        HeadRead const read = ReadHead(socket, m_limits, head);
        if (read == HeadRead::Whole) {
            CheckedStream stream(socket, std::move(head), m_limits.read_write_time);
            bool closed = false;
            // The true asks the library to close the connection after this answer, which holds it
            // to one request.
            process_request(stream, true, closed, nullptr);
        } else if (read == HeadRead::TooLarge) {
            static constexpr char TooLarge[] = "HTTP/1.1 431 Request Header Fields Too Large\r\n"
                                               "Content-Length: 0\r\nConnection: close\r\n\r\n";
            // The size is reduced by one to leave out the literal's terminating zero.
            if (Wait(socket, POLLOUT, static_cast<int>(m_limits.read_write_time.count())))
                static_cast<void>(::send(socket, TooLarge, sizeof TooLarge - 1, MSG_NOSIGNAL));
        }
        // The unread rest of a refused request must not reset the connection before the answer
        // is read: end our side, then drop what still comes for a moment.
        ::shutdown(socket, SHUT_WR);
        char drain[4096];
        auto const until = Clock::now() + std::chrono::milliseconds(200);
        // The 200 ms are a limit for the whole loop, not for each read, so a client that goes on
        // sending cannot hold the thread. The loop ends sooner when the other end closes.
        while (Wait(socket, POLLIN, MillisecondsLeft(until)) && ::recv(socket, drain, sizeof drain, 0) > 0) { }
        ::close(socket);
        return true;
    }
};

// Checks the paths before any handler is set, so a wrong folder or file throws here and not at the
// first request. The paths are made canonical because FileUnder compares resolved files with them.
ViewerServer::ViewerServer(ViewerSite const& site, RequestLimits const& limits)
    : m_http(std::make_unique<Http>(limits))
{
    std::error_code error;
    if (!fs::exists(fs::path(site.bundle) / "nv-viewer.js", error))
        throw UsageError("no viewer bundle in " + site.bundle + " (make web builds it)");
    fs::path const bundle = fs::canonical(site.bundle);
    std::optional<fs::path> scores_folder;
    if (!site.scores_folder.empty()) {
        if (!fs::is_directory(site.scores_folder, error))
            throw UsageError("no folder " + site.scores_folder);
        scores_folder = fs::canonical(site.scores_folder);
    }
    std::optional<fs::path> score_file;
    if (!site.score_file.empty()) {
        if (!fs::is_regular_file(site.score_file, error))
            throw UsageError("no file " + site.score_file);
        // A link is resolved here, so the score is served under the name of the link's target.
        score_file = fs::canonical(site.score_file);
    }

    auto& http = *m_http;
    http.set_read_timeout(std::chrono::duration_cast<std::chrono::seconds>(limits.read_write_time).count());
    http.set_write_timeout(std::chrono::duration_cast<std::chrono::seconds>(limits.read_write_time).count());
    http.set_keep_alive_max_count(1);
    http.set_payload_max_length(0);
    // Runs before routing, so these rules hold for pages, scores and bundle files alike. The two
    // headers are set first and thus go out with refusals too.
    http.set_pre_routing_handler([&http](httplib::Request const& request, httplib::Response& response) {
        response.set_header("X-Content-Type-Options", "nosniff");
        response.set_header("Referrer-Policy", "no-referrer");
        if (request.method != "GET" && request.method != "HEAD") {
            response.set_header("Allow", "GET, HEAD");
            Refuse(response, 405, "only GET and HEAD");
            return httplib::Server::HandlerResponse::Handled;
        }
        std::string const length = request.get_header_value("Content-Length");
        // A Content-Length of 0 passes, as it announces no body; a Transfer-Encoding is refused
        // whatever it says.
        if ((!length.empty() && length != "0") || request.has_header("Transfer-Encoding")) {
            Refuse(response, 413, "no request bodies");
            return httplib::Server::HandlerResponse::Handled;
        }
        // Only names of this machine: a page of another site that rebinds its name to 127.0.0.1
        // still sends its own name.
        std::string const host = Lowercase(request.get_header_value("Host"));
        // Read at request time, since the port is not known yet when this handler is made.
        std::string const port = ":" + std::to_string(http.m_port);
        if (host != "127.0.0.1" + port && host != "localhost" + port) {
            Refuse(response, 421, "this server answers only for 127.0.0.1" + port + " and localhost" + port);
            return httplib::Server::HandlerResponse::Handled;
        }
        // The target is the text as it was sent and the path is its decoded form, so an encoded
        // byte such as %0A shows up only in the path.
        if (HasControlByte(request.path) || HasControlByte(request.target)) {
            Refuse(response, 400, "a control byte in the path");
            return httplib::Server::HandlerResponse::Handled;
        }
        std::string const ranges = request.get_header_value("Range");
        // A list of n ranges has n - 1 commas: with a limit of 4, four ranges have 3 and pass,
        // five have 4 and are refused. The limit must be at least 1, as a request without a Range
        // has 0 commas.
        if (static_cast<std::size_t>(std::count(ranges.begin(), ranges.end(), ',')) >= http.m_limits.ranges) {
            response.set_header("Content-Range", "bytes */*");
            Refuse(response, 416, "too many ranges");
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    http.set_error_handler([](httplib::Request const&, httplib::Response& response) {
        // Gives the bare 404 of the file handlers a short body and leaves texts set by Refuse
        // alone.
        if (response.body.empty())
            response.set_content(std::to_string(response.status) + "\n", "text/plain; charset=utf-8");
    });

    // The files come last: cpp-httplib answers with the first handler that matches, and the pages
    // this server makes are added before it binds.
    m_mount_files = [http = m_http.get(), bundle, scores_folder, score_file] {
        // Added before the bundle's route, whose pattern matches every path and would otherwise
        // take the scores as well.
        if (scores_folder || score_file) {
            http->Get("/scores/(.+)",
                [scores_folder, score_file](httplib::Request const& request, httplib::Response& response) {
                    std::string const name = request.matches[1];
                    std::optional<fs::path> file;
                    // A single score takes precedence over a folder and answers to its exact name
                    // only. In a folder the suffix may be in either case, and the size test
                    // demands a character before ".nvd".
                    if (score_file)
                        file = name == score_file->filename().string() ? score_file : std::nullopt;
                    else if (name.size() > 4 && Lowercase(name.substr(name.size() - 4)) == ".nvd")
                        file = FileUnder(*scores_folder, name);
                    if (!file || !AnswerWithFile(request, response, *file, "application/octet-stream"))
                        response.status = 404;
                });
        }
        http->Get("/(.*)", [bundle](httplib::Request const& request, httplib::Response& response) {
            std::string name = request.matches[1];
            // An empty name becomes "index.html" and "docs/" becomes "docs/index.html". "docs"
            // alone has no extension, hence no type, and ends as 404.
            if (name.empty() || name.back() == '/')
                name += "index.html";
            // The type is settled first, so a name with an extension that is not served never
            // reaches the file system.
            std::optional<std::string> const type = ServedContentType(name);
            std::optional<fs::path> const file = type ? FileUnder(bundle, name) : std::nullopt;
            if (!file || !AnswerWithFile(request, response, *file, *type))
                response.status = 404;
        });
    };
}

// Defined here, where Http is a complete type, because the unique_ptr has to delete it.
ViewerServer::~ViewerServer() = default;

int ViewerServer::Bind(int port)
{
    if (port < 0 || port > 65535)
        throw UsageError("--port must be 0 to 65535, not " + std::to_string(port));
    // Mounted once and then cleared, so calling Bind again after a port was taken does not add the
    // routes twice. Pages must be added before the first call, even if it fails.
    if (m_mount_files) {
        m_mount_files();
        m_mount_files = nullptr;
    }
    int bound = -1;
    if (port == 0)
        bound = m_http->bind_to_any_port("127.0.0.1");
    else if (m_http->bind_to_port("127.0.0.1", port))
        bound = port;
    // Covers both branches: bound is still -1 when the given port could not be taken, and the
    // library returns a negative number when no free port was found.
    if (bound <= 0)
        throw NvError("cannot listen on 127.0.0.1:" + std::to_string(port));
    m_http->m_port = bound;
    return bound;
}

// To be called before Bind, or the bundle's route would match first. The path is read by the
// library as a route pattern; text and type are copied into the handler, so the caller's strings
// may go.
void ViewerServer::AddPage(std::string const& path, std::string const& text, std::string const& content_type)
{
    m_http->Get(path, [text, content_type](httplib::Request const&, httplib::Response& response) {
        response.set_header("Content-Security-Policy", PagePolicy);
        response.set_header("Cache-Control", "no-cache");
        response.set_content(text, content_type);
    });
}

// The caller must keep pages alive as long as the server, since the handlers hold a reference to
// it. Each stream counts as open from its request until the library releases the provider, also
// when the connection breaks.
void ViewerServer::CountPages(OpenPages& pages)
{
    m_http->Get("/nv-alive", [this, &pages](httplib::Request const&, httplib::Response& response) {
        response.set_header("Cache-Control", "no-store");
        pages.Opened();
        response.set_chunked_content_provider(
            "text/event-stream",
            [this, last = Clock::time_point {}](std::size_t, httplib::DataSink& sink) mutable {
                // Returning false ends the stream. is_writable goes through CheckedStream, which
                // looks for a closed peer, so a page that was closed is noticed here without a
                // ping.
                if (m_stopping || !sink.is_writable())
                    return false;
                if (Clock::now() - last >= AlivePing) {
                    last = Clock::now();
                    // In an event stream a line that starts with a colon is a comment, so the
                    // page's script sees no event.
                    static constexpr char Ping[] = ": open\n\n";
                    return sink.write(Ping, sizeof Ping - 1);
                }
                // The wait takes place on a pool thread, so each open page occupies one for as
                // long as it lives; the thread limit has to leave room for file requests beside
                // them.
                std::this_thread::sleep_for(AliveCheck);
                return true;
            },
            [&pages](bool) { pages.Closed(); });
    });
}

// Blocks the calling thread until Stop is called, and needs a successful Bind before it.
void ViewerServer::Run()
{
    m_http->listen_after_bind();
}

void ViewerServer::Stop()
{
    // Set before stopping the library, which waits for its workers: the event streams see the flag
    // at their next check and give their threads back.
    m_stopping = true;
    m_http->stop();
}

// Falls back to the system-wide folder when the platform code finds none; the constructor still
// checks that the bundle is there.
std::string DefaultViewerBundle()
{
    std::string const found = platform::ViewerBundleFolder();
    return found.empty() ? std::string("/usr/share/nv/web") : found;
}

} // namespace nv::cli
