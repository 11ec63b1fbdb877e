// The server of nv serve and nv view against raw requests on the loopback interface: what it answers
// for each kind of request (names of the machine only, allowed files and types only, no bodies,
// bounded heads, precompressed files and cache rules), that slow clients do not hold up others,
// and that it counts the pages that keep its event stream open.

#include "served_files.h"
#include "viewer_server.h"

#include "commands.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace nv::cli {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The temporary stream is flushed and closed at the end of its statement, so the whole file is on
// disk before a server starts on the folder.
void Write(fs::path const& path, std::string const& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// The caller owns the socket and must close it. A failed connect marks the test as failed but does
// not end it, since gtest's ASSERT macros cannot be used in a function that returns a value.
int Connect(int port)
{
    int const socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    EXPECT_EQ(::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    return socket;
}

// Everything the server sends until it closes (at most 30 s).
std::string ReadAll(int socket)
{
    std::string reply;
    char block[4096];
    auto const until = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < until) {
        pollfd watched { socket, POLLIN, 0 };
        // A quiet second, or a poll that fails, goes back to the deadline check. The one-second
        // wait is what lets the loop notice the deadline while the server sends nothing.
        if (::poll(&watched, 1, 1000) <= 0)
            continue;
        ssize_t const got = ::recv(socket, block, sizeof block, 0);
        // Zero is the server's close and a negative value an error such as a reset. Both end the
        // reading, and the bytes that came before are kept.
        if (got <= 0)
            break;
        reply.append(block, static_cast<std::size_t>(got));
    }
    return reply;
}

// One connection for each request. The reply is complete when the server closes, so a server that
// kept the connection open would cost the caller the full 30 s of ReadAll.
std::string Exchange(int port, std::string const& request)
{
    int const socket = Connect(port);
    ::send(socket, request.data(), request.size(), MSG_NOSIGNAL);
    std::string reply = ReadAll(socket);
    ::close(socket);
    return reply;
}

// In "HTTP/1.1 200 OK" the digits stand at positions 9 to 11, after a prefix of nine characters.
// An empty or foreign reply gives 0, which equals no status that the tests expect.
int StatusOf(std::string const& reply)
{
    return reply.size() > 12 && reply.rfind("HTTP/1.1 ", 0) == 0 ? std::stoi(reply.substr(9, 3)) : 0;
}

// The name is matched with its exact case and one space after the colon. The line break in front
// ties it to the start of a line, so "Type" does not match inside "Content-Type".
std::optional<std::string> HeaderOf(std::string const& reply, std::string const& name)
{
    std::size_t const end = reply.find("\r\n\r\n");
    // Searching just the head keeps text in a body from passing for a header. Without a blank
    // line, end is npos and the whole reply is searched.
    std::size_t const at = reply.substr(0, end).find("\r\n" + name + ": ");
    if (at == std::string::npos)
        return std::nullopt;
    // The 4 is the line break before the name and the ": " after it, two characters each. For
    // "Vary" the value starts 8 characters after at.
    std::size_t const start = at + name.size() + 4;
    // This looks in the full reply, because the cut at end took away the line break that closes
    // the last header.
    return reply.substr(start, reply.find("\r\n", start) - start);
}

// Gives an empty string both for an empty body and for a reply without a blank line, so callers
// check the status as well.
std::string BodyOf(std::string const& reply)
{
    std::size_t const end = reply.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : reply.substr(end + 4);
}

// A bundle and a score folder with what a hostile request would want: dotfiles, files of other
// types, a link that leads out of the folder.
class ViewerServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run side by side out of each other's folders.
        // The removal that follows clears what an earlier process with the same id may have left.
        root = fs::temp_directory_path() / ("nv-viewer-server-" + std::to_string(::getpid()));
        fs::remove_all(root);
        bundle = root / "bundle";
        scores = root / "scores";
        Write(bundle / "nv-viewer.js", "plain script");
        // Not real brotli or gzip data: each variant has its own text, so the body alone shows
        // which file was served.
        Write(bundle / "nv-viewer.js.br", "brotli bytes");
        Write(bundle / "nv-viewer.js.gz", "gzip bytes");
        Write(bundle / "nv-core.0123abcd.wasm", "engine");
        Write(bundle / "index.html", "<p>demo</p>");
        Write(bundle / "picture.svg", "<svg/>");
        Write(bundle / ".secret.js", "secret");
        Write(scores / "song.nvd", "score bytes");
        Write(scores / "other.nvd", "other score");
        Write(scores / "notes.html", "<script>alert(1)</script>");
        Write(scores / ".hidden.nvd", "hidden");
        Write(scores / "sub" / "inner.nvd", "inner score");
        Write(root / "outside.nvd", "outside");
        fs::create_symlink(root / "outside.nvd", scores / "out.nvd");
        fs::create_symlink(scores / "song.nvd", scores / "again.nvd");
    }
    void TearDown() override
    {
        // Stop comes before join, because join waits for Run to return. The threads must be joined
        // before the vector is destroyed, as destroying a joinable std::thread ends the program,
        // and the folder goes last, when no server reads from it.
        for (auto& [server, thread] : running) {
            server->Stop();
            thread.join();
        }
        fs::remove_all(root);
    }
    // Starts a server (prepare adds its pages) and answers its port once it answers requests.
    int Start(ViewerSite const& site, RequestLimits const& limits = {},
        std::function<void(ViewerServer&)> const& prepare = {})
    {
        // The prepare callback runs before Bind and before the thread exists, so it changes the
        // server without racing against requests.
        auto server = std::make_unique<ViewerServer>(site, limits);
        if (prepare)
            prepare(*server);
        // Port 0 lets the system pick a free port, so several servers and test runs can live side
        // by side.
        int const port = server->Bind(0);
        // Moving the unique_ptr into the vector, or growing the vector later, does not move the
        // server itself, so this pointer stays valid for the thread.
        ViewerServer* started = server.get();
        running.emplace_back(std::move(server), std::thread([started] { started->Run(); }));
        // The reply is thrown away. Reading it to its end holds the test back until Run is
        // serving.
        Exchange(port, "HEAD / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n");
        return port;
    }

    // Declared before running, so it is destroyed after the servers that may still refer to it.
    OpenPages pages;
    fs::path root;
    fs::path bundle;
    fs::path scores;
    std::vector<std::pair<std::unique_ptr<ViewerServer>, std::thread>> running;
};

