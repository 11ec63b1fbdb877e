// The edit panel's buttons that change the look of the shown score: the three text fonts. The
// changes live in the view document only; the viewer never saves them.

#include "control/nv_active_form.h"
#include "document/errors.h"

namespace nv::control {

void TNV_ActiveFormX::SpeedButton2Click()
{
    EditFontText(&TNoteData::ChordFontText);
}

void TNV_ActiveFormX::SpeedButton3Click()
{
    EditFontText(&TNoteData::LyricFontText);
}

void TNV_ActiveFormX::SpeedButton4Click()
{
    EditFontText(&TNoteData::SymbolFontText);
}

void TNV_ActiveFormX::EditFontText(std::string TNoteData::*text)
{
    // The dialog opens on the document's font. Fields the text leaves empty keep what the dialog
    // showed last, so an empty text opens on the previous choice and a confirmed dialog always
    // writes all five fields back.
    try {
        TextToFont(NoteData1().*text, FontDialogFont);
    } catch (EConvertError const& error) {
        // A colour or character set that is not a number stops the button before the dialog.
        ShowError(error.what());
        return;
    }
    std::weak_ptr<bool> alive = m_alive;
    m_host.ChooseFont(FontDialogFont, [this, alive, text](std::optional<TFontDesc> chosen) {
        if (!alive.lock() || !chosen)
            return;
        FontDialogFont = *chosen;
        NoteData1().*text = FontToText(FontDialogFont);
        // The pages are drawn from a copy of the view document, made again after a change.
        m_session.Changed();
        Redraw();
    });
}

} // namespace nv::control
