#include "platform/native/data_files.h"

#include <cstdlib>
#include <filesystem>
#include <initializer_list>

namespace fs = std::filesystem;

namespace nv::platform {

namespace {

std::string Environment(char const* name)
{
    char const* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// The folder of the running program.
fs::path ProgramFolder()
{
    std::error_code error;
    fs::path const self = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : self.parent_path();
}

// The first of the candidates (relative to the program's folder) that exists, or "".
std::string FirstBeside(std::initializer_list<char const*> candidates)
{
    fs::path const folder = ProgramFolder();
    if (folder.empty())
        return {};
    for (char const* candidate : candidates) {
        std::error_code error;
        fs::path const path = (folder / candidate).lexically_normal();
        if (fs::exists(path, error))
            return path.string();
    }
    return {};
}

} // namespace

#ifdef NV_INSTALLED_LAYOUT

// The Debian package: PREFIX/bin/nv with PREFIX/share/nv and the font in PREFIX/share/fonts.
// nvsetup: Velmorasoft/lib/nv with lib/web and Velmorasoft/FONT/ZUDERURUZIDA.TTF.

std::string FontsConfigFile()
{
    std::string const chosen = Environment("NV_FONTS_CONF");
    return chosen.empty() ? FirstBeside({ "../share/nv/fonts.conf", "fonts.conf" }) : chosen;
}

std::string MusicFontFile()
{
    std::string const chosen = Environment("NV_MUSIC_FONT");
    return chosen.empty() ? FirstBeside({ "../share/fonts/truetype/nv/ZuderurUzidA.ttf", "../FONT/ZUDERURUZIDA.TTF" })
                          : chosen;
}

std::string ViewerBundleFolder()
{
    for (char const* folder : { "web", "../share/nv/web" }) {
        std::string const found = FirstBeside({ folder });
        if (!found.empty() && fs::exists(fs::path(found) / "nv-viewer.js"))
            return found;
    }
    return {};
}

#else

// The build tree: build/nv, build/fonts/fonts.conf, build/font/ZuderurUzidA.ttf, and the bundle
// of make web in build-web/dist beside the build folder.

std::string FontsConfigFile()
{
    std::string const chosen = Environment("NV_FONTS_CONF");
    return chosen.empty() ? std::string(NV_FONTS_CONF_FILE) : chosen;
}

std::string MusicFontFile()
{
    std::string const chosen = Environment("NV_MUSIC_FONT");
    return chosen.empty() ? std::string(NV_MUSIC_FONT_FILE) : chosen;
}

std::string ViewerBundleFolder()
{
    std::string const found = FirstBeside({ "../build-web/dist" });
    return !found.empty() && fs::exists(fs::path(found) / "nv-viewer.js") ? found : std::string();
}

#endif

} // namespace nv::platform
