// Playback: building the performance of a large score, and the onset error of the player clock.

#include "document/note_work.h"
#include "layout/analysis.h"
#include "playback/midi_output_port.h"
#include "playback/note_player.h"
#include "playback/performance.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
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
        for (std::int32_t m = 0; m < measures; ++m) {
            if (m % 8 == 0) {
                TNoteEvent start;
                start.Kind = 55;
                start.EventId = id++;
                track.InsertEvent(track.EventCount(), start);
            }
            for (int q = 0; q < 4; ++q) {
                TNoteWork work;
                work.Decode({});
                auto& voice = work.Voice(0);
                voice.Present = true;
                voice.VoiceId = id++;
                voice.Duration = 960;
                voice.NoteCount = 2;
                voice.Notes[0].StaffStep = static_cast<std::uint8_t>(30 + (m + q) % 7);
                voice.Notes[1].StaffStep = static_cast<std::uint8_t>(34 + (m + q) % 5);
                TNoteEvent chord;
                chord.Kind = kinds::Chord;
                chord.EventId = id++;
                chord.SetData(work.Encode());
                track.InsertEvent(track.EventCount(), chord);
            }
            TNoteEvent bar;
            bar.Kind = m % 8 == 7 ? 56 : kinds::SingleBarline;
            bar.EventId = id++;
            if (bar.Kind == 56)
                bar.SetData(Bytes(16, 0));
            track.InsertEvent(track.EventCount(), bar);
        }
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

// A device that records when each note-on arrives and when it was due, in milliseconds of the
// steady clock (fractional).
class ArrivalDevice : public playback::TMidiDevice {
public:
    void ShortMessage(std::uint32_t packed, std::int64_t due_ms) override
    {
        if ((packed & 0xF0) != 0x90)
            return;
        double const now
            = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
        std::lock_guard lock(mutex);
        arrivals.push_back(now);
        dues.push_back(static_cast<double>(due_ms));
    }
    void Reset() override { }

    std::mutex mutex;
    std::vector<double> arrivals;
    std::vector<double> dues;
};

double percentile99(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, values.size() * 99 / 100)];
}

// Plays sixteenth notes at 100 quarters per minute (every 150 ms) for three seconds. "literal"
// is the error of the arrival at the device (what the literal 20 ms clock gives); "scheduled"
// that of the time the device is told to place the note at, against the ideal onset.
void BM_OnsetError(benchmark::State& state)
{
    for (auto _ : state) {
        TNoteData document;
        auto& track = document.AddTrack();
        track.Channel = 0;
        std::int32_t id = 1;
        for (int n = 0; n < 20; ++n) {
            TNoteWork work;
            work.Decode({});
            auto& voice = work.Voice(0);
            voice.Present = true;
            voice.VoiceId = id++;
            voice.Duration = 240;
            voice.NoteCount = 1;
            voice.Notes[0].StaffStep = 34;
            TNoteEvent chord;
            chord.Kind = kinds::Chord;
            chord.EventId = id++;
            chord.SetData(work.Encode());
            track.InsertEvent(track.EventCount(), chord);
        }
        AnalyseDocument(document);

        ArrivalDevice* device = nullptr;
        auto previous = playback::SetMidiDeviceOpener([&device](std::int32_t) {
            auto made = std::make_unique<ArrivalDevice>();
            device = made.get();
            return std::unique_ptr<playback::TMidiDevice>(std::move(made));
        });
        playback::TMidiOutputPort port;
        port.SetActive(true);
        playback::TNotePlayer player;
        player.MidiOutputPort = &port;
        player.noteData = &document;
        playback::PrepareForPlayback(document, player.PlayState());
        double const start
            = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
        player.SetPlay(true);
        while (player.Play())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::vector<double> literal;
        std::vector<double> scheduled;
        {
            std::lock_guard lock(device->mutex);
            for (std::size_t i = 0; i < device->arrivals.size(); ++i) {
                double const ideal = start + 150.0 * static_cast<double>(i);
                literal.push_back(std::abs(device->arrivals[i] - ideal));
                scheduled.push_back(std::abs(device->dues[i] - ideal));
            }
        }
        port.SetActive(false);
        playback::SetMidiDeviceOpener(previous);
        state.counters["literal_p99_ms"] = percentile99(literal);
        state.counters["scheduled_p99_ms"] = percentile99(scheduled);
    }
}
BENCHMARK(BM_OnsetError)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
