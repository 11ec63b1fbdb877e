#include "commands.h"

#include "document/errors.h"

#include "platform/native/midi_devices.h"
#include "platform/native/wave_render.h"
#include "score_performance.h"

#include <algorithm>
#include <iostream>
#include <memory>
#include <sstream>

namespace nv::cli {

namespace {

// "2 h 05 min 09 s", "3 min 20 s", "12 s".
std::string DurationText(std::int64_t seconds)
{
    std::int64_t const hours = seconds / 3600;
    std::int64_t const minutes = seconds / 60 % 60;
    auto two = [](std::int64_t n) { return (n < 10 ? "0" : "") + std::to_string(n); };
    if (hours > 0)
        return std::to_string(hours) + " h " + two(minutes) + " min " + two(seconds % 60) + " s";
    if (minutes > 0)
        return std::to_string(minutes) + " min " + two(seconds % 60) + " s";
    return std::to_string(seconds) + " s";
}

} // namespace

Command AddAudioCommand(CLI::App& app)
{
    struct Options {
        std::string input;
        std::string output;
        std::int32_t transpose { 0 };
        std::int32_t rate { 44100 };
        // A quarter of an hour holds any song and the longest of our examples, and renders in a few
        // seconds; a longer work asks for more.
        double maxMinutes { 15 };
    };
    auto options = std::make_shared<Options>();
    auto* sub = app.add_subcommand("audio", "Render the performance of a score through the built-in synthesizer");
    sub->add_option("FILE", options->input, "Score file or http(s) address")->required();
    sub->add_option("-o,--output", options->output, "WAV file to write")->required();
    sub->add_option("--transpose", options->transpose, "Transpose by semitones first, as the viewer's buttons do");
    sub->add_option("--rate", options->rate, "Sample rate")->capture_default_str()->check(CLI::Range(8000, 192000));
    sub->add_option("--max-minutes", options->maxMinutes, "Longest performance to render; a longer one is refused")
        ->capture_default_str()
        ->check(CLI::Range(0.01, 1000.0));
    return { sub, [options] {
                auto const list = BuildScorePerformance(options->input, nullptr, options->transpose);
                // A slow tempo can stretch a short score over days of audio. Its length is known
                // before a sample is made, so such a score is refused at once, with its length,
                // rather than after minutes of work on a file nobody asked to be cut short.
                constexpr double TailSeconds = 2.0;
                std::int64_t const frames = native::PerformanceFrames(list, options->rate, TailSeconds);
                auto const limit = std::min(
                    native::MaxWaveFrames(), static_cast<std::int64_t>(options->maxMinutes * 60 * options->rate));
                if (frames > limit) {
                    std::ostringstream limit_text;
                    if (limit == native::MaxWaveFrames())
                        limit_text << "longer than a WAV file holds at " << options->rate << " Hz";
                    else
                        limit_text << "longer than the limit of " << options->maxMinutes
                                   << (options->maxMinutes == 1 ? " minute" : " minutes")
                                   << " (raise it with --max-minutes)";
                    throw NvError("the performance lasts " + DurationText(frames / options->rate) + ", "
                        + limit_text.str() + "; nothing was written");
                }
                native::WaveFileWriter writer(options->output, options->rate);
                native::RenderPerformanceBlocks(
                    list, options->rate, [&](std::span<std::int16_t const> block) { writer.Append(block); },
                    TailSeconds);
                writer.Finish();
            } };
}

} // namespace nv::cli
