/*
 * Builds the performance of a score, turns it into the bytes of a MIDI file in memory and writes
 * them out in one piece. The output is opened only after both steps have succeeded, so a score
 * that fails to load leaves an existing file alone.
 */
#include "commands.h"

#include "document/errors.h"
#include "playback/midi_file.h"
#include "score_performance.h"

#include <fstream>
#include <memory>

namespace nv::cli {

Command AddMidiCommand(CLI::App& app)
{
    struct Options {
        std::string input;
        std::string output;
        std::int32_t transpose { 0 };
    };
    auto options = std::make_shared<Options>();
    auto* sub = app.add_subcommand("midi", "Write the performance of a score as a Standard MIDI File");
    sub->add_option("FILE", options->input, "Score file or http(s) address")->required();
    sub->add_option("-o,--output", options->output, "MIDI file to write")->required();
    sub->add_option("--transpose", options->transpose, "Transpose by semitones first, as the viewer's buttons do");
    return { sub, [options] {
                std::int32_t tracks = 0;
                // This call also fills in tracks, which the writer below needs beside the list.
                auto const list = BuildScorePerformance(options->input, &tracks, options->transpose);
                Bytes const data = playback::WriteStandardMidiFile(list, tracks);
                std::ofstream file(options->output, std::ios::binary);
                file.write(reinterpret_cast<char const*>(data.data()), static_cast<std::streamsize>(data.size()));
                // A stream that failed to open also fails the write, so this one test covers both.
                if (!file)
                    throw EError("cannot write " + options->output);
            } };
}

} // namespace nv::cli