// One row of the request table, filled by position, so a new field belongs at the end or every row
// shifts. A null body, content_type or cache_control means that this part is not checked.
struct Answer {
    char const* what;
    char const* path;
    // Complete header lines, each with its own line break, since the request adds just the blank
    // line after them.
    std::string extra_headers;
    int status;
    // An empty string is a check of its own: the body must be empty, as for HEAD.
    char const* body { nullptr };
    char const* content_type { nullptr };
    // Unlike the other pointers, null is checked here: a 200 reply must then carry no
    // Content-Encoding at all.
    char const* content_encoding { nullptr };
    char const* cache_control { nullptr };
    char const* method { "GET" };
    char const* host { nullptr }; // 127.0.0.1:PORT unless given; "" sends none
};

TEST_F(ViewerServerTest, AnswersEachKindOfRequest)
{
    int const port = Start({ bundle.string(), scores.string(), {} });
    // Builds 0-0, 2-2, 4-4 up to 198-198, with gaps so that no two ranges touch. Six of them, 0 to
    // 10, lie inside the 11 bytes of song.nvd, so the 416 cannot be explained by every range lying
    // past the end.
    std::string const hundred_ranges = [] {
        std::string ranges = "Range: bytes=0-0";
        for (int i = 1; i < 100; ++i)
            ranges += "," + std::to_string(i * 2) + "-" + std::to_string(i * 2);
        return ranges + "\r\n";
    }();
    // The 200 lines come to 3290 bytes, far less than the 20000 characters of the last row's
    // single header, so the two rows try the number and the length of headers separately.
    std::string const many_headers = [] {
        std::string headers;
        for (int i = 0; i < 200; ++i)
            headers += "X-Filler-" + std::to_string(i) + ": x\r\n";
        return headers;
    }();
    // Files that exist but may not be served expect 404, like a name that is not there. The range
    // 0-4 includes both ends and so gives the five bytes "score". The row with a body announces
    // 1000000000 bytes and sends none, so the server has to refuse from the head alone.
    std::vector<Answer> const answers {
        { "a bundle file", "/nv-viewer.js", "", 200, "plain script", "text/javascript; charset=utf-8", nullptr,
            "no-cache" },
        { "the demo page", "/", "", 200, "<p>demo</p>", "text/html; charset=utf-8" },
        { "brotli when accepted", "/nv-viewer.js", "Accept-Encoding: gzip, deflate, br\r\n", 200, "brotli bytes",
            "text/javascript; charset=utf-8", "br" },
        { "gzip when br is refused", "/nv-viewer.js", "Accept-Encoding: br;q=0, gzip\r\n", 200, "gzip bytes", nullptr,
            "gzip" },
        { "gzip when it weighs more", "/nv-viewer.js", "Accept-Encoding: br;q=0.5, gzip;q=0.8\r\n", 200, "gzip bytes",
            nullptr, "gzip" },
        { "a wildcard", "/nv-viewer.js", "Accept-Encoding: *\r\n", 200, "brotli bytes", nullptr, "br" },
        { "plain when nothing is accepted", "/nv-viewer.js", "Accept-Encoding: br;q=0, gzip;q=0\r\n", 200,
            "plain script", nullptr, nullptr },
        { "plain without the sibling", "/index.html", "Accept-Encoding: br, gzip\r\n", 200, "<p>demo</p>", nullptr,
            nullptr },
        { "a hashed name is kept a year", "/nv-core.0123abcd.wasm", "", 200, "engine", "application/wasm", nullptr,
            "public, max-age=31536000, immutable" },
        { "a score is opaque bytes", "/scores/song.nvd", "", 200, "score bytes", "application/octet-stream" },
        { "a score in a subfolder", "/scores/sub/inner.nvd", "", 200, "inner score" },
        { "a link inside the folder", "/scores/again.nvd", "", 200, "score bytes" },
        { "localhost", "/scores/song.nvd", "", 200, "score bytes", nullptr, nullptr, nullptr, "GET", "localhost" },
        { "HEAD", "/scores/song.nvd", "", 200, "", nullptr, nullptr, nullptr, "HEAD" },
        { "one range", "/scores/song.nvd", "Range: bytes=0-4\r\n", 206, "score" },
        { "another host (DNS rebinding)", "/scores/song.nvd", "", 421, nullptr, nullptr, nullptr, nullptr, "GET",
            "attacker.example" },
        { "another port", "/scores/song.nvd", "", 421, nullptr, nullptr, nullptr, nullptr, "GET", "127.0.0.1:1" },
        { "no host", "/scores/song.nvd", "", 421, nullptr, nullptr, nullptr, nullptr, "GET", "" },
        { "a NUL in the path", "/scores/song%00.nvd", "", 400 },
        { "a control byte in the path", "/scores/so%0Ang.nvd", "", 400 },
        { "another type in the score folder", "/scores/notes.html", "", 404 },
        { "a type off the list in the bundle", "/picture.svg", "", 404 },
        { "a dotfile score", "/scores/.hidden.nvd", "", 404 },
        { "a dotfile of the bundle", "/.secret.js", "", 404 },
        { "a link out of the folder", "/scores/out.nvd", "", 404 },
        { "climbing out", "/scores/%2e%2e/outside.nvd", "", 404 },
        { "climbing out of the bundle", "/%2e%2e/scores/song.nvd", "", 404 },
        { "a precompressed file by name", "/nv-viewer.js.br", "", 404 },
        { "POST", "/scores/song.nvd", "Content-Length: 0\r\n", 405, nullptr, nullptr, nullptr, nullptr, "POST" },
        { "a body", "/scores/song.nvd", "Content-Length: 1000000000\r\n", 413 },
        { "a chunked body", "/scores/song.nvd", "Transfer-Encoding: chunked\r\n", 413 },
        { "too many ranges", "/scores/song.nvd", hundred_ranges, 416 },
        { "too many headers", "/scores/song.nvd", many_headers, 431 },
        { "a header too long", "/scores/song.nvd", "X-Long: " + std::string(20000, 'x') + "\r\n", 431 },
    };
    for (Answer const& answer : answers) {
        SCOPED_TRACE(answer.what);
        std::string const host = answer.host ? std::string(answer.host) : "127.0.0.1";
        std::string const host_line = host.empty()
            ? ""
            : "Host: " + host + (host.find(':') == std::string::npos ? ":" + std::to_string(port) : "") + "\r\n";
        std::string const reply = Exchange(port,
            std::string(answer.method) + " " + answer.path + " HTTP/1.1\r\n" + host_line + answer.extra_headers
                + "\r\n");
        EXPECT_EQ(StatusOf(reply), answer.status) << reply.substr(0, 300);
        // Refusals must carry this header too; the check leaves out 431 alone.
        if (StatusOf(reply) != 431) {
            EXPECT_EQ(HeaderOf(reply, "X-Content-Type-Options"), "nosniff");
        }
        if (answer.body) {
            EXPECT_EQ(BodyOf(reply), answer.body);
        }
        if (answer.content_type) {
            EXPECT_EQ(HeaderOf(reply, "Content-Type"), answer.content_type);
        }
        if (answer.status == 200) {
            EXPECT_EQ(HeaderOf(reply, "Content-Encoding"),
                answer.content_encoding ? std::optional<std::string>(answer.content_encoding) : std::nullopt);
            // Expected on plain replies as well, since a cache between must not hand a stored
            // variant to a client that accepts other codings.
            EXPECT_EQ(HeaderOf(reply, "Vary"), "Accept-Encoding");
        }
        if (answer.cache_control) {
            EXPECT_EQ(HeaderOf(reply, "Cache-Control"), answer.cache_control);
        }
    }
}

