/*
 * Lays a score out on pages for a given resolution, paper, zoom and orientation, and prints the
 * result as text or JSON. The command's options overwrite the page settings that came with the
 * document, Paginate then works on those settings, and the report is made from the same page
 * object. Nothing is written back to the score file.
 */
#include "commands.h"
#include "layout/page_layout.h"
#include "layout_report.h"

#include <iostream>
#include <memory>

namespace nv::cli {

Command AddLayoutCommand(CLI::App& app)
{
    struct Options {
        std::string file;
        std::string paper;
        int dpi { 96 };
        // 0 means not given. The range check starts at 1, so a typed value cannot be mistaken for
        // it.
        int zoom { 0 };
        bool landscape { false };
        bool json { false };
    };
    auto options = std::make_shared<Options>();
    auto* sub = app.add_subcommand("layout", "Lay the score out on pages and print its lines");
    sub->add_option("FILE", options->file, "Score file or http(s) address")->required();
    sub->add_flag("--json", options->json, "Print JSON");
    sub->add_option("--paper", options->paper, "Paper text, such as \"A4용지 210X297(mm)\" (default: the file's)");
    sub->add_option("--dpi", options->dpi, "Resolution in dots per inch")
        ->capture_default_str()
        ->check(CLI::Range(1, 100000));
    sub->add_option("--zoom", options->zoom, "Size of the notation in percent (default: the file's)")
        ->check(CLI::Range(1, 100000));
    sub->add_flag("--landscape", options->landscape, "Landscape orientation");
    return { sub, [options] {
                TNoteData document;
                OpenScore(options->file, document);
                auto& pages = document.Pages;
                pages.resolution = options->dpi;
                if (options->zoom > 0)
                    pages.zoom = options->zoom;
                // Without the flag the orientation already in the document stays.
                if (options->landscape)
                    pages.orientation = static_cast<std::int32_t>(Orientation::Landscape);
                // A typed paper name goes through StoredText to take the CP949 form of stored
                // texts; the document's own name is passed as it is.
                pages.SetPaper(options->paper.empty() ? pages.paperName : StoredText(options->paper));
                Paginate(pages, document);
                if (options->json)
                    std::cout << LayoutToJson(pages).dump(2) << "\n";
                else
                    std::cout << DescribeLayout(pages);
            } };
}

} // namespace nv::cli
