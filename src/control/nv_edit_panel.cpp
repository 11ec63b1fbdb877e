// The edit panel's buttons that change the shown score: transposition, the three text fonts, the
// notation size and the positions of lyrics, chord symbols, other marks and pedal marks. The
// changes live in the view document only; the viewer never saves them.

#include "control/display_options.h"
#include "control/nv_active_form.h"
#include "control/transposition.h"
#include "document/errors.h"

namespace nv::control {

// ---- Transposition: "▲" and "▼" next to "조옮김" ----

void TNV_ActiveFormX::SpeedButton9Click()
{
    // Key signatures are measured on the page's own canvas, in the fonts it draws with.
    TransposeScoreUp(NoteData1(), m_host.PaintBoxOverlay());
    m_session.Changed();
    Redraw();
}

void TNV_ActiveFormX::SpeedButton10Click()
{
    TransposeScoreDown(NoteData1(), m_host.PaintBoxOverlay());
    m_session.Changed();
    Redraw();
}

// ---- Notation size and positions ----

void TNV_ActiveFormX::DisplayButtonClick(DisplayButton button)
{
    bool const size = button == DisplayButton::NotationLarger || button == DisplayButton::NotationSmaller;
    // The size buttons need a shown score; the position buttons run over whatever tracks the view
    // document has, which is none before a load.
    if (size && !CurNoteData)
        return;
    ClickDisplayButton(NoteData1(), button);
    m_session.Changed();
    Redraw();
}

// ---- Fonts: "코드폰트", "가사폰트", "기호폰트" ----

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
