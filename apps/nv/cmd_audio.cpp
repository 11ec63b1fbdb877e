#include "commands.h"

#include "platform/native/midi_devices.h"
#include "platform/native/wave_render.h"
#include "score_performance.h"

#include <algorithm>
#include <iostream>
#include <memory>

namespace nv::cli {

Command AddAudioCommand(CLI::App& app)
{
    struct Options {
        std::string input;
        std::string output;
        std::int32_t transpose { 0 };
        std::int32_t rate { 44100 };
        double maxMinutes { 60 };
    };
    auto options = std::make_shared<Options>();
    auto* sub = app.add_subcommand("audio", "Render the performance of a score through the built-in synthesizer");
    sub->add_option("FILE", options->input, "Score file or http(s) address")->required();
    sub->add_option("-o,--output", options->output, "WAV file to write")->required();
    sub->add_option("--transpose", options->transpose, "Transpose by semitones first, as the viewer's buttons do");
    sub->add_option("--rate", options->rate, "Sample rate")->capture_default_str()->check(CLI::Range(8000, 192000));
    sub->add_option("--max-minutes", options->maxMinutes, "Render at most this many minutes; the rest is left out")
        ->capture_default_str()
        ->check(CLI::Range(0.01, 1000.0));
    return { sub, [options] {
                auto const list = BuildScorePerformance(options->input, nullptr, options->transpose);
                // A slow tempo can stretch a short score over days of audio: the file holds at
                // most the minutes asked for (and what a WAV file's 32-bit sizes allow).
                auto const max_frames = std::min(
                    native::MaxWaveFrames(), static_cast<std::int64_t>(options->maxMinutes * 60 * options->rate));
                native::WaveFileWriter writer(options->output, options->rate);
                bool const whole = native::RenderPerformanceBlocks(
                    list, options->rate, [&](std::span<std::int16_t const> block) { writer.Append(block); }, 2.0,
                    max_frames);
                writer.Finish();
                if (!whole)
                    std::cerr << "nv audio: the performance is longer than " << options->maxMinutes << " minutes; "
                              << options->output << " holds its first " << options->maxMinutes
                              << " minutes (--max-minutes)\n";
            } };
}

} // namespace nv::cli
