#pragma once

// A private home for installer tests: HOME, the XDG folders and a fontconfig configuration that
// sees only the fonts under that home, all in a temporary folder removed at the end.

#include "installer/install_folders.h"
#include "installer/install_services.h"
#include "installer/installation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <list>
#include <set>
#include <string>
#include <vector>

namespace nv::installer::testing {

// Remembers the programs it was asked to run and runs them.
class RecordingRunner final : public ProcessRunner {
public:
    int Run(std::vector<std::string> const& argv) override
    {
        runs.push_back(argv);
        return m_real.Run(argv);
    }
    bool Ran(std::string const& program) const
    {
        for (auto const& run : runs)
            if (!run.empty() && run[0] == program)
                return true;
        return false;
    }
    std::vector<std::vector<std::string>> runs;

private:
    SpawnProcessRunner m_real;
};

class InstallerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The payload of a test installer: the given program bytes, a two-file bundle and the music font.
    std::vector<PayloadEntry> Payload(std::string const& program = "#!/bin/sh\necho nv\n");
    // Runs every step without pauses; answers the error ("" when it completed) and keeps the
    // statuses shown.
    std::string Install(std::vector<PayloadEntry> payload);
    // Every file and folder under the home, relative to it.
    std::set<std::string> Tree() const;
    // Whether fc-list, run in the private home, lists the music face.
    bool FcListFindsMusicFace() const;

    std::filesystem::path home;
    InstallFolders folders;
    RecordingRunner runner;
    FontconfigCatalog fonts;
    std::vector<std::string> shown;
    std::vector<std::chrono::milliseconds> pauses;
    std::string fontBytes;

private:
    std::list<std::string> m_keep;
};

} // namespace nv::installer::testing
