// Hostile variants of a real score, each written with nv encode from the score's JSON with one
// kind of value pushed far beyond what a score holds: every command that draws, exports or plays
// must finish within bounds of processor time and memory, either with its output or with a clear
// message (exit status 1, never a signal or an allocation failure). The bounds are generous so
// that a loaded machine does not fail them; what the commands really take is measured in bench/.

#include "support/run_nv.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

#if defined(__SANITIZE_ADDRESS__)
// The compiler defines the macro when it builds with AddressSanitizer. Turned into a constant, it
// can be used in the plain conditions below.
constexpr bool Sanitized = true;
#else
constexpr bool Sanitized = false;
#endif

// Processor seconds and peak resident memory a command may take.
constexpr long MaxSeconds = Sanitized ? 60 : 20;
constexpr long MaxMegabytes = Sanitized ? 1500 : 500;

struct Outcome {
    // Also stays -1 when waiting for the process fails, so that case cannot pass as a success.
    int status { -1 }; // the exit status, or -1 when the process ended by a signal
    double seconds { 0 };
    long megabytes { 0 };
    // Holds all that the command printed, standard output included.
    std::string errors;
};

// Runs nv with its processor time limited (and, without the sanitizers, which reserve address
// space up front, its address space) and measures what it took.
Outcome RunLimited(std::vector<std::string> const& arguments, fs::path const& log)
{
    std::vector<std::string> argv { nv::test::nv_program() };
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    pid_t const child = fork();
    if (child == 0) {
        // Twice the allowed time, so a command that is only somewhat slow still ends by itself and
        // is reported with its real time. One that hangs is ended by a signal and gives status -1.
        rlimit cpu { MaxSeconds * 2, MaxSeconds * 2 };
        setrlimit(RLIMIT_CPU, &cpu);
        if (!Sanitized) {
            // 4 GiB of address space, well above the bound on resident memory: a runaway
            // allocation fails inside the command before it can exhaust the machine.
            rlimit memory { 4ul << 30, 4ul << 30 };
            setrlimit(RLIMIT_AS, &memory);
        }
        // A file needs no reader while the command runs, whereas a full pipe would block it.
        // Truncating removes what the command before left.
        int const out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Both streams share one open file and its position, so neither overwrites the other.
        dup2(out, 1);
        dup2(out, 2);
        std::vector<char*> args;
        for (auto& each : argv)
            args.push_back(each.data());
        // execv finds the end of the arguments by this null pointer.
        args.push_back(nullptr);
        execv(args[0], args.data());
        // Reached only when execv fails. _exit leaves the parent's buffered output and exit
        // handlers alone, and 127 is neither of the accepted statuses.
        _exit(127);
    }
    Outcome outcome;
    int status = 0;
    rusage usage {};
    // wait4 gives the usage of this one child, not a sum over all that have run.
    if (wait4(child, &status, 0, &usage) != child)
        return outcome;
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // User and system time together: 1.5 s and 0.25 s give 1.75.
    outcome.seconds
        = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    // Linux reports the peak in kilobytes, so 512000 becomes 500.
    outcome.megabytes = usage.ru_maxrss / 1024;
    std::ifstream in(log);
    outcome.errors.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return outcome;
}

// The size is the second part of the font text, between the first two colons.
void SetFontSizes(Json& json, std::string const& size)
{
    for (char const* key : { "SymbolFontText", "ChordFontText", "LyricFontText" })
        json["Settings"][key] = "굴림:" + size + ":0:129:0";
    for (auto& text : json["Pages"]["Texts"])
        text["FontText"] = "굴림:" + size + ":0:129:1";
}

// The change edits a copy of the base score in place.
struct Variant {
    std::string name;
    std::function<void(Json&)> change;
};

