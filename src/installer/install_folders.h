#pragma once

// Where an installation puts its files. A user installs into the user's data folder
// ($XDG_DATA_HOME, by default ~/.local/share) and registers in the user's configuration folder
// ($XDG_CONFIG_HOME, by default ~/.config); --system installs into /usr/local/share for every user
// and registers the default program in /etc/xdg.

#include <filesystem>
#include <functional>
#include <string>

namespace nv::installer {

enum class InstallScope { User, System };

struct InstallFolders {
    std::filesystem::path data; // <data>
    std::filesystem::path library; // <data>/Velmorasoft/lib
    std::filesystem::path program; // <data>/Velmorasoft/lib/nv
    std::filesystem::path viewerBundle; // <data>/Velmorasoft/lib/web
    std::filesystem::path fontFolder; // <data>/Velmorasoft/FONT
    std::filesystem::path fontFile; // <data>/Velmorasoft/FONT/ZUDERURUZIDA.TTF
    std::filesystem::path systemFonts; // the folder fontconfig reads: <data>/fonts/Velmorasoft
    std::filesystem::path applications; // <data>/applications
    std::filesystem::path mimeRoot; // <data>/mime
    std::filesystem::path mimeDefaults; // mimeapps.list of the configuration folder
    std::filesystem::path manifest; // what the registration wrote, read back to unregister it
};

// Reads an environment variable; empty when it is unset.
using Environment = std::function<std::string(char const* name)>;
std::string ProcessEnvironment(char const* name);

// The folders of a scope; raises InstallError when a user scope has neither XDG_DATA_HOME nor HOME,
// or when root installs for a user (below).
InstallFolders FoldersFor(InstallScope scope, Environment const& environment = ProcessEnvironment);

// Root with another user's HOME (sudo -E) would leave files in that home which the user cannot
// change or remove: refused with InstallError ("run nvsetup as the user, or use --system") when
// effective_user is 0 and home, or the nearest folder above it that exists, belongs to someone else.
void RefuseForeignHome(std::filesystem::path const& home, unsigned effective_user);

} // namespace nv::installer
