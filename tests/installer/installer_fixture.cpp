/*
 * Gives each installer test a temporary home and runs whole installations inside it. SetUp points
 * the environment at that home first and only then asks for the install folders, since those are
 * worked out from the environment. Install feeds a payload through the real installation with a
 * driver that records statuses and pauses and goes on at once. Tree and the fc-list check then
 * look at what was left in the home.
 */
#include "installer_fixture.h"

#include "installer/install_files.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace nv::installer::testing {

namespace fs = std::filesystem;

void InstallerTest::SetUp()
{
    std::string pattern = (fs::temp_directory_path() / "nv-installer-XXXXXX").string();
    // mkdtemp writes the chosen name over the six X characters in place, so it needs the string's
    // own mutable buffer; pattern holds the real path only after this call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    home = pattern;
    fs::create_directories(home / ".config");
    // The stream is a temporary, so the file is closed and complete at the end of this statement.
    std::ofstream(home / "fonts.conf")
        << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
           "<fontconfig>\n  <dir prefix=\"xdg\">fonts</dir>\n"
           "  <cachedir prefix=\"xdg\">fontconfig</cachedir>\n</fontconfig>\n";
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
    // fontconfig also reads the fonts of XDG_DATA_DIRS: an empty one keeps installed faces out.
    setenv("XDG_DATA_DIRS", (home / "sysdata").c_str(), 1);
    setenv("FONTCONFIG_FILE", (home / "fonts.conf").c_str(), 1);
    folders = FoldersFor(InstallScope::User);
    std::ifstream font(NV_MUSIC_FONT_FILE, std::ios::binary);
    ASSERT_TRUE(font) << NV_MUSIC_FONT_FILE;
    std::ostringstream bytes;
    bytes << font.rdbuf();
    fontBytes = bytes.str();
}

void InstallerTest::TearDown()
{
    // The error code overload keeps a failed removal from throwing out of the teardown.
    std::error_code error;
    fs::remove_all(home, error);
}

std::vector<PayloadEntry> InstallerTest::Payload(std::string const& program)
{
    // The entries only point at their bytes, so the texts must outlive the call. They are kept in
    // a list because its elements never move; a growing vector would move short strings and leave
    // earlier spans dangling.
    auto span = [this](std::string text) {
        m_keep.push_back(std::move(text));
        auto const& kept = m_keep.back();
        return std::span(reinterpret_cast<std::uint8_t const*>(kept.data()), kept.size());
    };
    return {
        { PayloadProgram, PayloadKind::Executable, span(program) },
        { "web/nv-viewer.js", PayloadKind::File, span("export {};\n") },
        { "web/fonts/faces.json", PayloadKind::File, span("{\"faces\":[]}\n") },
        { PayloadFont, PayloadKind::File, span(fontBytes) },
    };
}

std::string InstallerTest::Install(std::vector<PayloadEntry> payload)
{
    Installation installation(folders, std::move(payload), runner, fonts);
    // Stays as the answer if the driver never reports an end, so that cannot pass for the empty
    // string of success.
    std::string result = "not finished";
    InstallDriver driver;
    driver.show = [this](std::string_view status) { shown.emplace_back(status); };
    driver.wait = [this](std::chrono::milliseconds pause, std::function<void()> next) {
        pauses.push_back(pause);
        // Continuing inside the wait makes the whole run finish before RunInstallation returns,
        // which is also why the callbacks can refer to locals.
        next();
    };
    driver.finished = [&result](std::string const& error) { result = error; };
    RunInstallation(installation, std::move(driver));
    return result;
}

std::set<std::string> InstallerTest::Tree() const
{
    std::set<std::string> tree;
    for (auto const& entry : fs::recursive_directory_iterator(home))
        tree.insert(fs::relative(entry.path(), home).string());
    return tree;
}

bool InstallerTest::FcListFindsMusicFace() const
{
    // The child inherits the variables set in SetUp and so sees only the private fonts.
    FILE* list = popen("fc-list : family", "r");
    if (!list)
        return false;
    std::string out;
    std::array<char, 256> buffer {};
    // Lines longer than the buffer arrive in pieces; joining them before the search finds a name
    // that was split.
    while (fgets(buffer.data(), buffer.size(), list))
        out += buffer.data();
    pclose(list);
    return out.find("ZuderurUzidA") != std::string::npos;
}

} // namespace nv::installer::testing