TEST_F(ViewerServerTest, ServesOneScoreAndTheBundleForOneFile)
{
    // With the score folder empty and a single file given, that file is reached under /scores/ by
    // its file name, and its neighbours in the same folder are not.
    int const port = Start({ bundle.string(), {}, (scores / "song.nvd").string() }, {},
        [](ViewerServer& server) { server.AddPage("/view.html", "<p>page</p>", "text/html; charset=utf-8"); });
    auto get = [port](std::string const& path) {
        return Exchange(port, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n");
    };
    EXPECT_EQ(BodyOf(get("/scores/song.nvd")), "score bytes");
    EXPECT_EQ(StatusOf(get("/scores/other.nvd")), 404);
    EXPECT_EQ(StatusOf(get("/scores/sub/inner.nvd")), 404);
    EXPECT_EQ(StatusOf(get("/nv-viewer.js")), 200);
    std::string const page = get("/view.html");
    EXPECT_EQ(BodyOf(page), "<p>page</p>");
    // ASSERT rather than EXPECT, because the next line dereferences the optional.
    ASSERT_TRUE(HeaderOf(page, "Content-Security-Policy"));
    EXPECT_NE(HeaderOf(page, "Content-Security-Policy")->find("script-src 'self'"), std::string::npos);

    // With neither a folder nor a file there are no scores at all, even though song.nvd exists on
    // disk.
    int const no_scores = Start({ bundle.string(), {}, {} });
    EXPECT_EQ(StatusOf(Exchange(no_scores,
                  "GET /scores/song.nvd HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(no_scores) + "\r\n\r\n")),
        404);
}

TEST_F(ViewerServerTest, RefusesPortsOutOfRangeAndMissingFolders)
{
    // Cut to 16 bits, these would become 65535, 0 and 4464: valid ports, or any free one, instead
    // of an error.
    for (int port : { -1, 65536, 70000 }) {
        ViewerServer server({ bundle.string(), scores.string(), {} });
        EXPECT_THROW(server.Bind(port), UsageError) << port;
    }
    // Here the constructor itself throws, so a wrong path is reported before any port is bound.
    EXPECT_THROW(ViewerServer({ (root / "none").string(), {}, {} }), UsageError);
    EXPECT_THROW(ViewerServer({ bundle.string(), (root / "none").string(), {} }), UsageError);
    EXPECT_THROW(ViewerServer({ bundle.string(), {}, (root / "none.nvd").string() }), UsageError);
}

TEST_F(ViewerServerTest, SlowClientsDoNotHoldUpANinth)
{
    RequestLimits limits;
    // Longer than the 10 s allowed below, so the answer cannot come merely because the slow heads
    // ran out of time.
    limits.head_time = 20s;
    int const port = Start({ bundle.string(), scores.string(), {} }, limits);
    std::vector<int> slow;
    // Each client stops after 33 bytes, in the middle of the word Host, and stays connected until
    // the test has its answer.
    for (int i = 0; i < 12; ++i) {
        slow.push_back(Connect(port));
        ::send(slow.back(), "GET /scores/song.nvd HTTP/1.1\r\nHo", 33, MSG_NOSIGNAL);
    }
    auto const start = std::chrono::steady_clock::now();
    std::string const reply
        = Exchange(port, "GET /scores/song.nvd HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n");
    EXPECT_EQ(StatusOf(reply), 200);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    for (int socket : slow)
        ::close(socket);
}

TEST_F(ViewerServerTest, AHeadThatNeverEndsIsNotStored)
{
    RequestLimits limits;
    // Short, so that the quiet connection at the end of the test is dropped soon.
    limits.head_time = 2s;
    int const port = Start({ bundle.string(), scores.string(), {} }, limits);
    // A stream of headers without end: the server answers once the head passes its limit and
    // stops reading.
    int const socket = Connect(port);
    std::string const header = "X-Filler: x\r\n";
    std::string request = "GET / HTTP/1.1\r\n";
    // The first pass sends the request line, later ones 13 bytes of header, at most about 1.3 MB.
    // MSG_DONTWAIT makes send fail instead of blocking when the server no longer reads and the
    // buffers are full, which ends the loop.
    for (int i = 0; i < 100000 && ::send(socket, request.data(), request.size(), MSG_NOSIGNAL | MSG_DONTWAIT) > 0; ++i)
        request = header;
    EXPECT_EQ(StatusOf(ReadAll(socket)), 431);
    ::close(socket);
    // A head that stops coming is dropped at its time limit.
    int const quiet = Connect(port);
    ::send(quiet, "GET / HTTP/1.1\r\n", 16, MSG_NOSIGNAL);
    // A head that runs out of time gets no reply at all, not even an error status.
    EXPECT_EQ(ReadAll(quiet), "");
    ::close(quiet);
}

TEST_F(ViewerServerTest, CountsThePagesThatHoldTheEventStream)
{
    int const port = Start({ bundle.string(), {}, {} }, {}, [this](ViewerServer& server) { server.CountPages(pages); });
    // Exchange would not do here: it reads until the server closes, while this connection counts
    // for as long as it stays open.
    int const page = Connect(port);
    std::string const request = "GET /nv-alive HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
    ::send(page, request.data(), request.size(), MSG_NOSIGNAL);
    // The count changes on the server's side some time after the client acts, so this polls for up
    // to 5 s (100 times 50 ms). It returns the last count, which a failing check then prints.
    auto wait_for = [this](int count) {
        for (int i = 0; i < 100 && pages.Count() != count; ++i)
            std::this_thread::sleep_for(50ms);
        return pages.Count();
    };
    EXPECT_EQ(wait_for(1), 1);
    ::close(page);
    EXPECT_EQ(wait_for(0), 0);
}

TEST(OpenPagesTest, EndsAfterTheLastPageOrWhenNoneCame)
{
    using Clock = OpenPages::Clock;
    // Times are passed in, so the test steps through minutes without sleeping, and any fixed start
    // will do.
    Clock::time_point const start {};
    OpenPages never(start);
    // The 120 s are the wait for a first page and the 30 s the wait after the last one closed.
    // Both limits are inclusive: 119 s goes on, 120 s ends.
    EXPECT_FALSE(never.ShouldEnd(start + 119s, 120s, 30s));
    EXPECT_TRUE(never.ShouldEnd(start + 120s, 120s, 30s));

    OpenPages pages(start);
    pages.Opened();
    pages.Opened();
    EXPECT_FALSE(pages.ShouldEnd(start + 500s, 120s, 30s));
    pages.Closed(start + 500s);
    // One page closed 100 s ago, far more than 30 s, but the other is still open and holds off the
    // end.
    EXPECT_FALSE(pages.ShouldEnd(start + 600s, 120s, 30s));
    pages.Closed(start + 600s);
    // The 30 s run from the last close at 600 s, not from the first at 500 s, so the end comes at
    // 630 s.
    EXPECT_FALSE(pages.ShouldEnd(start + 629s, 120s, 30s));
    EXPECT_TRUE(pages.ShouldEnd(start + 630s, 120s, 30s));
}

TEST(ServedFilesTest, ChoosesCodingsAndCacheRules)
{
    // The two flags tell whether a brotli and a gzip variant exist. With equal weights br wins
    // whatever the order in the header, and an empty result means the plain file.
    EXPECT_EQ(PreferredCoding("gzip, br", true, true), "br");
    EXPECT_EQ(PreferredCoding("gzip, br", false, true), "gzip");
    EXPECT_EQ(PreferredCoding("BR;Q=1", true, true), "br");
    EXPECT_EQ(PreferredCoding("br; q=0.0", true, true), "");
    // A weight that cannot be read counts as a refusal of that coding.
    EXPECT_EQ(PreferredCoding("br;q=x", true, false), "");
    EXPECT_EQ(PreferredCoding("identity", true, true), "");
    // A coding named outright overrides the wildcard, so gzip stays allowed although everything
    // else is refused.
    EXPECT_EQ(PreferredCoding("*;q=0, gzip", true, true), "gzip");
    EXPECT_EQ(PreferredCoding("", true, true), "");
    // The long lifetime needs a name, then a dot-separated part of at least eight lower-case hex
    // digits, then the extension. Twelve digits pass too; capitals, seven digits or nothing before
    // the hash fall back to no-cache.
    EXPECT_EQ(CacheControlOf("nv-core.0123abcd.wasm"), "public, max-age=31536000, immutable");
    EXPECT_EQ(CacheControlOf("UnBatang.k0.9f8e7d6c5b4a.woff2"), "public, max-age=31536000, immutable");
    EXPECT_EQ(CacheControlOf("nv-core.0123ABCD.wasm"), "no-cache");
    EXPECT_EQ(CacheControlOf("nv-core.0123abc.wasm"), "no-cache");
    EXPECT_EQ(CacheControlOf(".0123abcd.wasm"), "no-cache");
    EXPECT_EQ(CacheControlOf("0123abcd.wasm"), "no-cache");
    EXPECT_EQ(CacheControlOf("nv-viewer.js"), "no-cache");
}

} // namespace
} // namespace nv::cli
