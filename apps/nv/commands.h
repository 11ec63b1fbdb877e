#pragma once

// The subcommands of nv. Each lives in its own file and adds itself to the command line with an
// Add...Command function; main.cpp lists them and runs the one that was given.

#include "document/note_data.h"
#include "native_services.h"

#include <CLI/CLI.hpp>

#include <functional>
#include <stdexcept>
#include <string>

namespace nv::cli {

// A failure that is the command line's fault rather than the score's (exit status 2).
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Command {
    CLI::App* app { nullptr };
    std::function<void()> run;
};

Command AddInfoCommand(CLI::App& app);
Command AddDumpCommand(CLI::App& app);
Command AddEncodeCommand(CLI::App& app);
Command AddLayoutCommand(CLI::App& app);
Command AddEventsCommand(CLI::App& app);
Command AddMidiCommand(CLI::App& app);
Command AddMusicXmlCommand(CLI::App& app);
Command AddPortsCommand(CLI::App& app);
Command AddAudioCommand(CLI::App& app);
Command AddPlayCommand(CLI::App& app);
Command AddRenderCommand(CLI::App& app);
Command AddOpenCommand(CLI::App& app);
Command AddServeCommand(CLI::App& app);
Command AddViewCommand(CLI::App& app);
Command AddTransposeCommand(CLI::App& app);
Command AddDisplayCommand(CLI::App& app);
Command AddPrintersCommand(CLI::App& app);
Command AddPrintCommand(CLI::App& app);

// How long opening a web address waits for the server to accept the connection.
inline constexpr std::int32_t ConnectTimeoutMs = 30000;

// Opens a local file or an http(s) address as the viewer does; raises on a refused score.
void OpenScore(std::string const& source, TNoteData& document);
// Opens a local score file with LoadFromFile and analyses it as the viewer does after a load; a
// file that LoadFromFile refuses is the command line's fault (UsageError).
void LoadScoreAsViewer(std::string const& file, TNoteData& document);
// Clicks the viewer's transposition button "▲" (steps > 0) or "▼" (steps < 0) |steps| times on an
// analysed document.
void TransposeAsViewer(TNoteData& document, std::int32_t steps);
// Names and texts on the command line are UTF-8; the document keeps its texts as CP949.
std::string StoredText(std::string const& utf8);

} // namespace nv::cli
