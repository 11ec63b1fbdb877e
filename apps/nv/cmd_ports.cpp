#include "commands.h"

#include "platform/native/midi_devices.h"

#include <iostream>

namespace nv::cli {

Command AddPortsCommand(CLI::App& app)
{
    auto* sub = app.add_subcommand("ports", "List the MIDI output ports that nv play --port accepts");
    return { sub, [] {
                for (auto const& port : native::ListMidiPorts())
                    std::cout << port.id << "\t" << port.name << "\n";
            } };
}

} // namespace nv::cli
