/*
 * Registers a subcommand that writes one line per MIDI output port to standard output: id, a tab,
 * then name.
 */
#include "commands.h"

#include <iostream>

namespace nv::cli {

Command AddPortsCommand(CLI::App& app)
{
    auto* sub = app.add_subcommand("ports", "List the MIDI output ports that nv play --port accepts");
    return { sub, [] {
                for (auto const& port : Native().Midi().Ports())
                    std::cout << port.id << "\t" << port.name << "\n";
            } };
}

} // namespace nv::cli
