/*
 * Works out where an installation's files go, without creating anything. FoldersFor picks a data
 * root and a configuration root from the scope and the environment, then derives all the other
 * paths from these two. In a user scope the home and both roots pass through RefuseForeignHome
 * first, so a refusal comes before the caller has any path to write to.
 */
#include "installer/install_folders.h"

#include "installer/install_files.h"
#include "installer/installer_texts.h"

#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

namespace nv::installer {

namespace fs = std::filesystem;

std::string ProcessEnvironment(char const* name)
{
    char const* value = std::getenv(name);
    // Constructing a std::string from a null pointer is undefined, so an unset variable is turned
    // into an empty text here.
    return value ? value : "";
}

void RefuseForeignHome(fs::path const& home, unsigned effective_user)
{
    if (effective_user != 0 || home.empty())
        return;
    // Climbs to the nearest path that stat can read, because a folder yet to be created has no
    // owner. For /home/u/.local/share, where only /home/u exists, the owner of /home/u decides.
    for (fs::path at = home; !at.empty(); at = at.parent_path()) {
        struct stat status { };
        if (stat(at.c_str(), &status) == 0) {
            if (status.st_uid != 0)
                throw InstallError(home.string() + ": " + std::string(texts::ForeignHome));
            return;
        }
        // The parent of the root folder is the root itself, so without this test the climb would
        // not end.
        if (at == at.parent_path())
            return;
    }
}

InstallFolders FoldersFor(InstallScope scope, Environment const& environment)
{
    fs::path data;
    fs::path config;
    if (scope == InstallScope::System) {
        data = "/usr/local/share";
        config = "/etc/xdg";
    } else {
        std::string const home = environment("HOME");
        // Relative XDG folders are ignored, as the base directory rules ask.
        std::string const xdg_data = environment("XDG_DATA_HOME");
        std::string const xdg_config = environment("XDG_CONFIG_HOME");
        // Each root is chosen on its own: XDG_DATA_HOME=/d and HOME=/home/u, with no
        // XDG_CONFIG_HOME, give /d and /home/u/.config.
        if (!xdg_data.empty() && fs::path(xdg_data).is_absolute())
            data = xdg_data;
        else if (!home.empty())
            data = fs::path(home) / ".local" / "share";
        if (!xdg_config.empty() && fs::path(xdg_config).is_absolute())
            config = xdg_config;
        else if (!home.empty())
            config = fs::path(home) / ".config";
        // Two absolute XDG folders do without HOME; it is missed only when one of them has to fall
        // back on it.
        if (data.empty() || config.empty())
            throw InstallError("HOME is not set");
        for (fs::path const& folder : { fs::path(home), data, config })
            RefuseForeignHome(folder, geteuid());
    }
    InstallFolders folders;
    folders.data = data;
    fs::path const vendor = data / texts::VendorFolder;
    folders.library = vendor / texts::LibraryFolder;
    folders.program = folders.library / texts::ProgramFile;
    folders.viewerBundle = folders.library / texts::BundleFolder;
    folders.fontFolder = vendor / texts::FontFolder;
    folders.fontFile = folders.fontFolder / texts::FontFile;
    folders.systemFonts = data / "fonts" / texts::VendorFolder;
    folders.applications = data / "applications";
    folders.mimeRoot = data / "mime";
    folders.mimeDefaults = config / "mimeapps.list";
    folders.manifest = folders.library / texts::ManifestFile;
    return folders;
}

} // namespace nv::installer
