#include "commands.h"

#include "platform/native/printers_cups.h"

#include <iostream>

namespace nv::cli {

namespace {

void RunPrinters()
{
    // One line per printer: "*" marks the default, then the name, what CUPS says of it and the
    // paper it prints on.
    for (auto const& dest : platform::ListCupsDestinations())
        std::cout << (dest.is_default ? "* " : "  ") << dest.name << "\t" << dest.description << "\t"
                  << (dest.paper.empty() ? "paper unknown" : "paper " + dest.paper) << "\n";
}

} // namespace

Command AddPrintersCommand(CLI::App& app)
{
    auto* sub = app.add_subcommand("printers", "List the printers (CUPS destinations); * marks the default");
    return { sub, [] { RunPrinters(); } };
}

} // namespace nv::cli
