// nvsetup_tool: the build's helper for the installer.
//   nvsetup_tool pack OUT NAME=PATH...     packs files (and, for a folder, every file under it,
//                                          named NAME/relative path) into a payload for nvsetup
//   nvsetup_tool desktop-entry OUT         writes the package's desktop entry (nv on the PATH)
//   nvsetup_tool mime-package OUT          writes the package's MIME type
// Exit status 0 when done, 1 when a file cannot be read or written, 2 for a bad command line.

#include "installer/install_files.h"
#include "installer/payload.h"
#include "installer/registration.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <list>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace nv::installer;

struct PackedFile {
    std::string name;
    fs::path source;
};

void AddSource(std::string const& name, fs::path const& source, std::vector<PackedFile>& files)
{
    if (!fs::is_directory(source)) {
        files.push_back({ name, source });
        return;
    }
    std::vector<PackedFile> found;
    for (auto const& entry : fs::recursive_directory_iterator(source))
        if (entry.is_regular_file())
            found.push_back({ name + "/" + fs::relative(entry.path(), source).generic_string(), entry.path() });
    if (found.empty())
        throw InstallError(source.string() + ": no files to pack");
    // Sorted, so that the same files always make the same payload.
    std::sort(found.begin(), found.end(), [](auto const& a, auto const& b) { return a.name < b.name; });
    files.insert(files.end(), found.begin(), found.end());
}

int Pack(fs::path const& out, std::vector<std::string> const& arguments)
{
    std::vector<PackedFile> files;
    for (auto const& argument : arguments) {
        auto const equals = argument.find('=');
        if (equals == std::string::npos) {
            std::cerr << "nvsetup_tool: expected NAME=PATH, got " << argument << "\n";
            return 2;
        }
        AddSource(argument.substr(0, equals), argument.substr(equals + 1), files);
    }
    std::list<nv::Bytes> contents;
    std::vector<PayloadEntry> entries;
    for (auto const& file : files) {
        std::ifstream in(file.source, std::ios::binary);
        if (!in)
            throw InstallError(file.source.string() + ": cannot be read");
        auto& bytes = contents.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        bool const executable = (fs::status(file.source).permissions() & fs::perms::owner_exec) != fs::perms::none;
        entries.push_back({ file.name, executable ? PayloadKind::Executable : PayloadKind::File, bytes });
    }
    nv::Bytes payload;
    WritePayload(entries, payload);
    WriteFileAtomically(out, payload);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> const args(argv + 1, argv + argc);
    try {
        if (args.size() >= 2 && args[0] == "pack")
            return Pack(args[1], std::vector<std::string>(args.begin() + 2, args.end()));
        if (args.size() == 2 && args[0] == "desktop-entry") {
            WriteTextAtomically(args[1], DesktopEntryText("nv"));
            return 0;
        }
        if (args.size() == 2 && args[0] == "mime-package") {
            WriteTextAtomically(args[1], MimePackageText());
            return 0;
        }
    } catch (std::exception const& error) {
        std::cerr << "nvsetup_tool: " << error.what() << "\n";
        return 1;
    }
    std::cerr << "usage: nvsetup_tool pack OUT NAME=PATH... | desktop-entry OUT | mime-package OUT\n";
    return 2;
}
