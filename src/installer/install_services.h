#pragma once

// What an installation asks of the machine besides files: starting the desktop's tools and asking
// fontconfig for a face. Tests hand in their own to see the argument vectors and to steer answers.

#include <string>
#include <vector>

namespace nv::installer {

class ProcessRunner {
public:
    virtual ~ProcessRunner() = default;
    // Runs a program with its arguments as they are (never through a shell) and waits for it;
    // answers its exit status, or -1 when it could not be started or did not end normally.
    virtual int Run(std::vector<std::string> const& argv) = 0;
};

class FontCatalog {
public:
    virtual ~FontCatalog() = default;
    // True when fontconfig lists a font whose family is face (whole name, ignoring case).
    virtual bool IsFontInstalled(std::string const& face) = 0;
};

// Runs programs with posix_spawnp; their output goes to /dev/null.
class SpawnProcessRunner final : public ProcessRunner {
public:
    int Run(std::vector<std::string> const& argv) override;
};

// Asks a freshly loaded fontconfig configuration each time, so that a face installed a moment ago
// by this process is seen.
class FontconfigCatalog final : public FontCatalog {
public:
    bool IsFontInstalled(std::string const& face) override;
};

} // namespace nv::installer
