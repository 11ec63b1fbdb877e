// Playback: building the performance of a large score (a synthetic one and the large example),
// and the onset error of the notes that leave the player, with and without device scheduling.

#include "document/note_work.h"
#include "fileio/score_file.h"
#include "layout/analysis.h"
#include "platform/interfaces/platform.h"
#include "platform/native/jpeg_libjpeg.h"
#include "playback/midi_output_port.h"
#include "playback/note_player.h"
#include "playback/performance.h"
#include "support/score_builder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace nv;

// A score of the size of the large example: 24 tracks of quarter chords with a repeat every
// eight measures, about 16 minutes at 100 quarters per minute.
void large_score(TNoteData& document, std::int32_t measures)
{
    std::int32_t id = 1;
    for (int t = 0; t < 24; ++t) {
        auto& track = document.AddTrack();
        track.Channel = t % 16;
        // The identifiers go on from one track to the next; each chord's voice takes its own
        // before the chord's.
        test::TrackBuilder events { track, id };
        for (std::int32_t m = 0; m < measures; ++m) {
            if (m % 8 == 0)
                events.add(EventKind::RepeatStart);
            for (int q = 0; q < 4; ++q) {
                auto const low = static_cast<std::uint8_t>(30 + (m + q) % 7);
                auto const high = static_cast<std::uint8_t>(34 + (m + q) % 5);
                events.add(EventKind::Chord,
                    events.payload({ { .notes = { { .step = low, .id = 0 }, { .step = high, .id = 0 } } } }));
            }
            if (m % 8 == 7)
                events.add(EventKind::RepeatEnd, Bytes(16, 0));
            else
                events.add(EventKind::SingleBarline);
        }
        id = events.next_id();
    }
    AnalyseDocument(document);
}

