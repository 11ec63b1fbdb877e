/*
 * Prints a score by working the print dialog object from code: command-line options become values
 * of the dialog's controls, and a click on its button starts the job. Before the dialog gets the
 * score, it is loaded, analysed, given its paper, paginated and, if asked, transposed. The dialog
 * answers through two callbacks and through the state of its controls; from these the run draws
 * its progress bar, prints its summary on standard error and decides whether to fail.
 */
#include "commands.h"
#include "layout/page_layout.h"
#include "page_drawing.h"
#include "progress_bar.h"

#include "control/control_texts.h"
#include "control/note_print_form.h"
#include "control/paper_list.h"
#include "document/errors.h"
#include "document/font_text.h"
#include "layout/analysis.h"
#include "platform/native/printers_cups.h"

#include <iostream>
#include <memory>

namespace nv::cli {

namespace {

struct PrintOptions {
    std::string file;
    std::string printer;
    bool all { false };
    // 0 means that --current was not given, as the option itself accepts only 1 and up.
    int current { 0 };
    std::string range;
    int copies { 1 };
    int dpi { 0 }; // 0 takes the printer's own resolution, as the dialog does
    int pen { 0 }; // 0 takes the document's remembered pen width
    std::string paper;
    bool landscape { false };
    int transpose { 0 };
};

// The paper as the dialog shows it: the paper list's text when the list has it.
std::string shown_paper(std::string const& stored, std::string const& typed)
{
    for (auto const& item : control::PaperItems)
        if (stored == item.stored)
            return item.shown;
    // With no match and no --paper, this is the empty string.
    return typed;
}

void RunPrint(PrintOptions const& options)
{
    platform::CupsPrintSystem system(Native().Canvases());
    print::TPtxPrinter printer(system);
    if (!options.printer.empty())
        printer.SelectPrinter(options.printer, "", "");

    TNoteData document;
    OpenScore(options.file, document);
    AnalyseDocument(document);
    auto& pages = document.Pages;
    // The flag can only turn landscape on; without it the orientation read from the file stands.
    if (options.landscape)
        pages.orientation = static_cast<std::int32_t>(Orientation::Landscape);
    // Text from the command line is UTF-8 and has to be converted first, while the document's own
    // paper name is already in stored form.
    std::string const paper = options.paper.empty() ? pages.paperName : StoredText(options.paper);
    pages.SetPaper(paper);
    Paginate(pages, document);
    if (options.transpose != 0)
        TransposeAsViewer(document, options.transpose);

    print::TFmNotePrint dialog(&printer);
    std::vector<std::string> messages;
    dialog.show_message = [&messages](std::string const& text, std::function<void()> closed) {
        // Nobody is there to dismiss a message, so it is kept for the checks below and reported as
        // closed at once.
        messages.push_back(text);
        closed();
    };
    bool progress_shown = false;
    dialog.form_changed = [&dialog, &progress_shown] {
        auto const& bar = dialog.Form()["ProgressBar1"];
        // A maximum of 0 gives the bar no scale, so nothing is drawn and no line end is owed
        // afterwards.
        if (bar.maxValue > 0) {
            DrawProgress(bar.value, bar.maxValue);
            progress_shown = true;
        }
    };
    dialog.PrintFont = make_font(control::texts::MusicFace, control::texts::MusicSize);
    // The dialog gets a pointer, so the document must outlive it; being declared earlier, it is
    // destroyed later.
    dialog.SourceNoteData = &document;
    dialog.SetPaper(shown_paper(paper, options.paper), paper);
    dialog.CurrentPage = options.current;
    // The orientation's number serves directly as the index in the radio group, so both must keep
    // the same order.
    dialog.Form()["rg_Ori"].itemIndex = pages.orientation;
    dialog.FormShow();
    // A disabled button after opening means the dialog cannot print; its last message, if it gave
    // one, becomes the error.
    if (!dialog.Form()["BitBtn1"].enabled)
        throw NvError(messages.empty() ? print::print_texts::NoPrinter : messages.back());

    auto const& info = printer.Info();
    std::cerr << dialog.Form()["st_name"].caption << ": paper " << info.paper_name << ", " << info.pixels_per_inch_x
              << " dpi, printable area " << info.page_width_px << " x " << info.page_height_px << " px at "
              << info.physical_offset_x << ", " << info.physical_offset_y << "\n";
    // The advice beyond its fixed lines: the score's paper is not the printer's.
    auto const& advice = dialog.Form()["Memo1"].items;
    for (std::size_t i = std::size(print::print_texts::Advice); i < advice.size(); ++i)
        std::cerr << advice[i] << "\n";
    if (options.dpi > 0)
        dialog.SetValue("se_dpi", options.dpi);
    if (options.pen > 0)
        dialog.SetValue("se_penwidth", options.pen);
    dialog.SetValue("st_count", options.copies);
    // A range goes before a single page, and with neither the dialog keeps the print range it
    // opened with.
    if (!options.range.empty()) {
        dialog.SelectItem("rg_printRange", static_cast<std::int32_t>(print::PrintRange::TypedPages));
        dialog.SetText("Edt_page", options.range);
    } else if (options.current > 0) {
        dialog.SelectItem("rg_printRange", static_cast<std::int32_t>(print::PrintRange::CurrentPage));
    }
    // Messages from opening the dialog must not be mistaken for the outcome of the click.
    messages.clear();
    dialog.Click("BitBtn1");
    if (progress_shown)
        std::cerr << "\n";
    // Only a final message equal to the Done text counts as success: any other last message is
    // thrown as the error, and silence becomes "nothing printed".
    if (messages.empty() || messages.back() != print::print_texts::Done)
        throw NvError(messages.empty() ? "nothing printed" : messages.back());
    std::cerr << messages.back() << " (" << dialog.PagesDrawn().size() << " pages)\n";
}

} // namespace

Command AddPrintCommand(CLI::App& app)
{
    // The parser writes into these fields after this function has returned, so the returned action
    // shares ownership and keeps them alive until it runs.
    auto options = std::make_shared<PrintOptions>();
    auto* sub = app.add_subcommand("print", "Print pages of the score as the viewer's print dialog does");
    sub->add_option("FILE", options->file, "Score file or http(s) address")->required();
    sub->add_option("--printer", options->printer, "Printer name or ipp:// address (default: the default printer)");
    auto* all = sub->add_flag("--all", options->all, "Print every page (the default)");
    auto* current
        = sub->add_option("--current", options->current, "Print only this page, from 1")->check(CLI::PositiveNumber);
    auto* range = sub->add_option("--range", options->range, "Print pages A-B, counted from 0 as the dialog does");
    // Any two of the three page choices together are refused while parsing, before RunPrint is
    // reached.
    all->excludes(current, range);
    current->excludes(range);
    sub->add_option("--copies", options->copies, "Copies, one job printed that many times where the printer can")
        ->capture_default_str()
        ->check(CLI::Range(1, 1000));
    sub->add_option("--dpi", options->dpi, "Print resolution (default: the printer's)")->check(CLI::Range(1, 100000));
    sub->add_option("--pen", options->pen, "Pen width (default: the score's, else 2)")->check(CLI::Range(1, 1000));
    sub->add_option("--paper", options->paper, "Paper text, such as \"A4용지 210X297(mm)\" (default: the file's)");
    sub->add_flag("--landscape", options->landscape, "Landscape orientation");
    sub->add_option("--transpose", options->transpose, "Transpose by semitones first, as the viewer's buttons do");
    return { sub, [options] { RunPrint(*options); } };
}

} // namespace nv::cli
