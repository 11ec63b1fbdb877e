// nv display: the score after clicks on one of the display buttons of the edit panel (notation
// size and the positions of lyrics, chord symbols, other marks and pedal marks), as its dump JSON.

#include "commands.h"

#include "control/display_options.h"
#include "score_json.h"

#include <iostream>
#include <map>
#include <memory>

namespace nv::cli {

namespace {

using control::DisplayButton;

// Maps each OP word to the button it clicks. One table serves both the parser's list of accepted
// words and the lookup in the callback, so a new button needs only an entry here, plus its word in
// the help text. The map is built on the first call and shared afterwards.
std::map<std::string, DisplayButton> const& DisplayButtons()
{
    static std::map<std::string, DisplayButton> const buttons = {
        { "zoom+", DisplayButton::NotationLarger },
        { "zoom-", DisplayButton::NotationSmaller },
        { "lyric-up", DisplayButton::LyricsUp },
        { "lyric-down", DisplayButton::LyricsDown },
        { "chord-up", DisplayButton::ChordsUp },
        { "chord-down", DisplayButton::ChordsDown },
        { "marks-up", DisplayButton::MarksUp },
        { "marks-down", DisplayButton::MarksDown },
        { "pedal-up", DisplayButton::PedalUp },
        { "pedal-down", DisplayButton::PedalDown },
    };
    return buttons;
}

} // namespace

Command AddDisplayCommand(CLI::App& app)
{
    struct Options {
        std::string op;
        std::string file;
        std::int32_t times { 1 };
        bool json { false };
    };
    // The parser writes into these fields and the callback reads them after this function has
    // returned, so both need the record to outlive it. The callback's copy of the pointer keeps it
    // alive.
    auto options = std::make_shared<Options>();
    auto* sub = app.add_subcommand("display", "Print the score after clicks on a display button as dump JSON");
    std::vector<std::string> names;
    for (auto const& [name, button] : DisplayButtons())
        names.push_back(name);
    sub->add_option("OP", options->op,
           "zoom+, zoom- (\"폰트\"), lyric-up, lyric-down (\"가사위치\"), chord-up, chord-down (\"코드위치\"), "
           "marks-up, marks-down (\"기타위치\"), pedal-up, pedal-down (\"페달위치\")")
        ->required()
        ->check(CLI::IsMember(names));
    sub->add_option("FILE", options->file, "Score file")->required();
    sub->add_option("--times", options->times, "How many clicks")->capture_default_str()->check(CLI::NonNegativeNumber);
    sub->add_flag("--json", options->json, "Print JSON (the only output form)")->required();
    return { sub, [options] {
                TNoteData document;
                LoadScoreAsViewer(options->file, document);
                // The membership check on OP has already refused words outside the table, so at()
                // finds its entry.
                DisplayButton const button = DisplayButtons().at(options->op);
                // The clicks act on the same document one after another, so each starts from the
                // result of the one before. With --times 0 the loop is skipped and the score is
                // printed as loaded.
                for (std::int32_t n = 0; n < options->times; ++n)
                    control::ClickDisplayButton(document, button);
                std::cout << ScoreToJson(document).dump(2) << "\n";
            } };
}

} // namespace nv::cli
