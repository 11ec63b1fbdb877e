// The installation in a private home: where files go, what a first and a second run do, the font
// face, failing stages and unregistration.

#include "installer/install_files.h"
#include "installer/installer_texts.h"
#include "installer/registration.h"
#include "installer_fixture.h"

#include "document/errors.h"
#include "hosts/native/native_control_host.h"

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace nv::installer::testing {
namespace {

namespace fs = std::filesystem;

std::string Read(fs::path const& path)
{
    return ReadTextFile(path);
}

// Creates the missing folders and then writes plainly: an existing file is overwritten and keeps
// its mode, unlike the writing code under test.
void Write(fs::path const& path, std::string const& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

TEST(InstallFolders, MapTheFixedNamesIntoTheDataFolderOfTheScope)
{
    struct Case {
        InstallScope scope;
        std::map<std::string, std::string> environment;
        std::string data;
        std::string defaults;
    };
    // The rows cover the plain defaults, both XDG overrides, and the system scope, whose folders
    // do not depend on HOME at all.
    Case const cases[] = {
        { InstallScope::User, { { "HOME", "/home/a" } }, "/home/a/.local/share", "/home/a/.config/mimeapps.list" },
        { InstallScope::User, { { "HOME", "/home/a" }, { "XDG_DATA_HOME", "/x/data" }, { "XDG_CONFIG_HOME", "/x/c" } },
            "/x/data", "/x/c/mimeapps.list" },
        // A relative XDG folder does not count.
        { InstallScope::User, { { "HOME", "/home/a" }, { "XDG_DATA_HOME", "rel" } }, "/home/a/.local/share",
            "/home/a/.config/mimeapps.list" },
        { InstallScope::System, { { "HOME", "/home/a" } }, "/usr/local/share", "/etc/xdg/mimeapps.list" },
    };
    for (auto const& each : cases) {
        // The environment comes in as a lookup, so the result does not depend on the variables the
        // fixture or the machine has set. A missing name answers the empty string.
        auto const folders = FoldersFor(each.scope, [&](char const* name) {
            auto const found = each.environment.find(name);
            return found == each.environment.end() ? std::string() : found->second;
        });
        EXPECT_EQ(folders.library, fs::path(each.data) / "Velmorasoft/lib");
        EXPECT_EQ(folders.program, fs::path(each.data) / "Velmorasoft/lib/nv");
        EXPECT_EQ(folders.fontFile, fs::path(each.data) / "Velmorasoft/FONT/ZUDERURUZIDA.TTF");
        EXPECT_EQ(folders.systemFonts, fs::path(each.data) / "fonts/Velmorasoft");
        EXPECT_EQ(folders.mimeDefaults, fs::path(each.defaults));
    }
    // Without HOME there is nothing to build a user's folders from, so this is an error and not a
    // relative path.
    EXPECT_THROW(FoldersFor(InstallScope::User, [](char const*) { return std::string(); }), InstallError);
}

TEST(Payload, RoundTripsAndRefusesDamage)
{
    std::string const a = "abc";
    // The second entry has no bytes, so an empty file has to survive the round trip too.
    std::vector<PayloadEntry> const entries {
        { "nv", PayloadKind::Executable, std::span(reinterpret_cast<std::uint8_t const*>(a.data()), a.size()) },
        { "web/x.js", PayloadKind::File, {} }
    };
    Bytes packed;
    WritePayload(entries, packed);
    auto const read = ReadPayload(packed);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].path, "nv");
    EXPECT_EQ(read[0].kind, PayloadKind::Executable);
    EXPECT_EQ(std::string(read[0].bytes.begin(), read[0].bytes.end()), "abc");
    EXPECT_EQ(read[1].path, "web/x.js");
    EXPECT_TRUE(read[1].bytes.empty());

    // One byte short ends the reading early, which is a read error. A changed first byte is a
    // different refusal: the data is there but is not recognised as a payload.
    Bytes cut(packed.begin(), packed.end() - 1);
    EXPECT_THROW(ReadPayload(cut), EReadError);
    Bytes marked = packed;
    marked[0] = 'X';
    EXPECT_THROW(ReadPayload(marked), InstallError);
    // The writer accepts these paths and the reader refuses them. They are an absolute path, one
    // climbing out with .., one with an empty part, one with a dot part and an empty one.
    for (std::string const path : { "/etc/passwd", "web/../../x", "web//x", "./x", "" }) {
        Bytes unsafe;
        WritePayload({ { path, PayloadKind::File, {} } }, unsafe);
        EXPECT_THROW(ReadPayload(unsafe), InstallError) << path;
    }
}

TEST(Registration, DesktopEntryRunsTheViewerWithItsPathQuoted)
{
    // The line breaks around the text make the match cover the whole line, so extra arguments or
    // quotes would fail.
    EXPECT_NE(DesktopEntryText("nv").find("\nExec=nv view %u\n"), std::string::npos);
    // The space calls for quotes, and the percent sign is doubled because a single one starts a
    // field code such as %u.
    EXPECT_NE(DesktopEntryText("/home/a b/100%/nv").find("\nExec=\"/home/a b/100%%/nv\" view %u\n"), std::string::npos);
    // In the file this reads as two backslashes before the dollar sign. Quoting an argument needs
    // one, and the string value of a desktop entry needs that backslash escaped once more.
    EXPECT_NE(DesktopEntryText("/x/$y/nv").find("\nExec=\"/x/\\\\$y/nv\" view %u\n"), std::string::npos);
    EXPECT_NE(DesktopEntryText("nv").find("\nMimeType=application/x-nvd;\n"), std::string::npos);
    std::string const mime = MimePackageText();
    EXPECT_NE(mime.find("<mime-type type=\"application/x-nvd\">"), std::string::npos);
    EXPECT_NE(mime.find("<glob pattern=\"*.nvd\"/>"), std::string::npos);
    EXPECT_NE(mime.find("<magic"), std::string::npos);
}

TEST_F(InstallerTest, FirstInstallWritesLibraryFontAndRegistration)
{
    // The run below must be the one that brings the face, so it may not be visible beforehand.
    ASSERT_FALSE(fonts.IsFontInstalled("ZuderurUzidA"));
    EXPECT_EQ(Install(Payload()), "");
    std::vector<std::string> const statuses { "설치 준비 ....", "설치 1/4 단계 ....", "설치 2/4 단계 ....",
        "설치 3/4 단계 ....", "설치 4/4 단계 ....", "노르비아 설치완료 !" };
    EXPECT_EQ(shown, statuses);
    using std::chrono::milliseconds;
    // Five pauses lie between six statuses: one second after the preparation, then two after each
    // stage.
    std::vector<milliseconds> const waited { milliseconds(1000), milliseconds(2000), milliseconds(2000),
        milliseconds(2000), milliseconds(2000) };
    EXPECT_EQ(pauses, waited);

    fs::path const data = home / "data";
    EXPECT_EQ(Read(data / "Velmorasoft/lib/nv"), "#!/bin/sh\necho nv\n");
    // Masking with owner_exec leaves none exactly when the bit is missing, so this shows that the
    // program entry became executable.
    EXPECT_NE(fs::status(data / "Velmorasoft/lib/nv").permissions() & fs::perms::owner_exec, fs::perms::none);
    EXPECT_EQ(Read(data / "Velmorasoft/lib/web/nv-viewer.js"), "export {};\n");
    EXPECT_TRUE(fs::exists(data / "Velmorasoft/lib/web/fonts/faces.json"));
    EXPECT_EQ(Read(data / "Velmorasoft/FONT/ZUDERURUZIDA.TTF"), fontBytes);

    std::string const desktop = Read(data / "applications/velmorasoft-nv.desktop");
    EXPECT_NE(desktop.find("Exec=" + (data / "Velmorasoft/lib/nv").string() + " view %u"), std::string::npos);
    EXPECT_EQ(Read(data / "mime/packages/velmorasoft-nv.xml"), MimePackageText());
    EXPECT_NE(
        Read(home / "config/mimeapps.list").find("[Default Applications]\napplication/x-nvd=velmorasoft-nv.desktop;"),
        std::string::npos);
    // update-mime-database built the database with the score type in it.
    EXPECT_NE(Read(data / "mime/globs2").find("application/x-nvd:*.nvd"), std::string::npos);

    EXPECT_EQ(Read(data / "fonts/Velmorasoft/ZUDERURUZIDA.TTF"), fontBytes);
    // Asked in lower case on purpose: the catalogue has to find the family whatever the case.
    EXPECT_TRUE(fonts.IsFontInstalled("zuderuruzida"));
    EXPECT_TRUE(FcListFindsMusicFace());
    // The programs ran with their arguments as vectors.
    std::vector<std::string> const fc_cache { "fc-cache", (data / "fonts/Velmorasoft").string() };
    std::vector<std::string> const mime_update { "update-mime-database", (data / "mime").string() };
    // Only presence is checked, so other programs may run as well and the order is free.
    EXPECT_NE(std::find(runner.runs.begin(), runner.runs.end(), fc_cache), runner.runs.end());
    EXPECT_NE(std::find(runner.runs.begin(), runner.runs.end(), mime_update), runner.runs.end());
}

TEST_F(InstallerTest, SecondRunReplacesTheLibraryAndLeavesTheFontAlone)
{
    ASSERT_EQ(Install(Payload("old program")), "");
    fs::path const data = home / "data";
    // A file that the new bundle does not contain; overwriting file by file would leave it behind.
    Write(data / "Velmorasoft/lib/web/stale.js", "left from the older bundle");
    // The font file written by the first run stays as it is, even when it differs.
    Write(data / "Velmorasoft/FONT/ZUDERURUZIDA.TTF", fontBytes + "kept");
    // The fixture's runner gathers the runs of both installations, so without this the first one's
    // fc-cache would be found below.
    runner.runs.clear();

    ASSERT_EQ(Install(Payload("new program")), "");
    EXPECT_EQ(Read(data / "Velmorasoft/lib/nv"), "new program");
    EXPECT_FALSE(fs::exists(data / "Velmorasoft/lib/web/stale.js"));
    EXPECT_EQ(Read(data / "Velmorasoft/FONT/ZUDERURUZIDA.TTF"), fontBytes + "kept");
    // The copy in fontconfig's folder still has the first run's bytes, so the altered font file
    // was not carried over to it.
    EXPECT_EQ(Read(data / "fonts/Velmorasoft/ZUDERURUZIDA.TTF"), fontBytes);
    // The face is installed, so it is not installed again.
    EXPECT_FALSE(runner.Ran("fc-cache"));
    EXPECT_TRUE(fs::exists(data / "applications/velmorasoft-nv.desktop"));
    // The whole file is compared: registering twice must not add a second entry or repeat the
    // section.
    EXPECT_EQ(
        Read(home / "config/mimeapps.list"), "[Default Applications]\napplication/x-nvd=velmorasoft-nv.desktop;\n");
}

TEST_F(InstallerTest, FontFilePresentButFaceMissingInstallsTheFace)
{
    fs::path const data = home / "data";
    Write(data / "Velmorasoft/FONT/ZUDERURUZIDA.TTF", fontBytes);
    // The font file alone does not make the face visible, because it lies outside the folder that
    // the private fontconfig configuration reads.
    ASSERT_FALSE(FcListFindsMusicFace());
    ASSERT_EQ(Install(Payload()), "");
    EXPECT_TRUE(runner.Ran("fc-cache"));
    EXPECT_TRUE(FcListFindsMusicFace());
}

TEST_F(InstallerTest, InstalledFontFileIsNeverReplaced)
{
    fs::path const data = home / "data";
    // A file of that name in fontconfig's folder that is no font: the face stays missing, the file
    // stays as it is.
    Write(data / "fonts/Velmorasoft/ZUDERURUZIDA.TTF", "someone else's file");
    // The installation still reports success, although the face could not be put in place.
    ASSERT_EQ(Install(Payload()), "");
    EXPECT_EQ(Read(data / "fonts/Velmorasoft/ZUDERURUZIDA.TTF"), "someone else's file");
}

TEST_F(InstallerTest, FolderThatCannotBeWrittenEndsAtItsStage)
{
    // A plain file where a folder must go cannot be written through, whoever runs the test.
    struct Case {
        // The three fields are the path, relative to the home, where a plain file stands in the
        // way, the status at which the run must stop, and a file of the stage before that must
        // already exist, empty when there is none.
        std::string blocked;
        std::string lastStatus;
        std::string lastWritten;
    };
    Case const cases[] = {
        { "data/Velmorasoft/lib", "설치 2/4 단계 ....", "" },
        { "data/Velmorasoft/FONT", "설치 3/4 단계 ....", "data/Velmorasoft/lib/nv" },
        { "data/applications", "설치 4/4 단계 ....", "data/Velmorasoft/FONT/ZUDERURUZIDA.TTF" },
    };
    for (auto const& each : cases) {
        SCOPED_TRACE(each.blocked);
        // Each case starts from an empty data folder; what an earlier case wrote would otherwise
        // satisfy the check for lastWritten.
        fs::remove_all(home / "data");
        shown.clear();
        Write(home / each.blocked, "in the way");
        std::string const error = Install(Payload());
        // The message must name the path that failed, so the user can tell what is in the way.
        EXPECT_NE(error.find((home / each.blocked).string()), std::string::npos) << error;
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back(), each.lastStatus);
        if (!each.lastWritten.empty()) {
            EXPECT_TRUE(fs::exists(home / each.lastWritten));
        }
        // No case gets as far as the face, not even the last one, which has already written the
        // font file and stops at the applications folder.
        EXPECT_FALSE(fs::exists(home / "data/fonts/Velmorasoft/ZUDERURUZIDA.TTF"));
    }
}