void BM_BuildLargePerformance(benchmark::State& state)
{
    TNoteData document;
    large_score(document, 200);
    std::size_t entries = 0;
    for (auto _ : state) {
        playback::TPlayState play_state;
        playback::PrepareForPlayback(document, play_state);
        entries = static_cast<std::size_t>(playback::BuildPerformance(document, play_state).Count());
        benchmark::DoNotOptimize(entries);
    }
    state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(BM_BuildLargePerformance)->Unit(benchmark::kMillisecond);

// The large example as the viewer loads it (about 16 minutes, 24 tracks): the list the player
// builds before the first sound.
void BM_BuildLargeExample(benchmark::State& state)
{
    std::string const path = std::string(NV_EXAMPLES_DIR) + "/large_benchmark.nvd";
    TNoteData document;
    if (!std::filesystem::exists(path) || !LoadFromFile(document, path, platform::LibjpegImageDecoder {})) {
        state.SkipWithError("the large example is not built (target nv_examples)");
        return;
    }
    AnalyseDocument(document);
    std::size_t entries = 0;
    for (auto _ : state) {
        playback::TPlayState play_state;
        playback::PrepareForPlayback(document, play_state);
        entries = static_cast<std::size_t>(playback::BuildPerformance(document, play_state).Count());
        benchmark::DoNotOptimize(entries);
    }
    state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(BM_BuildLargeExample)->Unit(benchmark::kMillisecond);

double steady_now_ms()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A device that records, for each note-on, when it arrived (fractional milliseconds of the steady
// clock) and the time the player said it was due.
class ArrivalDevice : public playback::TMidiDevice {
public:
    void ShortMessage(std::uint32_t packed, std::int64_t due_ms) override
    {
        if ((packed & 0xF0) != 0x90 || ((packed >> 16) & 0x7F) == 0)
            return;
        double const now = steady_now_ms();
        std::lock_guard lock(mutex);
        arrivals.push_back(now);
        dues.push_back(due_ms);
    }
    void Reset() override { }

    std::mutex mutex;
    std::vector<double> arrivals;
    std::vector<std::int64_t> dues;
};

// Opens an arrival device for any port and keeps it at hand for reading after the run.
class ArrivalDevices : public platform::MidiDevices {
public:
    std::unique_ptr<platform::TMidiDevice> Open(std::int32_t) override
    {
        auto made = std::make_unique<ArrivalDevice>();
        device = made.get();
        return made;
    }
    std::vector<platform::MidiPortInfo> Ports() override { return { { -1, "arrival recorder" } }; }

    ArrivalDevice* device { nullptr };
};

// The ideal onset of every note-on of the list in list order (the order the player sends them),
// in milliseconds after the start, under the list's tempo entries.
std::vector<double> ideal_onsets(playback::TMidiEventList const& list)
{
    std::vector<double> onsets;
    double anchor_ms = 0;
    std::int32_t anchor_tick = 0;
    double ms_per_quarter = 600;
    for (auto const& e : list.entries()) {
        double const at = anchor_ms + (e.time - anchor_tick) * ms_per_quarter / playback::Ppqn;
        if (e.kind == playback::MidiEntryKind::Tempo) {
            std::int32_t tempo = 0;
            std::from_chars(e.text.data(), e.text.data() + e.text.size(), tempo);
            anchor_ms = at;
            anchor_tick = e.time;
            ms_per_quarter = tempo > 0 ? 60000 / tempo : 600;
        } else if ((e.status & 0xF0) == 0x90 && e.b3 != 0) {
            onsets.push_back(at);
        }
    }
    return onsets;
}

struct Spread {
    double p50 { 0 };
    double p99 { 0 };
    double max { 0 };
};

Spread spread(std::vector<double> values)
{
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    auto at = [&](std::size_t percent) { return values[std::min(values.size() - 1, values.size() * percent / 100)]; };
    return { at(50), at(99), values.back() };
}

// Thirty-second notes: 100 at tempo 97 (77.25 ms apart), then a tempo mark of 131 and 100 more
// (57.25 ms apart), played by the threaded player with its default 20 ms step. The tempos are chosen so that
// the notes fall at every phase of the step, not on a few. "literal" is the error of the
// arrival at the device, which is when a device that plays on arrival sounds the note. "scheduled"
// is the error of a device that plays each message at due + DeviceLatencyMs, or on arrival when
// the message comes later than that: onset = max(arrival, due + latency), measured against
// ideal + latency. Errors are absolute, in milliseconds.
void BM_OnsetError(benchmark::State& state)
{
    for (auto _ : state) {
        TNoteData document;
        document.Tempo = 97;
        document.TempoUnit = 4;
        auto& track = document.AddTrack();
        track.Channel = 0;
        test::TrackBuilder events { track };
        for (int n = 0; n < 200; ++n) {
            if (n == 100) {
                Bytes payload(271, 0);
                payload[6] = 4;
                payload[7] = 131;
                events.add(EventKind::TempoMark, payload);
            }
            auto const step = static_cast<std::uint8_t>(30 + n % 8);
            events.add(
                EventKind::Chord, events.payload({ { .duration = 120, .notes = { { .step = step, .id = 0 } } } }));
        }
        AnalyseDocument(document);

        playback::TPlayState list_state;
        playback::PrepareForPlayback(document, list_state);
        std::vector<double> const ideal = ideal_onsets(playback::BuildPerformance(document, list_state));

        ArrivalDevices devices;
        playback::TMidiOutputPort port(devices);
        port.SetActive(true);
        ArrivalDevice* const device = devices.device;
        // The player reads its clock first for the anchor of the start: the ideal times count
        // from there.
        std::atomic<std::int64_t> anchor { -1 };
        playback::TNotePlayer player(playback::TimerMode::Thread, [&anchor] {
            std::int64_t const now = playback::SteadyMilliseconds();
            std::int64_t unset = -1;
            anchor.compare_exchange_strong(unset, now);
            return now;
        });
        player.MidiOutputPort = &port;
        player.noteData = &document;
        playback::PrepareForPlayback(document, player.PlayState());
        player.SetPlay(true);
        while (player.Play())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::vector<double> literal;
        std::vector<double> scheduled;
        {
            std::lock_guard lock(device->mutex);
            auto const latency = static_cast<double>(playback::DeviceLatencyMs);
            std::size_t const count = std::min(device->arrivals.size(), ideal.size());
            double over_latency = 0;
            for (std::size_t i = 0; i < count; ++i) {
                double const wanted = static_cast<double>(anchor.load()) + ideal[i];
                double const arrival = device->arrivals[i];
                over_latency += arrival > static_cast<double>(device->dues[i]) + latency ? 1 : 0;
                double const onset = std::max(arrival, static_cast<double>(device->dues[i]) + latency);
                literal.push_back(std::abs(arrival - wanted));
                scheduled.push_back(std::abs(onset - (wanted + latency)));
            }
            state.counters["notes"] = static_cast<double>(count);
            // Notes that reached the device later than due + latency, so that they sounded late.
            state.counters["late_notes"] = over_latency;
            if (device->arrivals.size() != ideal.size())
                state.SkipWithError("the device did not receive every note of the list");
        }
        port.SetActive(false);
        Spread const l = spread(literal);
        Spread const s = spread(scheduled);
        state.counters["literal_p50_ms"] = l.p50;
        state.counters["literal_p99_ms"] = l.p99;
        state.counters["literal_max_ms"] = l.max;
        state.counters["scheduled_p50_ms"] = s.p50;
        state.counters["scheduled_p99_ms"] = s.p99;
        state.counters["scheduled_max_ms"] = s.max;
    }
}
BENCHMARK(BM_OnsetError)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
