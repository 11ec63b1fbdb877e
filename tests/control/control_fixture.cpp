/*
 * Lets a test put score files on a local HTTP server, point a viewer at their URLs and step it
 * through its start-up. The server answers on its own thread while the test adds files, so both
 * sides take one mutex around the path map. The shared parameters are reset before and after each
 * test, so that settings do not pass from one to the next.
 */
#include "control_fixture.h"

#include "fileio/score_file.h"

#include <httplib.h>

#include <chrono>
#include <filesystem>

namespace nv::control::testing {

ScoreServer::ScoreServer()
    : m_server(std::make_unique<httplib::Server>())
{
    m_server->Get(".*", [this](httplib::Request const& request, httplib::Response& response) {
        std::lock_guard lock(m_mutex);
        auto found = m_files.find(request.path);
        if (found == m_files.end()) {
            response.status = 404;
            return;
        }
        response.set_content(std::string(found->second.begin(), found->second.end()), "application/octet-stream");
    });
    // Binding comes before the thread starts, so the port Url needs is known at once. The wait
    // below keeps the destructor from calling stop on a server that is not running yet, which
    // would leave join waiting.
    m_port = m_server->bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    while (!m_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

ScoreServer::~ScoreServer()
{
    m_server->stop();
    m_thread.join();
}

void ScoreServer::Put(std::string const& path, Bytes bytes)
{
    std::lock_guard lock(m_mutex);
    m_files[path] = std::move(bytes);
}

std::string ScoreServer::Url(std::string const& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

Bytes ExampleScore(std::string const& name)
{
    Bytes bytes;
    std::string const path = std::string(NV_EXAMPLES_DIR) + "/" + name + ".nvd";
    if (!ReadFileToStream(path, bytes))
        ADD_FAILURE() << "missing example " << path;
    return bytes;
}

Bytes EmptyScore()
{
    TNoteData document;
    return EncodeScoreFile(document);
}

void ControlTest::SetUp()
{
    SharedParameters() = {};
}

void ControlTest::TearDown()
{
    SharedParameters() = {};
}

std::unique_ptr<TNV_ActiveFormX> ControlTest::Start(std::string const& p1, std::string const& p3)
{
    auto control = std::make_unique<TNV_ActiveFormX>(host);
    control->set_p1(p1);
    control->set_p3(p3);
    // Moves the manual clock, which runs the timers due within 100 ms and the fetch result they
    // lead to.
    host.Advance(100);
    return control;
}

} // namespace nv::control::testing
