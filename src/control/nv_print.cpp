// The print button: opens the print dialog on the shown score and puts the view back as it was
// once the dialog closed, since printing lays the shown document out for the printer.

#include "control/nv_active_form.h"
#include "control/paper_list.h"

namespace nv::control {

void ControlHost::ShowPrintDialog(print::TFmNotePrint& dialog, std::function<void()> closed)
{
    dialog.on_close = std::move(closed);
    dialog.BitBtn2Click();
}

void TNV_ActiveFormX::sbtn_printClick()
{
    // One dialog at a time, and only on a score.
    if (!CurNoteData || m_print_dialog)
        return;
    m_print_dialog = std::make_unique<print::TFmNotePrint>(m_host.Printer());
    print::TFmNotePrint& dialog = *m_print_dialog;
    dialog.show_message = [this](std::string const& text, std::function<void()> closed) {
        m_host.ShowMessage(text, std::move(closed));
    };
    dialog.PrintFont = ViewFont;
    std::int32_t const resolution = Layout().resolution;
    dialog.SourceNoteData = CurNoteData;
    std::int32_t const item = m_form["cb_PrintPaper"].itemIndex;
    if (item >= 0 && item < PaperItemCount) {
        auto const& paper = PaperItems[static_cast<std::size_t>(item)];
        dialog.SetPaper(paper.shown, paper.stored);
    } else {
        dialog.SetPaper("", Layout().paperName);
    }
    dialog.CurrentPage = CurPage;
    dialog.Form()["rg_Ori"].itemIndex = m_form["rg_Orientation"].itemIndex;
    try {
        dialog.FormShow();
    } catch (print::EPtxPrinter const& error) {
        // A printer that cannot be asked (no default, not reachable) stops the button with its
        // message, before the dialog shows.
        m_print_dialog.reset();
        ShowError(error.what());
        return;
    }
    std::weak_ptr<bool> alive = m_alive;
    m_host.ShowPrintDialog(dialog, [this, alive, resolution] {
        if (!alive.lock())
            return;
        // Printing laid the shown document out at the print resolution.
        if (CurNoteData) {
            Layout().resolution = resolution;
            ApplyPaper();
        }
        Redraw();
        // The dialog may still be on the stack of its own close; it goes once that returned.
        m_host.Post([this, alive] {
            if (alive.lock())
                m_print_dialog.reset();
        });
    });
}

} // namespace nv::control
