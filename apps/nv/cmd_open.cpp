// nv open: the viewer control on the command line. It starts as a web page starts it (the
// parameters, the 100 ms start-up, the version notice, the fetch and the open), shows its messages
// on standard error, turns to the asked page and writes what the paint box shows to a PNG file.

#include "commands.h"
#include "control/control_texts.h"
#include "control/nv_active_form.h"
#include "document/errors.h"
#include "hosts/native/native_control_host.h"
#include "native_services.h"

#include <iostream>
#include <memory>

namespace nv::cli {

namespace {

struct OpenOptions {
    std::string address;
    std::string output;
    std::string help;
    std::string version;
    std::int32_t page { 1 };
    bool edit { false };
    int timeout { 30 };
};

void RunOpen(OpenOptions const& options)
{
    native::NativeControlHost host(Native());
    control::TNV_ActiveFormX control(host);
    control.set_p1(options.address);
    control.set_p2(options.help);
    control.set_p3(options.version);
    auto const shown = [&] { return control.CurNoteData != nullptr; };
    auto const refused = [&] {
        auto const& button = control.Form()["sbtn_DownLoadNoteData"];
        return button.enabled && button.caption == control::texts::Retry;
    };
    host.RunUntil([&] { return shown() || refused(); }, std::chrono::seconds(options.timeout));
    if (!shown())
        throw NvError("the viewer did not open " + options.address);
    for (std::int32_t page = 1; page < options.page; ++page)
        control.Click("BitBtn7");
    if (options.edit)
        control.Click("sbtn_edit");
    host.InvalidatePaintBox();
    host.PaintIfPending(control);
    std::cout << control.Form()["st_page"].caption << "\n";
    if (!options.output.empty() && (!host.Page() || !host.Page()->WritePng(options.output)))
        throw NvError("cannot write " + options.output);
}

} // namespace

Command AddOpenCommand(CLI::App& app)
{
    auto options = std::make_shared<OpenOptions>();
    auto* sub = app.add_subcommand("open", "Open an http(s) address in the viewer control and draw the page it shows");
    sub->add_option("ADDRESS", options->address, "The score's address, as a page gives it in p1")->required();
    sub->add_option("-o,--output", options->output, "Write the shown page to this PNG file");
    sub->add_option("--page", options->page, "Turn to this page first")->capture_default_str();
    sub->add_flag("--edit", options->edit, "Open the edit panel (guides, frames and anchors)");
    sub->add_option("--help-address", options->help, "The help address (p2)");
    sub->add_option("--version-notice", options->version, "The newest version and its notice (p3)");
    sub->add_option("--timeout", options->timeout, "Seconds to wait for the score")->capture_default_str();
    return { sub, [options] { RunOpen(*options); } };
}

} // namespace nv::cli
