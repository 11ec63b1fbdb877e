/*
 * Turns a JSON view back into a score file: the callback reads and parses the input, fills a fresh
 * document from it and saves that in the chosen format version. Saving comes last, so input that
 * cannot be opened or parsed ends the command before the output is touched.
 */
#include "commands.h"
#include "document/errors.h"
#include "fileio/score_file.h"
#include "score_json.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <memory>

namespace nv::cli {

Command AddEncodeCommand(CLI::App& app)
{
    struct Options {
        std::string input;
        std::string output;
        std::string version { TNoteData::CurrentFormatVersion() };
    };
    auto options = std::make_shared<Options>();
    auto* sub = app.add_subcommand("encode", "Write a score file from its JSON view");
    sub->add_option("IN", options->input, "JSON input")->required();
    sub->add_option("-o,--output", options->output, "Score file to write")->required();
    sub->add_option("--format-version", options->version, "Write the layout of an older format version")
        ->capture_default_str();
    return { sub, [options] {
                std::ifstream file(options->input, std::ios::binary);
                if (!file)
                    throw EError("cannot read " + options->input);
                nlohmann::ordered_json json;
                try {
                    json = nlohmann::ordered_json::parse(file);
                } catch (nlohmann::json::exception const& error) {
                    // The parser's own message does not name the input, so it is wrapped with the
                    // path. Errors from ScoreFromJson arise outside this try and pass on
                    // unchanged.
                    throw NvError(options->input + ": not valid JSON: " + error.what());
                }
                TNoteData document;
                ScoreFromJson(json, document);
                SaveScoreFile(document, options->output, options->version);
            } };
}

} // namespace nv::cli
