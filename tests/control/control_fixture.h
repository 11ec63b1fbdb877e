#pragma once

// The viewer under test: a local HTTP server on 127.0.0.1 serving scores, a headless host
// and a viewer on it, and a MIDI device that records what it is sent.

#include "control/nv_active_form.h"
#include "headless_host.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace nv::control::testing {

// Serves bytes under paths; any other path answers 404.
class ScoreServer {
public:
    ScoreServer();
    ~ScoreServer();
    void Put(std::string const& path, Bytes bytes);
    std::string Url(std::string const& path) const;
    int Port() const { return m_port; }

private:
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port { 0 };
    std::mutex m_mutex;
    std::map<std::string, Bytes> m_files;
};

// The bytes of an example score built into the build tree.
Bytes ExampleScore(std::string const& name);
// A score file of a document with no measures at all.
Bytes EmptyScore();

class ControlTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A viewer on the host with the given parameters, started: its start-up timer has run and
    // the fetch it made has reached it.
    std::unique_ptr<TNV_ActiveFormX> Start(std::string const& p1, std::string const& p3 = "");
    // Paints, as the host does when it was asked to.
    void Paint(TNV_ActiveFormX& control) { host.PaintIfPending(control); }

    ScoreServer server;
    HeadlessHost host;
    std::shared_ptr<MidiLog> midi { host.midi.log };
};

} // namespace nv::control::testing
