#include "commands.h"

#include "document/errors.h"
#include "fileio/musicxml_export.h"
#include "layout/analysis.h"
#include "mxl_archive.h"
#include "native_services.h"

#include <filesystem>
#include <fstream>
#include <memory>

namespace nv::cli {

Command AddMusicXmlCommand(CLI::App& app)
{
    struct Options {
        std::string input;
        std::string output;
    };
    auto options = std::make_shared<Options>();
    auto* sub = app.add_subcommand("musicxml", "Export a score as MusicXML 4.0 (.musicxml, or compressed .mxl)");
    sub->add_option("FILE", options->input, "Score file or http(s) address")->required();
    sub->add_option(
           "-o,--output", options->output, "File to write: .musicxml (or .xml), or .mxl for the compressed form")
        ->required();
    return { sub, [options] {
                TNoteData document;
                OpenScore(options->input, document);
                AnalyseDocument(document);
                // Pagination gives the page size, the margins and the line and page breaks.
                auto& pages = document.Pages;
                pages.SetPaper(pages.paperName);
                pages.Paginate(document);
                std::string const xml = musicxml::ExportMusicXml(document, Native().Text());

                std::filesystem::path const path(options->output);
                std::string data = xml;
                if (path.extension() == ".mxl") {
                    std::filesystem::path inner = path.filename();
                    inner.replace_extension(".musicxml");
                    data = MxlArchive(inner.string(), xml);
                }
                std::ofstream file(options->output, std::ios::binary);
                file.write(data.data(), static_cast<std::streamsize>(data.size()));
                if (!file)
                    throw EError("cannot write " + options->output);
            } };
}

} // namespace nv::cli
