// The native HTTP client against a small server on the loopback interface: a success gives the
// body, a status of 400 or more gives an error naming the status, and a refused connection gives
// the transport's reason.

#include "platform/native/http_curl.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace nv::platform {
namespace {

// Answers one request on a loopback port with a fixed response, then closes.
class OneShotServer {
public:
    explicit OneShotServer(std::string response)
        : m_response(std::move(response))
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listener, 1);
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~OneShotServer()
    {
        m_thread.join();
        ::close(m_listener);
    }

    std::string Address() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/score.nvd"; }

private:
    void Serve()
    {
        int const connection = ::accept(m_listener, nullptr, nullptr);
        if (connection < 0)
            return;
        std::string request;
        char buffer[1024];
        while (request.find("\r\n\r\n") == std::string::npos) {
            ssize_t const got = ::recv(connection, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            request.append(buffer, static_cast<std::size_t>(got));
        }
        ::send(connection, m_response.data(), m_response.size(), MSG_NOSIGNAL);
        ::close(connection);
    }

    std::string m_response;
    int m_listener { -1 };
    int m_port { 0 };
    std::thread m_thread;
};

std::string response_text(std::string const& status_line, std::string const& body)
{
    return status_line + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

TEST(HttpClient, SuccessGivesTheBodyAndErrorStatusesNameTheStatus)
{
    struct Case {
        char const* status_line;
        bool ok;
        char const* error;
    };
    Case const cases[] = {
        { "HTTP/1.1 200 OK", true, "" },
        { "HTTP/1.1 404 Not Found", false, "HTTP 404 Not Found" },
        { "HTTP/1.1 500 Internal Server Error", false, "HTTP 500 Internal Server Error" },
        // Without a reason phrase from the server the standard one is used.
        { "HTTP/1.1 503 ", false, "HTTP 503 Service Unavailable" },
        { "HTTP/1.1 418 I'm a teapot", false, "HTTP 418 I'm a teapot" },
        { "HTTP/1.1 400 Bad Request", false, "HTTP 400 Bad Request" },
    };
    CurlHttpClient const client;
    for (Case const& c : cases) {
        OneShotServer server(response_text(c.status_line, "score bytes"));
        HttpResult const result = client.Get(server.Address(), 5000);
        EXPECT_EQ(result.ok, c.ok) << c.status_line;
        EXPECT_EQ(result.error, c.error) << c.status_line;
        EXPECT_EQ(std::string(result.body.begin(), result.body.end()), c.ok ? "score bytes" : "") << c.status_line;
    }
}

TEST(HttpClient, RefusedConnectionGivesTheTransportsReason)
{
    // A port that was just listened on and closed again refuses connections.
    int port = 0;
    {
        OneShotServer server(response_text("HTTP/1.1 200 OK", ""));
        std::string const address = server.Address();
        port = std::stoi(address.substr(address.rfind(':') + 1));
        // Lets the server finish its one answer.
        CurlHttpClient {}.Get(address, 5000);
    }
    HttpResult const result = CurlHttpClient {}.Get("http://127.0.0.1:" + std::to_string(port) + "/score.nvd", 5000);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.empty());
    EXPECT_TRUE(result.body.empty());
}

// A server whose queue of waiting connections is full lets a new connection neither succeed nor
// fail: the client gives up after the connect time-out it was given, not after its own default.
TEST(HttpClient, ConnectTimeOutIsTheOneGiven)
{
    int const listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    // Connections that are never accepted fill the queue.
    std::vector<int> waiting;
    for (int n = 0; n < 4; ++n) {
        int const client = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address);
        waiting.push_back(client);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));

    std::string const url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/score.nvd";
    auto const started = std::chrono::steady_clock::now();
    HttpResult const result = CurlHttpClient {}.Get(url, 300);
    auto const waited = std::chrono::steady_clock::now() - started;
    for (int client : waiting)
        ::close(client);
    ::close(listener);

    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.empty());
    EXPECT_GE(waited, std::chrono::milliseconds(250)) << result.error;
    EXPECT_LT(waited, std::chrono::seconds(5)) << result.error;
}

// A server that accepts and then sends the given parts with pauses between them, and keeps the
// connection open for a while after: a reply that never starts, and a body that stops coming, end
// the transfer with a reason instead of holding it.
TEST(HttpClient, SilentAndStalledServersEndTheTransfer)
{
    struct Case {
        char const* what;
        std::vector<std::string> parts;
        char const* error;
    };
    std::vector<Case> const cases {
        { "accepts and never answers", {}, "no answer within 500 ms" },
        { "the body stops", { "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n", "abc" }, "too slow" },
    };
    for (Case const& test : cases) {
        SCOPED_TRACE(test.what);
        int const listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(::listen(listener, 1), 0);
        socklen_t length = sizeof address;
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        std::thread server([&] {
            int const connection = ::accept(listener, nullptr, nullptr);
            for (std::string const& part : test.parts) {
                ::send(connection, part.data(), part.size(), MSG_NOSIGNAL);
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
            // Holds the connection until the client gives up.
            char byte = 0;
            while (::recv(connection, &byte, 1, 0) > 0) { }
            ::close(connection);
        });
        auto const started = std::chrono::steady_clock::now();
        std::string const url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/score.nvd";
        HttpResult const result = CurlHttpClient {}.Get(url, 500);
        auto const waited = std::chrono::steady_clock::now() - started;
        server.join();
        ::close(listener);
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.error.find(test.error), std::string::npos) << result.error;
        EXPECT_LT(waited, std::chrono::seconds(30)) << result.error;
    }
}

} // namespace
} // namespace nv::platform
