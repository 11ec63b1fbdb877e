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

constexpr mode_t FolderMode = 0755;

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
        // The mode is set explicitly, so that a system installation under a strict umask still
        // gives every user a readable folder.
        if (mkdir(each.c_str(), FolderMode) != 0) {
            if (errno == EEXIST)
                continue;
            Fail(each, std::strerror(errno));
        }
        if (chmod(each.c_str(), FolderMode) != 0)
            Fail(each, std::strerror(errno));
    }
    std::error_code error;
    if (!fs::is_directory(folder, error))
        Fail(folder, std::strerror(ENOTDIR));
    return missing;
}

void WriteFileAtomically(fs::path const& path, std::span<std::uint8_t const> bytes, bool executable)
{
    // A symbolic link at the destination is replaced by the new file, never written through: a
    // link planted there must not steer an installation, run as root, into a file elsewhere. A
    // regular file that is replaced keeps its mode (a private mimeapps.list stays private).
    mode_t mode = executable ? 0755 : 0644;
    struct stat existing { };
    if (lstat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        mode = existing.st_mode & 07777;
    std::string temporary = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
    // mkstemp opens with O_EXCL, which never follows a link, and gives the file mode 0600 until
    // the fchmod below sets its final mode whatever the umask.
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
    if (fchmod(fd, mode) != 0 || fsync(fd) != 0)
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
