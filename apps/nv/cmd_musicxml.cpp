#include "commands.h"
#include "layout/page_layout.h"
#include "progress_bar.h"

#include "document/errors.h"
#include "fileio/musicxml_export.h"
#include "layout/analysis.h"
#include "mxl_archive.h"
#include "native_services.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <set>
#include <vector>

namespace nv::cli {

namespace {

namespace fs = std::filesystem;

// The score's MusicXML text, or the compressed archive of it for an output named .mxl.
std::string ExportedData(std::string const& input, fs::path const& output)
{
    TNoteData document;
    OpenScore(input, document);
    AnalyseDocument(document);
    // Pagination gives the page size, the margins and the line and page breaks.
    auto& pages = document.Pages;
    pages.SetPaper(pages.paperName);
    Paginate(pages, document);
    std::string const xml = musicxml::ExportMusicXml(document, Native().Text());
    if (output.extension() != ".mxl")
        return xml;
    fs::path inner = output.filename();
    inner.replace_extension(".musicxml");
    return MxlArchive(inner.string(), xml);
}

void WriteFile(fs::path const& output, std::string const& data)
{
    std::ofstream file(output, std::ios::binary);
    file.write(data.data(), static_cast<std::streamsize>(data.size()));
    if (!file)
        throw NvError("cannot write " + output.string());
}

bool IsScoreFile(fs::path const& path)
{
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".nvd";
}

// The .nvd files under a folder and its subfolders, in name order. Links to folders are not
// followed, so a folder that links to itself is read once.
std::vector<fs::path> ScoresUnder(fs::path const& folder)
{
    std::vector<fs::path> scores;
    std::error_code error;
    fs::recursive_directory_iterator walk(folder, fs::directory_options::skip_permission_denied, error);
    if (error)
        throw UsageError("cannot read the folder " + folder.string() + ": " + error.message());
    for (; walk != fs::recursive_directory_iterator(); walk.increment(error)) {
        if (error)
            throw NvError("cannot read the folder " + folder.string() + ": " + error.message());
        if (walk->is_regular_file(error) && IsScoreFile(walk->path()))
            scores.push_back(walk->path());
    }
    std::sort(scores.begin(), scores.end());
    return scores;
}

// The output of one score of the folder: its place under the folder, taken to the output folder,
// with the export's extension. The folders on the way are made here; a link in the way, which
// this run did not make, is refused rather than written through.
fs::path OutputFor(fs::path const& score, fs::path const& folder, fs::path const& out_folder, char const* extension)
{
    fs::path const relative = score.lexically_relative(folder);
    fs::path output = out_folder / relative;
    output.replace_extension(extension);
    fs::path walked = out_folder;
    for (auto part = relative.begin(); part != relative.end(); ++part) {
        walked /= std::next(part) == relative.end() ? output.filename() : *part;
        std::error_code error;
        if (fs::is_symlink(fs::symlink_status(walked, error)))
            throw NvError(walked.string() + " is a link; not written through");
        if (std::next(part) != relative.end() && !fs::is_directory(walked, error)
            && !fs::create_directory(walked, error))
            throw NvError("cannot make the folder " + walked.string() + (error ? ": " + error.message() : ""));
    }
    return output;
}

// Exports every score under a folder into the output folder. A score that fails is named and the
// others go on; the command fails when any did.
void ExportFolder(fs::path const& folder, fs::path const& out_folder, bool compressed)
{
    std::vector<fs::path> const scores = ScoresUnder(folder);
    if (scores.empty())
        throw UsageError("no .nvd files under " + folder.string());
    std::error_code error;
    if (fs::exists(out_folder, error) && !fs::is_directory(out_folder, error))
        throw UsageError(out_folder.string() + " is not a folder");
    fs::create_directories(out_folder, error);
    if (error)
        throw NvError("cannot make the folder " + out_folder.string() + ": " + error.message());

    char const* extension = compressed ? ".mxl" : ".musicxml";
    std::set<fs::path> written;
    std::vector<std::string> failures;
    auto const total = static_cast<std::int32_t>(scores.size());
    DrawProgress(0, total);
    for (std::int32_t done = 0; done < total; ++done) {
        fs::path const& score = scores[static_cast<std::size_t>(done)];
        try {
            fs::path const output = OutputFor(score, folder, out_folder, extension);
            // Names that differ only in the case of ".nvd" would land on one output.
            if (!written.insert(output).second)
                throw NvError(output.string() + " was written from another score of this folder");
            WriteFile(output, ExportedData(score.string(), output));
        } catch (std::exception const& failure) {
            std::string message = failure.what();
            // Messages of a score's reader already name the file.
            if (message.find(score.string()) == std::string::npos)
                message = score.string() + ": " + message;
            failures.push_back(message);
            std::cerr << "\n" << message << "\n";
        }
        DrawProgress(done + 1, total);
    }
    std::cerr << "\n";
    std::int32_t const exported = total - static_cast<std::int32_t>(failures.size());
    std::cerr << exported << " of " << total << " scores exported to " << out_folder.string() << "\n";
    if (!failures.empty())
        throw NvError(std::to_string(failures.size()) + " of " + std::to_string(total) + " scores failed");
}

} // namespace

Command AddMusicXmlCommand(CLI::App& app)
{
    struct Options {
        std::string input;
        std::string output;
        bool compressed { false };
    };
    auto options = std::make_shared<Options>();
    auto* sub = app.add_subcommand(
        "musicxml", "Export a score as MusicXML 4.0 (.musicxml, or compressed .mxl), or every score under a folder");
    sub->add_option("FILE", options->input, "Score file or http(s) address, or a folder of scores")->required();
    sub->add_option("-o,--output", options->output,
           "File to write: .musicxml (or .xml), or .mxl for the compressed form; for a folder, the folder to "
           "write into")
        ->required();
    sub->add_flag("--mxl", options->compressed, "For a folder: write compressed .mxl files");
    return { sub, [options] {
                std::error_code error;
                if (fs::is_directory(options->input, error)) {
                    ExportFolder(options->input, options->output, options->compressed);
                    return;
                }
                fs::path const output(options->output);
                WriteFile(output, ExportedData(options->input, output));
            } };
}

} // namespace nv::cli
