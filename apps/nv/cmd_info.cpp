/*
 * Loads a score from a file or web address and prints the text DescribeScore makes of it; errors
 * from loading pass out of the callback to its caller.
 */
#include "commands.h"
#include "score_info.h"

#include <iostream>
#include <memory>

namespace nv::cli {

Command AddInfoCommand(CLI::App& app)
{
    auto file = std::make_shared<std::string>();
    auto* sub = app.add_subcommand("info", "Print a readable summary of a score");
    sub->add_option("FILE", *file, "Score file or http(s) address")->required();
    return { sub, [file] {
                TNoteData document;
                OpenScore(*file, document);
                std::cout << DescribeScore(document);
            } };
}

} // namespace nv::cli