TEST_F(InstallerTest, UnregisteringLeavesNoFileBehind)
{
    fs::path const data = home / "data";
    // Registration is tried on its own here, without an installation, so the library folder is
    // made by hand and counted in the tree before.
    fs::create_directories(data / "Velmorasoft/lib");
    auto const before = Tree();
    RegisterViewer(folders, runner);
    // Without this the comparison after unregistering would also hold if registering had done
    // nothing.
    ASSERT_NE(Tree(), before);
    UnregisterViewer(folders, runner);
    // Tree lists folders too, so the ones made on the way, including those of the MIME database,
    // have to be gone as well.
    EXPECT_EQ(Tree(), before);

    // A mimeapps.list of the user's own keeps its other lines, and an earlier default comes back.
    std::string const own = "[Default Applications]\napplication/x-nvd=other.desktop;\ntext/plain=gedit.desktop;\n"
                            "[Added Associations]\nimage/png=eog.desktop;\n";
    // The list already names another default for the score type, so registering has something to
    // displace and later to restore.
    Write(home / "config/mimeapps.list", own);
    RegisterViewer(folders, runner);
    EXPECT_NE(Read(home / "config/mimeapps.list").find("application/x-nvd=velmorasoft-nv.desktop;"), std::string::npos);
    UnregisterViewer(folders, runner);
    // Equal to the last character: the earlier default returns to its place and no other line is
    // moved or reformatted.
    EXPECT_EQ(Read(home / "config/mimeapps.list"), own);

    // A mimeapps.list that links elsewhere is replaced by a file of its own; what it linked to
    // is never written.
    fs::rename(home / "config/mimeapps.list", home / "dotfiles.list");
    // The user's list now lies elsewhere and the expected path is only a link to it.
    fs::create_symlink(home / "dotfiles.list", home / "config/mimeapps.list");
    RegisterViewer(folders, runner);
    EXPECT_FALSE(fs::is_symlink(home / "config/mimeapps.list"));
    EXPECT_NE(Read(home / "config/mimeapps.list").find("application/x-nvd=velmorasoft-nv.desktop;"), std::string::npos);
    // Checked while still registered, since a write through the link would show here before
    // unregistering could undo it.
    EXPECT_EQ(Read(home / "dotfiles.list"), own);
    UnregisterViewer(folders, runner);
    // The content comes back but the link does not; the path stays a plain file.
    EXPECT_EQ(Read(home / "config/mimeapps.list"), own);
    EXPECT_EQ(Read(home / "dotfiles.list"), own);
}

