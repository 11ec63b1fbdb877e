// nv: the command-line face of the viewer engine. It opens scores as the viewer does and prints
// what it finds, and writes scores back from their JSON view.
//
// Exit status: 0 when the command did its work, 1 when a score or an input was refused or a
// file could not be read or written (the reason goes to standard error), 2 for a command line
// that does not parse.

#include "document/errors.h"
#include "fileio/score_file.h"
#include "layout/analysis.h"
#include "layout_report.h"
#include "platform/interfaces/http_client.h"
#include "platform/interfaces/text_codec.h"
#include "score_info.h"
#include "score_json.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

constexpr int ExitDone = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

// A failure that is the command line's fault rather than the score's.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

bool is_web_address(std::string const& source)
{
    return source.rfind("http://", 0) == 0 || source.rfind("https://", 0) == 0;
}

// The file name of a web address: its last path segment without query or fragment, which is
// what the viewer names a downloaded score by.
std::string web_file_name(std::string const& address)
{
    std::string path = address.substr(address.find("//") + 2);
    path = path.substr(0, path.find_first_of("?#"));
    auto const slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string {} : path.substr(slash + 1);
}

// Names on the command line are UTF-8; the document keeps its texts as CP949.
std::string stored_text(std::string const& utf8)
{
    auto cp949 = nv::platform::Utf8ToCp949(utf8);
    return cp949 ? *cp949 : utf8;
}

// Opens a local file or a web address as the viewer does; raises on a refused score.
void open_score(std::string const& source, nv::TNoteData& document)
{
    bool loaded = false;
    try {
        if (is_web_address(source)) {
            std::string const name = web_file_name(source);
            nv::Bytes stream = nv::platform::HttpGet(source);
            loaded = document.LoadFromStream(stream, stored_text(name));
        } else {
            // The operating system gets the path as typed; the document's name is its stored form.
            loaded = document.LoadFromFile(source);
            if (loaded)
                document.FileName = stored_text(source);
        }
    } catch (nv::EHttpError const&) {
        throw; // its message already names the address
    } catch (nv::NvError const& error) {
        throw nv::NvError(source + ": " + error.what());
    }
    if (!loaded)
        throw nv::NvError("not a score file: " + source);
}

void run_info(std::string const& source)
{
    nv::TNoteData document;
    open_score(source, document);
    std::cout << nv::DescribeScore(document);
}

void run_dump(std::string const& source, bool analyse)
{
    nv::TNoteData document;
    open_score(source, document);
    if (analyse)
        nv::AnalyseDocument(document);
    std::cout << nv::ScoreToJson(document).dump(2) << "\n";
}

void run_encode(std::string const& input, std::string const& output, std::string const& version)
{
    std::ifstream file(input, std::ios::binary);
    if (!file)
        throw nv::EError("cannot read " + input);
    nlohmann::ordered_json json;
    try {
        json = nlohmann::ordered_json::parse(file);
    } catch (nlohmann::json::exception const& error) {
        throw nv::NvError(input + ": not valid JSON: " + error.what());
    }
    nv::TNoteData document;
    nv::ScoreFromJson(json, document);
    nv::SaveScoreFile(document, output, version);
}

struct LayoutOptions {
    std::string paper;
    int dpi { 96 };
    int zoom { 0 };
    bool landscape { false };
    bool json { false };
};

void run_layout(std::string const& source, LayoutOptions const& options)
{
    nv::TNoteData document;
    open_score(source, document);
    auto& pages = document.Pages;
    pages.resolution = options.dpi;
    if (options.zoom > 0)
        pages.zoom = options.zoom;
    if (options.landscape)
        pages.orientation = static_cast<std::int32_t>(nv::Orientation::Landscape);
    pages.SetPaper(options.paper.empty() ? pages.paperName : stored_text(options.paper));
    pages.noteData = &document;
    pages.Paginate();
    if (options.json)
        std::cout << nv::LayoutToJson(pages).dump(2) << "\n";
    else
        std::cout << nv::DescribeLayout(pages);
}

} // namespace

int main(int argc, char** argv)
{
    CLI::App app { "nv - reads, summarises and writes NV scores", "nv" };
    app.require_subcommand(1);

    std::string info_file;
    auto* info = app.add_subcommand("info", "Print a readable summary of a score");
    info->add_option("FILE", info_file, "Score file or http(s) address")->required();

    std::string dump_file;
    bool dump_json = false;
    bool analyse = false;
    auto* dump = app.add_subcommand("dump", "Print everything a score stores as JSON");
    dump->add_option("FILE", dump_file, "Score file or http(s) address")->required();
    dump->add_flag("--json", dump_json, "Print JSON (the only output form)")->required();
    dump->add_flag("--analyse", analyse,
        "Run the viewer's analysis after loading (tie-ins, kans, start times, sounding keys, lyrics)");

    std::string layout_file;
    LayoutOptions layout_options;
    auto* layout = app.add_subcommand("layout", "Lay the score out on pages and print its lines");
    layout->add_option("FILE", layout_file, "Score file or http(s) address")->required();
    layout->add_flag("--json", layout_options.json, "Print JSON");
    layout->add_option(
        "--paper", layout_options.paper, "Paper text, such as \"A4용지 210X297(mm)\" (default: the file's)");
    layout->add_option("--dpi", layout_options.dpi, "Resolution in dots per inch")
        ->capture_default_str()
        ->check(CLI::Range(1, 100000));
    layout->add_option("--zoom", layout_options.zoom, "Size of the notation in percent (default: the file's)")
        ->check(CLI::Range(1, 100000));
    layout->add_flag("--landscape", layout_options.landscape, "Landscape orientation");

    std::string encode_input;
    std::string encode_output;
    std::string format_version = nv::TNoteData::CurrentFormatVersion();
    auto* encode = app.add_subcommand("encode", "Write a score file from its JSON view");
    encode->add_option("IN", encode_input, "JSON input")->required();
    encode->add_option("-o,--output", encode_output, "Score file to write")->required();
    encode->add_option("--format-version", format_version, "Write the layout of an older format version")
        ->capture_default_str();

    try {
        app.parse(argc, argv);
    } catch (CLI::CallForHelp const& e) {
        return app.exit(e);
    } catch (CLI::CallForAllHelp const& e) {
        return app.exit(e);
    } catch (CLI::CallForVersion const& e) {
        return app.exit(e);
    } catch (CLI::ParseError const& e) {
        app.exit(e);
        return ExitUsage;
    }

    try {
        if (info->parsed())
            run_info(info_file);
        else if (dump->parsed())
            run_dump(dump_file, analyse);
        else if (layout->parsed())
            run_layout(layout_file, layout_options);
        else if (encode->parsed())
            run_encode(encode_input, encode_output, format_version);
    } catch (UsageError const& error) {
        std::cerr << "nv: " << error.what() << "\n";
        return ExitUsage;
    } catch (std::exception const& error) {
        std::cerr << "nv: " << error.what() << "\n";
        return ExitFailed;
    }
    return ExitDone;
}
