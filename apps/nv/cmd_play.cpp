#include "commands.h"

#include "layout/analysis.h"
#include "platform/native/midi_devices.h"
#include "playback/note_player.h"
#include "playback/performance.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <deque>
#include <iostream>
#include <memory>
#include <mutex>

namespace nv::cli {

namespace {

std::atomic<bool> g_interrupted { false };

extern "C" void on_interrupt(int)
{
    g_interrupted = true;
}

// The command's own loop stands in for the viewer's user-interface thread: tasks from the
// player's timer thread (its OnStop) are queued here and run on the main thread.
class TaskQueue {
public:
    void Post(std::function<void()> task)
    {
        {
            std::lock_guard lock(m_mutex);
            m_tasks.push_back(std::move(task));
        }
        m_wake.notify_all();
    }
    // Runs what is queued, waiting up to the timeout for something to come.
    void RunFor(std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(m_mutex);
        m_wake.wait_for(lock, timeout, [this] { return !m_tasks.empty(); });
        while (!m_tasks.empty()) {
            auto task = std::move(m_tasks.front());
            m_tasks.pop_front();
            lock.unlock();
            task();
            lock.lock();
        }
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_tasks;
};

std::string clock_text(std::int64_t seconds)
{
    char text[32];
    std::snprintf(
        text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60), static_cast<long long>(seconds % 60));
    return text;
}

} // namespace

Command AddPlayCommand(CLI::App& app)
{
    struct Options {
        std::string input;
        std::int32_t port { -1 };
    };
    auto options = std::make_shared<Options>();
    auto* sub = app.add_subcommand("play", "Play a score in real time (Ctrl-C stops)");
    sub->add_option("FILE", options->input, "Score file or http(s) address")->required();
    sub->add_option("--port", options->port, "MIDI output port (nv ports lists them; -1 the built-in synthesizer)")
        ->capture_default_str();
    return { sub, [options] {
                TNoteData document;
                OpenScore(options->input, document);
                AnalyseDocument(document);

                playback::TMidiOutputPort port(Native().Midi());
                port.SetPortId(options->port);
                port.SetActive(true);
                if (options->port == -1 && !native::BuiltInSynthHasAudio())
                    std::cerr << "nv: no audio device; playing silently\n";

                TaskQueue queue;
                bool stopped = false;
                playback::TNotePlayer player;
                player.MidiOutputPort = &port;
                player.noteData = &document;
                player.OwnerDispatcher = [&queue](std::function<void()> task) { queue.Post(std::move(task)); };
                player.OnStop = [&stopped](playback::TNotePlayer&) { stopped = true; };

                // As the control does before a start.
                player.SetPlayPos(0);
                player.CURRENT_JUL = 0;
                playback::PrepareForPlayback(document, player.PlayState());

                g_interrupted = false;
                auto const previous = std::signal(SIGINT, on_interrupt);
                player.SetPlay(true);
                auto const started = std::chrono::steady_clock::now();
                while (!stopped && !g_interrupted) {
                    queue.RunFor(std::chrono::milliseconds(100));
                    auto const elapsed
                        = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started)
                              .count();
                    std::cerr << "\r" << clock_text(elapsed) << "  tick " << player.playPos() << "  tempo "
                              << player.Tempo() << "   " << std::flush;
                }
                player.SetPlay(false);
                port.Silence();
                port.SetActive(false);
                std::signal(SIGINT, previous);
                std::cerr << "\n";
            } };
}

} // namespace nv::cli