// Uses lstat, so a link reports its own mode and not that of its target. The mask keeps the
// permission bits together with setuid, setgid and sticky, and drops the file type.
mode_t ModeOf(fs::path const& path)
{
    struct stat status { };
    EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

TEST_F(InstallerTest, WritesReplaceLinksKeepModesAndIgnoreTheUmask)
{
    fs::path const victim = home / "victim";
    // Every link in this test's table points here, so a write that followed one would change this
    // text.
    Write(victim, "not to be touched");
    fs::create_directories(home / "dest");
    struct Case {
        std::string name;
        bool link; // a link to the victim is at the destination
        mode_t before; // 0: no file there before
        mode_t after;
    };
    // A new file and a replaced link both end at 0644, while an existing file keeps its mode,
    // whether tighter or wider: 0600 stays 0600 and 0664 stays 0664.
    Case const cases[] = {
        { "link-to-file", true, 0, 0644 },
        { "private-file", false, 0600, 0600 },
        { "shared-file", false, 0664, 0664 },
        { "new-file", false, 0, 0644 },
    };
    // With this umask an ordinary new file would get 0600, so a result of 0644 can only come from
    // setting the mode explicitly. The umask belongs to the whole process, so it has to be put
    // back.
    mode_t const old_umask = umask(077);
    for (auto const& each : cases) {
        SCOPED_TRACE(each.name);
        fs::path const path = home / "dest" / each.name;
        if (each.link)
            fs::create_symlink(victim, path);
        if (each.before != 0) {
            Write(path, "before");
            // chmod is not subject to the umask, so the starting mode is exactly the one in the
            // table.
            chmod(path.c_str(), each.before);
        }
        WriteTextAtomically(path, "written");
        EXPECT_FALSE(fs::is_symlink(path));
        EXPECT_EQ(Read(path), "written");
        EXPECT_EQ(ModeOf(path), each.after);
    }
    // A link to a folder elsewhere is replaced as well, not written into.
    fs::create_directories(home / "elsewhere");
    fs::create_symlink(home / "elsewhere", home / "dest/folder-link");
    // Replacing by a rename onto the path itself takes the link's place. Following it would have
    // put a file into the folder, which the emptiness check would show.
    WriteTextAtomically(home / "dest/folder-link", "written");
    EXPECT_FALSE(fs::is_symlink(home / "dest/folder-link"));
    EXPECT_TRUE(fs::is_empty(home / "elsewhere"));
    // Folders are 0755 whatever the umask.
    auto const created = CreateFolders(home / "new/a/b");
    // Restored before the next fatal assertion, which could otherwise leave the test early and
    // hand the strict umask on to later tests.
    umask(old_umask);
    // One entry for each folder that was missing: new, new/a and new/a/b.
    ASSERT_EQ(created.size(), 3u);
    for (auto const& folder : created)
        EXPECT_EQ(ModeOf(folder), 0755u) << folder;
    EXPECT_EQ(Read(victim), "not to be touched");
    EXPECT_EQ(ModeOf(victim), 0644u & ~old_umask);

    // The registration keeps a private mimeapps.list private.
    Write(folders.mimeDefaults, "[Default Applications]\n");
    // Tightened by hand after the write, since the fixture's home gives no such mode by itself.
    chmod(folders.mimeDefaults.c_str(), 0600);
    RegisterViewer(folders, runner);
    EXPECT_EQ(ModeOf(folders.mimeDefaults), 0600u);
}

TEST_F(InstallerTest, RootRefusesToInstallIntoAnotherUsersHome)
{
    // The private home belongs to the user running the test; when that is root, it is given to
    // nobody so that it is another user's home.
    fs::path const user_home = home / "user";
    fs::create_directories(user_home / ".config");
    // Giving a folder away needs root. For an ordinary user the home already belongs to someone
    // other than user 0, so nothing has to change.
    if (geteuid() == 0) {
        ASSERT_EQ(chown(user_home.c_str(), 65534, 65534), 0);
        ASSERT_EQ(chown((user_home / ".config").c_str(), 65534, 65534), 0);
    }
    try {
        // The acting user is passed as a number, so root's case can be tried without being root.
        // The path itself does not exist yet, so the owner has to be judged from a folder above
        // it.
        RefuseForeignHome(user_home / ".local/share", 0);
        // Reached only when nothing was thrown. The try block stands in for EXPECT_THROW because
        // the message is examined too.
        ADD_FAILURE() << "root installed into another user's home";
    } catch (InstallError const& error) {
        EXPECT_NE(std::string(error.what()).find("run nvsetup as the user, or use --system"), std::string::npos);
    }
    // The user may; root may into a home of root's own or when no home exists.
    EXPECT_NO_THROW(RefuseForeignHome(user_home, 1000));
    EXPECT_NO_THROW(RefuseForeignHome("/root/.local/share", 0));
    // FoldersFor takes no user number, so its refusal can be seen only when the test really runs
    // as root. The system scope must accept the same environment, as it does not use the home.
    if (geteuid() == 0) {
        auto const environment
            = [&](char const* name) { return std::string(name) == "HOME" ? user_home.string() : std::string(); };
        EXPECT_THROW(FoldersFor(InstallScope::User, environment), InstallError);
        EXPECT_NO_THROW(FoldersFor(InstallScope::System, environment));
    }
}

TEST_F(InstallerTest, ViewerLooksForTheMusicFontWhereTheInstallationPutsIt)
{
    // With no font in the private home yet, the viewer falls back to the system path, whether or
    // not a file exists there.
    EXPECT_EQ(native::InstalledMusicFontFile(), FoldersFor(InstallScope::System).fontFile.string());
    Write(folders.fontFile, fontBytes);
    // Once the user's own file is there it comes first, and it is found without restarting
    // anything.
    EXPECT_EQ(native::InstalledMusicFontFile(), folders.fontFile.string());
}

} // namespace
} // namespace nv::installer::testing