std::vector<Variant> const Variants {
    { "paper-5000mm", [](Json& json) { json["Pages"]["paperName"] = "Huge 5000X5000(mm)"; } },
    { "paper-negative", [](Json& json) { json["Pages"]["paperName"] = "X -210X-2000000000(mm)"; } },
    { "zoom-100000", [](Json& json) { json["Pages"]["zoom"] = 100000; } },
    { "resolution-1000000", [](Json& json) { json["Pages"]["resolution"] = 1000000; } },
    { "margins",
        [](Json& json) {
            // Each value fits a signed 32-bit integer, but the difference of the two vertical
            // margins, 4000000000, does not.
            json["Pages"]["marginTop"] = -2000000000;
            json["Pages"]["marginBottom"] = 2000000000;
            json["Pages"]["marginLeft"] = 2000000000;
        } },
    { "font-sizes", [](Json& json) { SetFontSizes(json, "2000000000"); } },
    { "line-offsets",
        [](Json& json) {
            for (auto& line : json["Pages"]["Lines"]) {
                line["spaceAbove"] = 2000000000;
                line["indentLeft"] = -2000000000;
                line["measureCount"] = 1;
            }
        } },
    { "many-lines",
        [](Json& json) {
            // Copied before the array is replaced, since the original goes away with it.
            Json const line = json["Pages"]["Lines"].at(0);
            auto& lines = json["Pages"]["Lines"];
            lines = Json::array();
            for (int i = 0; i < 20000; ++i) {
                lines.push_back(line);
                lines.back()["measureCount"] = i % 2 == 0 ? 2000000000 : -5;
                lines.back()["spaceAbove"] = 9000;
            }
        } },
    { "shapes",
        [](Json& json) {
            auto& shapes = json["Pages"]["Shapes"];
            // Starting from a stored shape keeps its other fields as they were; a score without
            // shapes gets an object with only the fields set here.
            Json shape = shapes.empty() ? Json::object() : shapes.at(0);
            for (char const* key : { "X1", "Y1", "CornerWidth" })
                shape[key] = -1e300;
            for (char const* key : { "X2", "Y2", "CornerHeight" })
                shape[key] = 1e300;
            shapes.push_back(shape);
            for (auto& text : json["Pages"]["Texts"])
                text["X"] = 2000000000;
        } },
    { "tempo-1", [](Json& json) { json["Settings"]["Tempo"] = 1; } },
};

TEST(HostileScores, EveryCommandEndsWithinBoundsOrWithAClearMessage)
{
    // The process number keeps test runs at the same time out of each other's files.
    fs::path const folder = fs::temp_directory_path() / ("nv-hostile-" + std::to_string(getpid()));
    fs::create_directories(folder);
    fs::path const base = fs::path(NV_BINARY_DIR) / "examples" / "page_decorations.nvd";
    // The log receives standard output, so it is itself the JSON that is parsed next.
    ASSERT_EQ(RunLimited({ "dump", base.string(), "--json" }, folder / "base.json").status, 0);
    Json base_json;
    {
        std::ifstream in(folder / "base.json");
        base_json = Json::parse(in);
    }
    ASSERT_FALSE(base_json["Pages"]["Lines"].empty());
    for (auto const& variant : Variants) {
        SCOPED_TRACE(variant.name);
        // A fresh copy each time, so the changes do not add up.
        Json json = base_json;
        variant.change(json);
        fs::path const input = folder / (variant.name + ".json");
        fs::path const score = folder / (variant.name + ".nvd");
        // The stream is a temporary, closed at the end of this statement and so complete before
        // encode reads the file.
        std::ofstream(input) << json.dump();
        // Encoding has to accept the variant, or the commands below would have no score to work
        // on.
        ASSERT_EQ(RunLimited({ "encode", input.string(), "-o", score.string() }, folder / "encode.log").status, 0)
            << variant.name;
        // The fuzzers' seeds hold the same variants (fuzz/make_seeds.cpp).
        std::vector<std::vector<std::string>> const commands {
            { "dump", score.string(), "--json" },
            { "layout", score.string(), "--json" },
            { "render", score.string(), "-o", (folder / "page.png").string(), "--trace",
                (folder / "trace.json").string() },
            { "render", score.string(), "--all", "-o", (folder / "pages.pdf").string(), "--dpi", "600" },
            { "musicxml", score.string(), "-o", (folder / "score.musicxml").string() },
            { "midi", score.string(), "-o", (folder / "score.mid").string() },
            { "audio", score.string(), "-o", (folder / "score.wav").string() },
        };
        for (auto const& command : commands) {
            Outcome const outcome = RunLimited(command, folder / "command.log");
            // dump and layout have only three words, hence the test of the size.
            std::string const what = variant.name + ": nv " + command[0] + " " + (command.size() > 3 ? command[3] : "");
            EXPECT_TRUE(outcome.status == 0 || outcome.status == 1) << what << " ended with " << outcome.status << "\n"
                                                                    << outcome.errors.substr(0, 2000);
            if (outcome.status == 1) {
                EXPECT_FALSE(outcome.errors.empty()) << what;
                // A caught allocation failure could still end with status 1 and a message, so the
                // text is searched too.
                EXPECT_EQ(outcome.errors.find("bad_alloc"), std::string::npos) << what << ": " << outcome.errors;
            }
            EXPECT_LE(outcome.seconds, MaxSeconds) << what;
            EXPECT_LE(outcome.megabytes, MaxMegabytes) << what;
            std::cout << what << ": status " << outcome.status << ", " << outcome.seconds << " s, " << outcome.megabytes
                      << " MB\n";
        }
    }
    fs::remove_all(folder);
}

} // namespace
