#include "commands.h"

#include "platform/native/printers_cups.h"

#include <iostream>

namespace nv::cli {

namespace {

void RunPrinters()
{
    // One line per printer: "*" marks the default, then the name and what CUPS says of it.
    for (auto const& dest : platform::ListCupsDestinations())
        std::cout << (dest.is_default ? "* " : "  ") << dest.name
                  << (dest.description.empty() ? "" : "\t" + dest.description) << "\n";
}

} // namespace

Command AddPrintersCommand(CLI::App& app)
{
    auto* sub = app.add_subcommand("printers", "List the printers (CUPS destinations); * marks the default");
    return { sub, [] { RunPrinters(); } };
}

} // namespace nv::cli
