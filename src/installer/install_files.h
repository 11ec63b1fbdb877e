#pragma once

// The file work of an installation. Every file is written atomically: the bytes go to a temporary
// file in the same folder, which is then renamed over the target, so a reader never sees half a
// file and a failed write leaves the old file as it was.

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace nv::installer {

// An installation step that could not be done; the message names the path and the reason.
class InstallError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Creates a folder with all missing parents, each with mode 0755 whatever the umask, and answers
// the folders it created, outermost first.
std::vector<std::filesystem::path> CreateFolders(std::filesystem::path const& folder);

// Writes bytes to path through a temporary file beside it. A new file gets mode 0755 when it is
// executable and 0644 otherwise, whatever the umask; a regular file that is replaced keeps its
// mode. A symbolic link at path is replaced itself, never followed.
void WriteFileAtomically(
    std::filesystem::path const& path, std::span<std::uint8_t const> bytes, bool executable = false);
void WriteTextAtomically(std::filesystem::path const& path, std::string const& text);

// Reads a whole file; raises InstallError when it cannot.
std::string ReadTextFile(std::filesystem::path const& path);

// Removes a file or a folder tree if it is there.
void RemovePath(std::filesystem::path const& path);

bool Exists(std::filesystem::path const& path);

} // namespace nv::installer
