// nv transpose: the score after clicks on the transposition buttons, as its dump JSON. Also the
// loading and transposing that nv display and the --transpose option of nv render, nv midi and
// nv audio share.

#include "commands.h"
#include "fileio/score_file.h"

#include "control/transposition.h"
#include "document/errors.h"
#include "layout/analysis.h"
#include "platform/native/recording_canvas.h"
#include "score_json.h"

#include <iostream>
#include <memory>

namespace nv::cli {

void LoadScoreAsViewer(std::string const& file, TNoteData& document)
{
    bool loaded = false;
    try {
        loaded = LoadFromFile(document, file, Native().Images());
    } catch (NvError const& error) {
        throw NvError(file + ": " + error.what());
    }
    if (!loaded)
        throw UsageError("not a score file: " + file);
    document.FileName = StoredText(file);
    AnalyseDocument(document);
}

void TransposeAsViewer(TNoteData& document, std::int32_t steps)
{
    if (steps == 0)
        return;
    // Key signatures are measured with the music font, as on the viewer's paint box.
    platform::RecordingCanvas canvas { Native().Canvases() };
    for (std::int64_t n = 0; n < (steps < 0 ? -std::int64_t { steps } : std::int64_t { steps }); ++n) {
        if (steps > 0)
            control::TransposeScoreUp(document, canvas);
        else
            control::TransposeScoreDown(document, canvas);
    }
}

Command AddTransposeCommand(CLI::App& app)
{
    struct Options {
        std::string file;
        std::int32_t steps { 0 };
        std::int32_t dpi { 0 };
        bool json { false };
    };
    auto options = std::make_shared<Options>();
    auto* sub = app.add_subcommand("transpose", "Print the score transposed by semitones as dump JSON");
    sub->add_option("FILE", options->file, "Score file")->required();
    sub->add_option("STEPS", options->steps, "Semitones: clicks on \"▲\" when positive, on \"▼\" when negative")
        ->required();
    sub->add_option("--dpi", options->dpi, "The layout's resolution while transposing (default: the file's)")
        ->check(CLI::PositiveNumber);
    sub->add_flag("--json", options->json, "Print JSON (the only output form)")->required();
    return { sub, [options] {
                TNoteData document;
                LoadScoreAsViewer(options->file, document);
                if (options->dpi > 0)
                    document.Pages.resolution = options->dpi;
                TransposeAsViewer(document, options->steps);
                std::cout << ScoreToJson(document).dump(2) << "\n";
            } };
}

} // namespace nv::cli
