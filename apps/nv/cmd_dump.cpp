/*
 * Loads a score and prints it on standard output as JSON indented by two spaces. The parser fills
 * a shared options record, and the returned callback does the work from it.
 */
#include "commands.h"
#include "layout/analysis.h"
#include "score_json.h"

#include <iostream>
#include <memory>

namespace nv::cli {

Command AddDumpCommand(CLI::App& app)
{
    struct Options {
        std::string file;
        bool json { false };
        bool analyse { false };
    };
    auto options = std::make_shared<Options>();
    auto* sub = app.add_subcommand("dump", "Print everything a score stores as JSON");
    sub->add_option("FILE", options->file, "Score file or http(s) address")->required();
    sub->add_flag("--json", options->json, "Print JSON (the only output form)")->required();
    sub->add_flag("--analyse", options->analyse,
        "Run the viewer's analysis after loading (tie-ins, kans, start times, sounding keys, lyrics)");
    return { sub, [options] {
                TNoteData document;
                OpenScore(options->file, document);
                // The analysis works on the document in place, so it has to come before the
                // conversion for its results to be printed.
                if (options->analyse)
                    AnalyseDocument(document);
                std::cout << ScoreToJson(document).dump(2) << "\n";
            } };
}

} // namespace nv::cli
