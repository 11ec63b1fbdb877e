#include "commands.h"

#include "platform/native/midi_devices.h"
#include "score_performance.h"

#include <memory>

namespace nv::cli {

Command AddAudioCommand(CLI::App& app)
{
    struct Options {
        std::string input;
        std::string output;
        std::int32_t transpose { 0 };
        std::int32_t rate { 44100 };
    };
    auto options = std::make_shared<Options>();
    auto* sub = app.add_subcommand("audio", "Render the performance of a score through the built-in synthesizer");
    sub->add_option("FILE", options->input, "Score file or http(s) address")->required();
    sub->add_option("-o,--output", options->output, "WAV file to write")->required();
    sub->add_option("--transpose", options->transpose, "Transpose by semitones first, as the viewer's buttons do");
    sub->add_option("--rate", options->rate, "Sample rate")->capture_default_str()->check(CLI::Range(8000, 192000));
    return { sub, [options] {
                auto const list = BuildScorePerformance(options->input, nullptr, options->transpose);
                native::WriteWave(options->output, native::RenderPerformance(list, options->rate), options->rate);
            } };
}

} // namespace nv::cli
