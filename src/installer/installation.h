#pragma once

// One installation in its stages. A front end (the window or --quiet) shows each step's status
// text, runs its work, then waits the step's pause before the next; an InstallError from the work
// ends the sequence at that step.
//
//   Prepare    nothing but the pause
//   Stage 1/4  unregister the older viewer and delete the old program and viewer bundle
//   Stage 2/4  write the program and the viewer bundle into the library folder
//   Stage 3/4  write the music font into the font folder unless a file is there already
//   Stage 4/4  register the viewer; install the font's face unless fontconfig knows it already

#include "installer/install_folders.h"
#include "installer/install_services.h"
#include "installer/payload.h"

#include <array>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace nv::installer {

enum class InstallStage { Prepare, Unregister, WriteLibrary, WriteFont, Register };

struct InstallStep {
    InstallStage stage;
    std::string_view status;
    std::chrono::milliseconds pause;
};

extern std::array<InstallStep, 5> const InstallSteps;

// Copies the font file into fontconfig's folder of the installation (never over a file that is
// there) and refreshes fontconfig's cache of that folder; nothing happens without the font file.
void InstallFont(InstallFolders const& folders, ProcessRunner& runner);

class Installation {
public:
    Installation(InstallFolders folders, std::vector<PayloadEntry> payload, ProcessRunner& runner, FontCatalog& fonts);

    // The work of one stage; raises InstallError when it cannot be done.
    void Run(InstallStage stage);

    InstallFolders const& Folders() const { return m_folders; }

private:
    void WriteLibrary();
    void WriteFont();

    InstallFolders m_folders;
    std::vector<PayloadEntry> m_payload;
    ProcessRunner& m_runner;
    FontCatalog& m_fonts;
};

// Drives the steps: show(status) before each step's work, wait(pause, next) between steps, and at
// the end finished(error), where error is empty after a complete installation and the message of
// the failed step otherwise. The status of a failed step stays as it was.
struct InstallDriver {
    std::function<void(std::string_view status)> show;
    std::function<void(std::chrono::milliseconds pause, std::function<void()> next)> wait;
    std::function<void(std::string const& error)> finished;
};
void RunInstallation(Installation& installation, InstallDriver driver, std::size_t first_step = 0);

} // namespace nv::installer
