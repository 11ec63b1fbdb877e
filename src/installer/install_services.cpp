/*
 * Starts external programs and looks up font families through fontconfig. Run spawns a program and
 * blocks until it has ended, while IsFontInstalled goes through the listed fonts until one family
 * name matches. Neither keeps state between calls.
 */
#include "installer/install_services.h"

#include <algorithm>
#include <cctype>
#include <cerrno>

#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace nv::installer {

int SpawnProcessRunner::Run(std::vector<std::string> const& argv)
{
    if (argv.empty())
        return -1;
    std::vector<char*> args;
    // The pointers borrow the strings of argv, which outlive the spawn. The cast is needed because
    // posix_spawnp takes char* const[], though it leaves the strings unchanged.
    for (auto const& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int const started = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return -1;
    int status = 0;
    // A signal can interrupt the wait while the child still runs; giving up then would lose its
    // exit status and leave it unreaped.
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {

bool EqualIgnoringCase(std::string const& a, std::string const& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        // std::tolower is undefined for negative values other than EOF, which bytes above 127
        // become where char is signed.
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

} // namespace

bool FontconfigCatalog::IsFontInstalled(std::string const& face)
{
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config)
        return false;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* fonts = FcFontList(config, pattern, objects);
    bool found = false;
    for (int i = 0; fonts && i < fonts->nfont && !found; ++i) {
        FcChar8* family = nullptr;
        // A font can carry several family names, so n advances until fontconfig reports no further
        // one. The name belongs to the pattern and must be compared before the set is destroyed.
        for (int n = 0; !found && FcPatternGetString(fonts->fonts[i], FC_FAMILY, n, &family) == FcResultMatch; ++n)
            found = EqualIgnoringCase(reinterpret_cast<char const*>(family), face);
    }
    if (fonts)
        FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    return found;
}

} // namespace nv::installer
