// nv: the command-line face of the viewer engine. It opens scores as the viewer does and prints
// what it finds, and writes scores back from their JSON view.
//
// Exit status: 0 when the command did its work, 1 when a score or an input was refused or a
// file could not be read or written (the reason goes to standard error), 2 for a command line
// that does not parse.

#include "commands.h"

#include <iostream>
#include <vector>

namespace {

constexpr int ExitDone = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

} // namespace

int main(int argc, char** argv)
{
    CLI::App app { "nv - reads, lays out, summarises and writes NV scores", "nv" };
    app.require_subcommand(1);

    // One line per command; each command's options and work are in its own file.
    std::vector<nv::cli::Command> const commands = {
        nv::cli::AddInfoCommand(app),
        nv::cli::AddDumpCommand(app),
        nv::cli::AddEncodeCommand(app),
        nv::cli::AddLayoutCommand(app),
        nv::cli::AddEventsCommand(app),
        nv::cli::AddMidiCommand(app),
        nv::cli::AddMusicXmlCommand(app),
        nv::cli::AddPortsCommand(app),
        nv::cli::AddAudioCommand(app),
        nv::cli::AddPlayCommand(app),
        nv::cli::AddRenderCommand(app),
        nv::cli::AddOpenCommand(app),
        nv::cli::AddServeCommand(app),
        nv::cli::AddViewCommand(app),
        nv::cli::AddTransposeCommand(app),
        nv::cli::AddDisplayCommand(app),
        nv::cli::AddPrintersCommand(app),
        nv::cli::AddPrintCommand(app),
    };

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
        for (auto const& command : commands) {
            if (command.app->parsed())
                command.run();
        }
    } catch (nv::cli::UsageError const& error) {
        std::cerr << "nv: " << error.what() << "\n";
        return ExitUsage;
    } catch (std::exception const& error) {
        std::cerr << "nv: " << error.what() << "\n";
        return ExitFailed;
    }
    return ExitDone;
}
