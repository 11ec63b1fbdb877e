/*
 * Carries out an installation as a chain of timed steps. RunInstallation takes a step from
 * InstallSteps, lets Installation::Run do its work, and hands the rest of the chain to the
 * driver's wait as a callback. The stages depend on their order: old files go before new ones are
 * written, and the font file is in place before the last stage may install it. An exception ends
 * the chain, and the stages already done are not undone here.
 */
#include "installer/installation.h"

#include "installer/install_files.h"
#include "installer/installer_texts.h"
#include "installer/registration.h"

#include <memory>

namespace nv::installer {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// RunInstallation walks this table by index, so its order is the order of the work. The pause
// comes after a step's work, the last one included: 1000 + 4 * 2000 ms make 9 seconds of waiting
// in all.
std::array<InstallStep, 5> const InstallSteps { {
    { InstallStage::Prepare, texts::StatusPrepare, 1000ms },
    { InstallStage::Unregister, texts::StatusStage1, 2000ms },
    { InstallStage::WriteLibrary, texts::StatusStage2, 2000ms },
    { InstallStage::WriteFont, texts::StatusStage3, 2000ms },
    { InstallStage::Register, texts::StatusStage4, 2000ms },
} };

void InstallFont(InstallFolders const& folders, ProcessRunner& runner)
{
    if (!Exists(folders.fontFile))
        return;
    CreateFolders(folders.systemFonts);
    fs::path const installed = folders.systemFonts / texts::FontFile;
    // A font that is already there is kept, but the cache is refreshed either way, so a copy left
    // by an earlier, interrupted run is still picked up.
    if (!Exists(installed)) {
        std::string const bytes = ReadTextFile(folders.fontFile);
        WriteFileAtomically(installed, std::span(reinterpret_cast<std::uint8_t const*>(bytes.data()), bytes.size()));
    }
    runner.Run({ "fc-cache", folders.systemFonts.string() });
}

// The runner and the font catalog are held by reference and must outlive this object.
Installation::Installation(
    InstallFolders folders, std::vector<PayloadEntry> payload, ProcessRunner& runner, FontCatalog& fonts)
    : m_folders(std::move(folders))
    , m_payload(std::move(payload))
    , m_runner(runner)
    , m_fonts(fonts)
{
}

void Installation::Run(InstallStage stage)
{
    switch (stage) {
    case InstallStage::Prepare:
        break;
    case InstallStage::Unregister:
        // Only the program and the bundle are deleted, not the whole library folder, which is also
        // where the manifest has its place.
        UnregisterViewer(m_folders, m_runner);
        RemovePath(m_folders.program);
        RemovePath(m_folders.viewerBundle);
        break;
    case InstallStage::WriteLibrary:
        WriteLibrary();
        break;
    case InstallStage::WriteFont:
        WriteFont();
        break;
    case InstallStage::Register:
        RegisterViewer(m_folders, m_runner);
        if (!m_fonts.IsFontInstalled(std::string(texts::MusicFace)))
            InstallFont(m_folders, m_runner);
        break;
    }
}

void Installation::WriteLibrary()
{
    // Looked up before any folder is made, so a payload without a program fails this stage with
    // nothing written.
    PayloadEntry const* program = FindEntry(m_payload, PayloadProgram);
    if (!program)
        throw InstallError("the installer carries no program");
    CreateFolders(m_folders.library);
    WriteFileAtomically(m_folders.program, program->bytes, true);
    std::string const prefix = PayloadBundlePrefix;
    for (auto const& entry : m_payload) {
        if (!entry.path.starts_with(prefix))
            continue;
        // An entry keeps its path below the prefix: were the prefix "p/", the entry "p/a/b.js"
        // would go to a/b.js in the bundle folder, and the folder a is created first.
        fs::path const target = m_folders.viewerBundle / entry.path.substr(prefix.size());
        CreateFolders(target.parent_path());
        WriteFileAtomically(target, entry.bytes, entry.kind == PayloadKind::Executable);
    }
}

void Installation::WriteFont()
{
    CreateFolders(m_folders.fontFolder);
    // With a font file in place, the payload need not contain one.
    if (Exists(m_folders.fontFile))
        return;
    PayloadEntry const* font = FindEntry(m_payload, PayloadFont);
    if (!font)
        throw InstallError("the installer carries no music font");
    WriteFileAtomically(m_folders.fontFile, font->bytes);
}

void RunInstallation(Installation& installation, InstallDriver driver, std::size_t first_step)
{
    if (first_step >= InstallSteps.size()) {
        driver.show(texts::StatusDone);
        driver.finished({});
        return;
    }
    InstallStep const& step = InstallSteps[first_step];
    driver.show(step.status);
    try {
        installation.Run(step.stage);
    } catch (std::exception const& error) {
        driver.finished(error.what());
        return;
    }
    // Copied out because the callback below moves driver away; calling driver.wait directly would
    // empty the function while it is being called. The installation is captured by reference, so
    // it must live until finished has been called.
    auto const wait = driver.wait;
    wait(step.pause, [&installation, driver = std::move(driver), first_step]() mutable {
        RunInstallation(installation, std::move(driver), first_step + 1);
    });
}

} // namespace nv::installer
