/*
 * Plays a score in real time while the main thread shows a progress line. The score is loaded,
 * analysed and paginated first, then the options are checked against it, and only then are the
 * output port and the player set up. The player hands its tasks to a queue that the main loop
 * empties, and the loop runs until the player reports its stop or Ctrl-C sets a flag. Both ways
 * lead through the same shutdown of player, port and signal handler.
 */
#include "commands.h"

#include "layout/analysis.h"
#include "layout/page_layout.h"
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
#include <set>
#include <string>

namespace nv::cli {

namespace {

// Set by the signal handler and polled by the playing loop. The handler does nothing else, because
// very little is allowed inside one; stopping the player is left to the main thread.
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
        // Notified after the lock is released, so the woken thread does not at once block on the
        // mutex.
        m_wake.notify_all();
    }
    // Runs what is queued, waiting up to the timeout for something to come.
    void RunFor(std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(m_mutex);
        // The predicate is tested before waiting, so a task queued earlier runs without delay, and
        // a wake-up without a task goes back to waiting. After a timeout the queue is empty and
        // the loop below does nothing.
        m_wake.wait_for(lock, timeout, [this] { return !m_tasks.empty(); });
        while (!m_tasks.empty()) {
            auto task = std::move(m_tasks.front());
            m_tasks.pop_front();
            // The mutex is free while a task runs, so the task itself or another thread can post
            // without a deadlock. Tasks run in the order they came, and those added meanwhile are
            // run before this returns.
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

// Minutes are not folded into hours: 65 seconds give 1:05 and 3725 give 62:05.
std::string clock_text(std::int64_t seconds)
{
    char text[32];
    std::snprintf(
        text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60), static_cast<long long>(seconds % 60));
    return text;
}

// "A-B": measures A to B.
bool parse_range(std::string const& text, std::int32_t& first, std::int32_t& last)
{
    // The text is split at the first dash, and each number must use up its whole part. "4-8" gives
    // 4 and 8; "4x-8" fails because stoi stops before the x, and "-4-8" because the part before
    // the first dash is empty. The outputs may have been changed even when the result is false.
    auto const dash = text.find('-');
    if (dash == std::string::npos)
        return false;
    try {
        std::size_t used = 0;
        first = std::stoi(text.substr(0, dash), &used);
        if (used != dash)
            return false;
        std::string const rest = text.substr(dash + 1);
        last = std::stoi(rest, &used);
        return used == rest.size() && first >= 1 && last >= first;
    } catch (std::exception const&) {
        return false;
    }
}

// The page (from 1) of the line that holds measure, 0 when no line does.
std::int32_t page_of_measure(TPG_pageOBJ_List const& pages, std::int32_t measure)
{
    for (auto const& line : pages.lines) {
        // A line with first measure 5 and count 4 holds measures 5 to 8. The sum is made in 64
        // bits so that it cannot overflow. Stored pages count from 0, hence the added 1.
        if (measure >= line.firstMeasure
            && std::int64_t { measure } < std::int64_t { line.firstMeasure } + line.measureCount)
            return line.page + 1;
    }
    return 0;
}

} // namespace

Command AddPlayCommand(CLI::App& app)
{
    struct Options {
        std::string input;
        std::int32_t port { -1 };
        std::int32_t speed { playback::WrittenSpeed };
        std::string loop;
        std::int32_t from { 0 };
        std::vector<std::int32_t> mute;
        std::vector<std::int32_t> solo;
    };
    auto options = std::make_shared<Options>();
    auto* sub = app.add_subcommand("play", "Play a score in real time (Ctrl-C stops)");
    sub->add_option("FILE", options->input, "Score file or http(s) address")->required();
    sub->add_option("--port", options->port, "MIDI output port (nv ports lists them; -1 the built-in synthesizer)")
        ->capture_default_str();
    sub->add_option("--tempo", options->speed, "Speed in percent of the written tempo")
        ->check(CLI::Range(playback::SlowestSpeed, playback::FastestSpeed))
        ->capture_default_str();
    sub->add_option("--loop", options->loop, "Play measures A to B (in play order) again and again: A-B");
    sub->add_option("--from", options->from, "Start at the first pass through this measure")
        ->check(CLI::PositiveNumber);
    sub->add_option("--mute", options->mute, "Leave this track silent (from 1; repeatable)")
        ->check(CLI::PositiveNumber);
    sub->add_option("--solo", options->solo, "Play only the soloed tracks (from 1; repeatable)")
        ->check(CLI::PositiveNumber);
    return { sub, [options] {
                TNoteData document;
                OpenScore(options->input, document);
                AnalyseDocument(document);
                // The pages the progress line names, on the score's own paper.
                document.Pages.SetPaper(document.Pages.paperName);
                Paginate(document.Pages, document);
                // 0 stands for no loop. parse_range accepts only numbers from 1, so loop_first > 0
                // later tells whether a loop was asked for.
                std::int32_t loop_first = 0;
                std::int32_t loop_last = 0;
                if (!options->loop.empty() && !parse_range(options->loop, loop_first, loop_last))
                    throw CLI::ValidationError("--loop", "expected measures A-B with 1 <= A <= B");
                // This can be checked only here and not by the parser, because the number of
                // measures is known once the score is loaded.
                if (loop_last > ScoreMeasureCount(document))
                    throw CLI::ValidationError(
                        "--loop", "the score has " + std::to_string(ScoreMeasureCount(document)) + " measures");

                playback::TMidiOutputPort port(Native().Midi());
                port.SetPortId(options->port);
                port.SetActive(true);
                if (options->port == -1 && !native::BuiltInSynthHasAudio())
                    std::cerr << "nv: no audio device; playing silently\n";

                // The player holds pointers to the port and the document, and its callbacks refer
                // to the queue and to stopped. All of these are declared before it, so they are
                // destroyed after it; keep that order.
                TaskQueue queue;
                bool stopped = false;
                playback::TNotePlayer player;
                player.MidiOutputPort = &port;
                player.noteData = &document;
                player.OwnerDispatcher = [&queue](std::function<void()> task) { queue.Post(std::move(task)); };
                // A plain bool is enough, since the queue runs this on the same thread that reads
                // it.
                player.OnStop = [&stopped](playback::TNotePlayer&) { stopped = true; };

                // As the control does before a start.
                player.SetPlayPos(0);
                player.CURRENT_JUL = 0;
                playback::PrepareForPlayback(document, player.PlayState());
                // Mute and solo as in the viewer: a track sounds when its stored switch is on, it is
                // not muted, and no track or this one is soloed.
                std::set<std::int32_t> const muted(options->mute.begin(), options->mute.end());
                std::set<std::int32_t> const soloed(options->solo.begin(), options->solo.end());
                std::vector<bool> silent(static_cast<std::size_t>(document.TrackCount()));
                for (std::int32_t t = 0; t < document.TrackCount(); ++t) {
                    // Options count tracks from 1 and the document from 0, hence t + 1. Muting
                    // wins over soloing: --solo 2 --mute 2 silences every track. Numbers beyond
                    // the last track match nothing.
                    bool const sounds = document.Track(t)->PlayEnabled != 0 && !muted.contains(t + 1)
                        && (soloed.empty() || soloed.contains(t + 1));
                    silent[static_cast<std::size_t>(t)] = !sounds;
                }
                player.SetMutedTracks(std::move(silent));
                player.SetSpeedPercent(options->speed);
                player.StartMeasure = options->from;
                if (loop_first > 0)
                    player.SetLoop(loop_first, loop_last);

                g_interrupted = false;
                // The earlier handler is kept so that it can be put back when playing ends.
                auto const previous = std::signal(SIGINT, on_interrupt);
                player.SetPlay(true);
                if (loop_first > 0 && player.Play() && !player.LoopMeasures())
                    std::cerr << "nv: the music never plays measure " << loop_last << " after measure " << loop_first
                              << "; playing without a loop\n";
                // The clock shown is real time since the start, not a place in the music, so
                // --from, --loop and --tempo do not shift it.
                auto const started = std::chrono::steady_clock::now();
                while (!stopped && !g_interrupted) {
                    // The wait also paces the progress line: it is redrawn about ten times a
                    // second, or sooner when a task arrives, and an interrupt is noticed within
                    // about the same time.
                    queue.RunFor(std::chrono::milliseconds(100));
                    auto const elapsed
                        = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started)
                              .count();
                    std::int32_t const measure = player.PlayMap().MeasureAt(player.playPos());
                    // The carriage return draws over the previous line, and the spaces at the end
                    // cover what a slightly longer one left behind.
                    std::cerr << "\r" << clock_text(elapsed) << "  measure " << measure << "  page "
                              << page_of_measure(document.Pages, measure) << "  tick " << player.playPos() << "  tempo "
                              << player.Tempo() << " at " << player.SpeedPercent() << "%   " << std::flush;
                }
                // The player is stopped before the port is silenced, so that it does not start new
                // notes afterwards, and the port is silenced while it is still active. After the
                // music has ended by itself the same steps run again.
                player.SetPlay(false);
                port.Silence();
                port.SetActive(false);
                std::signal(SIGINT, previous);
                std::cerr << "\n";
            } };
}

} // namespace nv::cli
