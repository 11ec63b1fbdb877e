#include "installer/install_files.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nv::installer {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void Fail(fs::path const& path, std::string const& reason)
{
    throw InstallError(path.string() + ": " + reason);
}

} // namespace

bool Exists(fs::path const& path)
{
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

std::vector<fs::path> CreateFolders(fs::path const& folder)
{
    std::vector<fs::path> missing;
    for (fs::path at = folder; !at.empty() && !Exists(at); at = at.parent_path()) {
        missing.insert(missing.begin(), at);
        if (at == at.parent_path())
            break;
    }
    for (auto const& each : missing) {
        std::error_code error;
        if (!fs::create_directory(each, error) && error)
            Fail(each, error.message());
    }
    std::error_code error;
    if (!fs::is_directory(folder, error))
        Fail(folder, std::strerror(ENOTDIR));
    return missing;
}

void WriteFileAtomically(fs::path const& target, std::span<std::uint8_t const> bytes, bool executable)
{
    // A file kept as a link elsewhere (a mimeapps.list of a dotfile collection) is written where
    // the link points, so that the link stays.
    fs::path path = target;
    std::error_code link_error;
    if (fs::is_symlink(target, link_error)) {
        fs::path const resolved = fs::weakly_canonical(target, link_error);
        if (!link_error)
            path = resolved;
    }
    std::string temporary = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
    int const fd = mkstemp(temporary.data());
    if (fd < 0)
        Fail(path, std::strerror(errno));
    auto fail = [&](int code) {
        close(fd);
        unlink(temporary.c_str());
        Fail(path, std::strerror(code));
    };
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t const wrote = write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
        }
        done += static_cast<std::size_t>(wrote);
    }
    if (fchmod(fd, executable ? 0755 : 0644) != 0 || fsync(fd) != 0)
        fail(errno);
    if (close(fd) != 0) {
        int const code = errno;
        unlink(temporary.c_str());
        Fail(path, std::strerror(code));
    }
    if (rename(temporary.c_str(), path.c_str()) != 0) {
        int const code = errno;
        unlink(temporary.c_str());
        Fail(path, std::strerror(code));
    }
}

void WriteTextAtomically(fs::path const& path, std::string const& text)
{
    WriteFileAtomically(path, std::span(reinterpret_cast<std::uint8_t const*>(text.data()), text.size()), false);
}

std::string ReadTextFile(fs::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        Fail(path, std::strerror(errno));
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void RemovePath(fs::path const& path)
{
    if (!Exists(path))
        return;
    std::error_code error;
    fs::remove_all(path, error);
    if (error)
        Fail(path, error.message());
}

} // namespace nv::installer
