#include "installer/registration.h"

#include "installer/install_files.h"
#include "installer/installer_texts.h"

#include "fileio/scramble.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace nv::installer {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view DefaultsGroup = "[Default Applications]";

// The files update-mime-database generates in a MIME folder beside packages/ (and the media
// folders it writes one file per type into).
constexpr std::string_view MimeDatabaseFiles[] = { "aliases", "generic-icons", "globs", "globs2", "icons", "magic",
    "mime.cache", "subclasses", "treemagic", "types", "version", "XMLnamespaces" };
// The file update-desktop-database generates in an applications folder.
constexpr std::string_view DesktopDatabaseFile = "mimeinfo.cache";

// One argument of a desktop entry's Exec key: quoted when it holds a reserved character, with
// the characters that stay special inside quotes escaped; then escaped once more as a string value.
std::string ExecArgument(std::string const& argument)
{
    bool const quote = argument.find_first_of(" \t\n\"'\\><~|&;$*?#()`") != std::string::npos;
    std::string out;
    if (quote)
        out += '"';
    for (char c : argument) {
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\'))
            out += '\\';
        if (c == '%')
            out += '%';
        out += c;
    }
    if (quote)
        out += '"';
    std::string escaped;
    for (char c : out) {
        if (c == '\\')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

std::vector<std::string> Lines(std::string const& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string Joined(std::vector<std::string> const& lines)
{
    std::string text;
    for (auto const& line : lines)
        text += line + "\n";
    return text;
}

std::string DefaultLine()
{
    return std::string(texts::ScoreType) + "=" + std::string(texts::DesktopFile) + ";";
}

// The manifest: one record a line, fields separated by tabs.
//   file    PATH                      a file registration wrote
//   folder  PATH                      a folder registration created
//   default PATH PREVIOUS CREATED     the default it set in that mimeapps.list, the line it
//                                     replaced (empty when there was none), and 1 when it
//                                     created the file
struct Manifest {
    std::vector<fs::path> files;
    std::vector<fs::path> folders;
    fs::path defaults;
    std::string previousDefault;
    bool createdDefaults { false };
};

std::string ManifestText(Manifest const& manifest)
{
    std::string text;
    for (auto const& folder : manifest.folders)
        text += "folder\t" + folder.string() + "\n";
    for (auto const& file : manifest.files)
        text += "file\t" + file.string() + "\n";
    if (!manifest.defaults.empty())
        text += "default\t" + manifest.defaults.string() + "\t" + manifest.previousDefault + "\t"
            + (manifest.createdDefaults ? "1" : "0") + "\n";
    return text;
}

Manifest ReadManifest(fs::path const& path)
{
    Manifest manifest;
    for (auto const& line : Lines(ReadTextFile(path))) {
        std::vector<std::string> fields;
        std::size_t start = 0;
        for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
            fields.push_back(line.substr(start, tab - start));
        fields.push_back(line.substr(start));
        if (fields[0] == "folder" && fields.size() == 2)
            manifest.folders.push_back(fields[1]);
        else if (fields[0] == "file" && fields.size() == 2)
            manifest.files.push_back(fields[1]);
        else if (fields[0] == "default" && fields.size() == 4) {
            manifest.defaults = fields[1];
            manifest.previousDefault = fields[2];
            manifest.createdDefaults = fields[3] == "1";
        }
    }
    return manifest;
}

// Sets (or, with an empty line, removes) the score type's line in the defaults group; answers the
// line it replaced.
std::string SetDefault(std::vector<std::string>& lines, std::string const& line, std::string const& only_if)
{
    std::string const key = std::string(texts::ScoreType) + "=";
    auto group = std::find(lines.begin(), lines.end(), DefaultsGroup);
    if (group == lines.end()) {
        if (line.empty())
            return {};
        lines.push_back(std::string(DefaultsGroup));
        lines.push_back(line);
        return {};
    }
    auto end = std::find_if(group + 1, lines.end(), [](std::string const& each) { return each.starts_with("["); });
    auto found = std::find_if(group + 1, end, [&](std::string const& each) { return each.starts_with(key); });
    if (found == end) {
        if (!line.empty())
            lines.insert(group + 1, line);
        return {};
    }
    std::string const previous = *found;
    if (!only_if.empty() && previous != only_if)
        return previous;
    if (line.empty())
        lines.erase(found);
    else
        *found = line;
    return previous;
}

bool OnlyBlankOrGroups(std::vector<std::string> const& lines)
{
    return std::all_of(lines.begin(), lines.end(),
        [](std::string const& line) { return line.empty() || line.starts_with("[") || line.starts_with("#"); });
}

void RefreshDatabases(InstallFolders const& folders, ProcessRunner& runner)
{
    // Their results are not looked at: a desktop without the tools still gets the files, which
    // its next refresh picks up.
    if (Exists(folders.mimeRoot))
        runner.Run({ "update-mime-database", folders.mimeRoot.string() });
    if (Exists(folders.applications))
        runner.Run({ "update-desktop-database", folders.applications.string() });
}

// A folder registration created is removed once it holds nothing but what the databases generate
// from the files registration wrote.
void RemoveCreatedFolder(fs::path const& folder, InstallFolders const& folders)
{
    std::error_code error;
    if (!fs::is_directory(folder, error))
        return;
    bool const mime = folder == folders.mimeRoot;
    bool const applications = folder == folders.applications;
    for (auto const& entry : fs::directory_iterator(folder, error)) {
        std::string const name = entry.path().filename().string();
        bool generated = false;
        if (mime) {
            generated = std::find(std::begin(MimeDatabaseFiles), std::end(MimeDatabaseFiles), name)
                    != std::end(MimeDatabaseFiles)
                || (entry.is_directory() && name != "packages");
        } else if (applications) {
            generated = name == DesktopDatabaseFile;
        }
        if (!generated)
            return;
    }
    RemovePath(folder);
}

} // namespace

std::string DesktopEntryText(fs::path const& program)
{
    return "# Generated by nvsetup (src/installer/registration.cpp).\n"
           "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=NV\n"
           "Name[ko]=노르비아\n"
           "Comment=Sheet-music viewer and player\n"
           "Exec="
        + ExecArgument(program.string())
        + " view %u\n"
          "Terminal=false\n"
          "NoDisplay=false\n"
          "Categories=AudioVideo;Audio;\n"
          "MimeType="
        + std::string(texts::ScoreType) + ";\n";
}

namespace {

// The first bytes of a score file: the Huffman container (fileio/huffman.h) as the scrambling
// layer (fileio/scramble.h) stores it. Scrambling turns the two nibbles of each byte as bit
// permutations, so a value and a mask of plain bits become the scrambled value and mask at the
// byte's offset, and "these plain bits are zero" stays a single masked match.
constexpr int ValidBitsOffset = 0; // valid bits in the last byte, 0 to 8
constexpr int TableLengthOffset = 1; // L, 32-bit little-endian, at most 1492
constexpr int FirstCodeLengthOffset = 6; // the code length of the first table entry, 1 or more

std::string ScrambledMatch(int offset, std::uint8_t value, std::uint8_t mask, std::string const& inner = {})
{
    int const digit = FileKeyDigits[static_cast<std::size_t>(offset) % FileKeyDigits.size()] - '0';
    char text[96];
    std::snprintf(text, sizeof text, "<match type=\"byte\" value=\"0x%02X\" mask=\"0x%02X\" offset=\"%d\"",
        RotateNibblesBack(value, digit), RotateNibblesBack(mask, digit), offset);
    if (inner.empty())
        return std::string(text) + "/>\n";
    return std::string(text) + ">\n" + inner + "</match>\n";
}

std::string MagicRule()
{
    // A first code of 1 to 31 bits, as the alternatives of its highest bit: this is what makes
    // zero bytes (an empty table) fail.
    std::string code_length;
    for (std::uint8_t high = 0x10; high != 0; high >>= 1)
        code_length += ScrambledMatch(FirstCodeLengthOffset, high, static_cast<std::uint8_t>(0xFF & ~(high - 1)));
    // Valid bits 0 to 7 (the plain bits above 7 are zero) or exactly 8.
    std::string const valid_bits = ScrambledMatch(ValidBitsOffset, 0x00, 0xF8, code_length)
        + ScrambledMatch(ValidBitsOffset, 0x08, 0xFF, code_length);
    // L below 2048: its third byte below 8 and its fourth and fifth zero.
    std::string const high_bytes = ScrambledMatch(TableLengthOffset + 3, 0x00, 0xFF,
        ScrambledMatch(
            TableLengthOffset + 2, 0x00, 0xFF, ScrambledMatch(TableLengthOffset + 1, 0x00, 0xF8, valid_bits)));
    return high_bytes;
}

} // namespace

std::string MimePackageText()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!-- Generated by nvsetup (src/installer/registration.cpp). -->\n"
           "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
           "  <mime-type type=\""
        + std::string(texts::ScoreType)
        + "\">\n"
          "    <comment>NV score</comment>\n"
          "    <comment xml:lang=\"ko\">노르비아 악보</comment>\n"
          "    <glob pattern=\"*.nvd\"/>\n"
          "    <magic priority=\"50\">\n"
        + MagicRule()
        + "    </magic>\n"
          "  </mime-type>\n"
          "</mime-info>\n";
}

void RegisterViewer(InstallFolders const& folders, ProcessRunner& runner)
{
    Manifest manifest;
    fs::path const packages = folders.mimeRoot / "packages";
    for (auto const& folder : { folders.applications, packages, folders.mimeDefaults.parent_path() })
        for (auto const& created : CreateFolders(folder))
            manifest.folders.push_back(created);

    fs::path const desktop = folders.applications / texts::DesktopFile;
    WriteTextAtomically(desktop, DesktopEntryText(folders.program));
    manifest.files.push_back(desktop);
    fs::path const mime = packages / texts::MimePackageFile;
    WriteTextAtomically(mime, MimePackageText());
    manifest.files.push_back(mime);

    manifest.createdDefaults = !Exists(folders.mimeDefaults);
    std::vector<std::string> lines;
    if (!manifest.createdDefaults)
        lines = Lines(ReadTextFile(folders.mimeDefaults));
    manifest.previousDefault = SetDefault(lines, DefaultLine(), {});
    WriteTextAtomically(folders.mimeDefaults, Joined(lines));
    manifest.defaults = folders.mimeDefaults;

    // The manifest is written before the databases are refreshed, so that a failure from here on
    // still leaves a registration that can be undone.
    CreateFolders(folders.manifest.parent_path());
    WriteTextAtomically(folders.manifest, ManifestText(manifest));
    RefreshDatabases(folders, runner);
}

void UnregisterViewer(InstallFolders const& folders, ProcessRunner& runner)
{
    if (!Exists(folders.manifest))
        return;
    Manifest const manifest = ReadManifest(folders.manifest);
    for (auto const& file : manifest.files)
        RemovePath(file);
    if (!manifest.defaults.empty() && Exists(manifest.defaults)) {
        std::vector<std::string> lines = Lines(ReadTextFile(manifest.defaults));
        // The default goes back to what it was, unless someone has chosen another program since.
        std::string const restored = manifest.previousDefault;
        std::vector<std::string> const before = lines;
        if (restored.empty())
            SetDefault(lines, {}, DefaultLine());
        else
            SetDefault(lines, restored, DefaultLine());
        if (manifest.createdDefaults && OnlyBlankOrGroups(lines))
            RemovePath(manifest.defaults);
        else if (lines != before)
            WriteTextAtomically(manifest.defaults, Joined(lines));
    }
    RefreshDatabases(folders, runner);
    for (auto folder = manifest.folders.rbegin(); folder != manifest.folders.rend(); ++folder)
        RemoveCreatedFolder(*folder, folders);
    RemovePath(folders.manifest);
}

} // namespace nv::installer
