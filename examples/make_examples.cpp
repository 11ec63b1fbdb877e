// Writes every example score into the folder given on the command line.

#include "examples.h"

#include <exception>
#include <filesystem>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: nv_make_examples OUTPUT_FOLDER\n";
        return 2;
    }
    std::filesystem::path const folder = argv[1];
    try {
        // Missing parent folders are made too, and an existing folder is no error.
        std::filesystem::create_directories(folder);
        for (auto const& example : nv::examples::AllExamples()) {
            // A new builder for each example keeps tracks and page texts from carrying over into
            // the next file.
            nv::score::ScoreBuilder score;
            example.build(score);
            score.save((folder / (example.name + ".nvd")).string(), example.version);
        }
    } catch (std::exception const& error) {
        // Verse and note count mismatches thrown by the song builders also land here, ending the
        // run; files already saved stay.
        std::cerr << "nv_make_examples: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
