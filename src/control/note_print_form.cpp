/*
 * Builds the print dialog as a form model and carries a print job from the button press to the
 * last sheet. The print button sets resolution and paper on the source document, paginates it, and
 * turns the chosen range into a flat queue of steps. RunJob consumes that queue, in one go or one
 * drawn page per scheduled call. The queue is also the busy flag: while it holds steps, clicks and
 * item choices are refused. Pagination has to come before planning, because the plan is made from
 * the page count, and each job's Start step makes the copy that its Draw steps paint.
 */
#include "control/note_print_form.h"

#include "control/score_session.h"
#include "layout/page_layout.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

namespace nv::print {

namespace {

using control::TWidget;
using control::WidgetKind;

// A whole text as a decimal integer; -1 when it is not one.
std::int32_t integer_or_minus_one(std::string const& text)
{
    std::int32_t value = 0;
    // from_chars skips no blanks and takes no plus sign, so "3 " and "+3" give -1, as does a
    // number too large for 32 bits. "-3" does parse, to -3, so callers have to test for below 0
    // and not for -1 alone.
    auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc {} || end != text.data() + text.size())
        return -1;
    return value;
}

} // namespace

std::optional<TypedRange> ParseTypedRange(std::string const& text, std::int32_t count)
{
    // The numbers count pages from 0: "3-5" is the fourth to the sixth page.
    std::size_t const dash = text.find('-');
    std::string const before = dash == std::string::npos ? text : text.substr(0, dash);
    // Without a dash this part is empty and reads as -1, so a lone "4" is no range; a single page
    // is typed as "4-4". Only the first dash splits, so "3--5" leaves "-5" here and is refused as
    // negative.
    std::string const after = dash == std::string::npos ? std::string() : text.substr(dash + 1);
    std::int32_t const a = integer_or_minus_one(before);
    std::int32_t b = integer_or_minus_one(after);
    if (a < 0 || b < 0 || b < a)
        return std::nullopt;
    // The end is cut to the last page, the start is not. With count 4, "2-9" becomes 2 to 3, while
    // "6-9" becomes 6 to 3 and fails the test below. A count of 0 makes b -1, which fails it for
    // every a.
    if (b >= count)
        b = count - 1;
    if (b < a)
        return std::nullopt;
    return TypedRange { a, b };
}

// The printer is borrowed: the dialog keeps the pointer, does not delete it and still uses it in
// its destructor, so a printer passed in has to outlive the dialog.
TFmNotePrint::TFmNotePrint(TPtxPrinter* printer)
    : m_printer(printer)
{
    BuildForm();
    // FormCreate: an empty range, all pages.
    m_form["Edt_page"].caption.clear();
    // The item index and the PrintRange value are the same number; the print button casts the
    // index straight back.
    m_form["rg_printRange"].itemIndex = static_cast<std::int32_t>(PrintRange::AllPages);
}

TFmNotePrint::~TFmNotePrint()
{
    // With schedule set, the dialog can be destroyed between two sheets while the printer's job is
    // open. The abort goes before the finish, the same pair RunJob uses after an error.
    if (m_printer && m_printer->Printing()) {
        m_printer->AbortJob();
        m_printer->FinishJob();
    }
}

// The component names given here are the keys by which the handlers and the host find them, so a
// renamed component has to be renamed in every lookup too. Parents are added before their
// children.
void TFmNotePrint::BuildForm()
{
    // Returns the component as stored in the model, so that callers can set the fields this
    // signature leaves out. Each reference is used up before the next add, so nothing here depends
    // on one staying valid while the model grows.
    auto add = [this](std::string name, WidgetKind kind, std::string parent, std::string caption, std::int32_t left,
                   std::int32_t top, std::int32_t width, std::int32_t height) -> TWidget& {
        TWidget w;
        w.name = std::move(name);
        w.kind = kind;
        w.parent = std::move(parent);
        w.caption = std::move(caption);
        w.left = left;
        w.top = top;
        w.width = width;
        w.height = height;
        return m_form.Add(std::move(w));
    };
    // The limits are only recorded here. AssignValue applies them; SetValue stores what was typed,
    // even outside them.
    auto spin = [&](std::string name, std::int32_t top, std::int32_t low, std::int32_t high, std::int32_t value) {
        auto& w = add(std::move(name), WidgetKind::SpinEdit, "FmNotePrint", "", 110, top, 90, 22);
        w.minValue = low;
        w.maxValue = high;
        w.value = value;
    };
    using K = WidgetKind;
    add("FmNotePrint", K::Panel, "", print_texts::Caption, 0, 0, DialogWidth, DialogHeight);
    add("Label1", K::Label, "FmNotePrint", print_texts::PrinterName, 16, 20, 80, 17);
    add("st_name", K::StaticText, "FmNotePrint", "", 110, 16, 340, 22);
    auto& memo = add("Memo1", K::Memo, "FmNotePrint", "", 110, 44, 340, 52);
    memo.items.assign(std::begin(print_texts::Advice), std::end(print_texts::Advice));
    memo.color = print_texts::AdviceColor;
    add("Label2", K::Label, "FmNotePrint", print_texts::Paper, 16, 112, 80, 17);
    add("st_size", K::StaticText, "FmNotePrint", "", 110, 108, 340, 22);
    add("Label3", K::Label, "FmNotePrint", print_texts::Dpi, 16, 144, 80, 17);
    // The low limit 9 is one above DpiFloor, so a resolution the dialog assigns itself passes the
    // print button's check; only a typed one can fail it.
    spin("se_dpi", 140, 9, 100000, DesignDpi);
    auto& orientation = add("rg_Ori", K::RadioGroup, "FmNotePrint", print_texts::Orientation, 230, 136, 220, 60);
    orientation.items = { print_texts::Portrait, print_texts::Landscape };
    orientation.itemIndex = 0;
    // Disabled, so SelectItem refuses it. The group shows the orientation and feeds the paper
    // advice, while the job takes its orientation from the document's layout.
    orientation.enabled = false;
    add("Label4", K::Label, "FmNotePrint", print_texts::Copies, 16, 176, 80, 17);
    spin("st_count", 172, 1, 1000, 1);
    add("Label5", K::Label, "FmNotePrint", print_texts::PenWidth, 16, 208, 90, 17);
    spin("se_penwidth", 204, 1, 1000, DesignPenWidth);
    auto& range = add("rg_printRange", K::RadioGroup, "FmNotePrint", print_texts::PageSetting, 16, 244, 434, 50);
    // The order has to match PrintRange: item 0 is AllPages, 1 is CurrentPage, 2 is TypedPages.
    range.items = { print_texts::AllPages, print_texts::CurrentPage, print_texts::TypedPages };
    // Holds the range edit and stays hidden until rg_printRangeClick finds TypedPages chosen.
    add("Panel1", K::Panel, "FmNotePrint", "", 16, 302, 434, 36).visible = false;
    add("Edt_page", K::Edit, "Panel1", "", 8, 6, 160, 22).hint = print_texts::RangeHint;
    add("BitBtn1", K::BitButton, "FmNotePrint", print_texts::PrintButton, 120, 352, 100, 32);
    add("BitBtn2", K::BitButton, "FmNotePrint", print_texts::CancelButton, 246, 352, 100, 32);
    add("ProgressBar1", K::ProgressBar, "FmNotePrint", "", 0, 430, DialogWidth, 20);
}

void TFmNotePrint::Changed()
{
    if (form_changed)
        form_changed();
}

void TFmNotePrint::Message(std::string const& text, std::function<void()> closed)
{
    // Without a host handler the box counts as closed at once, so what waits for it still happens,
    // such as closing the dialog after a finished job. Callers pass a callable function even when
    // nothing follows, because calling an empty std::function throws.
    if (show_message)
        show_message(text, std::move(closed));
    else
        closed();
}

void TFmNotePrint::Close()
{
    if (m_closed)
        return;
    // Set before the host is told, so a Close made from inside on_close returns at once and the
    // host hears of the closing a single time.
    m_closed = true;
    if (on_close)
        on_close();
}

// Belongs before FormShow: the advice built there lays out paper_text and quotes the caption of
// st_size.
void TFmNotePrint::SetPaper(std::string const& shown, std::string const& stored)
{
    m_form["st_size"].caption = shown;
    paper_text = stored;
}

void TFmNotePrint::Click(std::string const& name)
{
    if (!m_form.Has(name))
        return;
    TWidget const& widget = m_form[name];
    // Busy holds back the cancel button as well, so a click between two scheduled sheets cannot
    // close the dialog in the middle of a job.
    if (!widget.visible || !widget.enabled || Busy())
        return;
    if (name == "BitBtn1")
        BitBtn1Click();
    else if (name == "BitBtn2")
        BitBtn2Click();
    else if (name == "rg_printRange")
        rg_printRangeClick();
}

void TFmNotePrint::SelectItem(std::string const& name, std::int32_t item)
{
    if (!m_form.Has(name))
        return;
    TWidget& widget = m_form[name];
    if (!widget.enabled || Busy() || item < 0 || item >= static_cast<std::int32_t>(widget.items.size()))
        return;
    // Stored before Click, because rg_printRangeClick reads the index to show or hide the range
    // edit. The test above refuses -1, so a choice cannot be cleared this way.
    widget.itemIndex = item;
    Click(name);
}

void TFmNotePrint::SetValue(std::string const& name, std::int32_t value)
{
    m_form[name].value = value;
    // A new pen width goes on to the document at once, whether it was typed or assigned by the
    // dialog.
    if (name == "se_penwidth")
        se_penwidthChange();
}

void TFmNotePrint::AssignValue(std::string const& name, std::int32_t value)
{
    TWidget& widget = m_form[name];
    // Goes through SetValue so that an assigned pen width reaches the document like a typed one.
    // For se_dpi, with limits 9 to 100000, a 0 becomes 9.
    SetValue(name, std::clamp(value, widget.minValue, widget.maxValue));
}

void TFmNotePrint::SetText(std::string const& name, std::string const& text)
{
    m_form[name].caption = text;
}

void TFmNotePrint::SetProgress(std::int32_t position, std::int32_t maximum)
{
    auto& bar = m_form["ProgressBar1"];
    bar.value = position;
    bar.maxValue = maximum;
    Changed();
}

void TFmNotePrint::FormShow()
{
    SetProgress(0, m_form["ProgressBar1"].maxValue);
    // The unit may be absent or may list no printers; both take the branch that disables printing.
    bool const has_printer = m_printer && !m_printer->PrinterList().empty();
    if (has_printer) {
        m_form["BitBtn1"].enabled = true;
        m_form["rg_printRange"].enabled = true;
        m_form["st_count"].value = 1;
        // Called by hand because no click has happened yet: it brings the visibility of Panel1 in
        // line with the item already chosen.
        rg_printRangeClick();
        // The printer's own resolution: one millimetre of the layout is then one on the sheet.
        AssignValue("se_dpi", m_printer->PixelsPerInchX());
        m_form["st_name"].caption = m_printer->Info().description;
        // Needs the printer, which is why it is called in this branch only.
        AdvisePaper();
        std::int32_t const remembered
            = SourceNoteData ? SourceNoteData->HeaderSlots.Value(header_tags::PrintPenWidth) : 0;
        // A missing document or a slot of 0 or less falls back to DesignPenWidth. The assignment
        // also writes the slot, so merely opening the dialog leaves a pen width in the document; a
        // remembered 1500 is stored back as 1000.
        AssignValue("se_penwidth", remembered > 0 ? remembered : DesignPenWidth);
    } else {
        Message(print_texts::NoPrinter, [] {});
        m_form["BitBtn1"].enabled = false;
        m_form["rg_printRange"].enabled = false;
        m_form["st_count"].value = 1;
        AssignValue("se_dpi", 0);
        m_form["st_name"].caption.clear();
        m_form["st_size"].caption.clear();
    }
    Changed();
}

void TFmNotePrint::AdvisePaper()
{
    auto& memo = m_form["Memo1"];
    // Rebuilt from the fixed lines each time, so showing the dialog again does not pile up
    // mismatch lines.
    memo.items.assign(std::begin(print_texts::Advice), std::end(print_texts::Advice));
    PrinterInformation const& info = m_printer->Info();
    // A size of 0 or less gives nothing to compare with, so the advice stays at its fixed lines.
    if (info.paper_width_hmm <= 0 || info.paper_height_hmm <= 0)
        return;
    // The sheet the layout is made for, after orientation, as the job will lay it out.
    TPG_pageOBJ_List sheet;
    // Worked out on a scratch object, so the comparison leaves the document's own pages alone.
    sheet.orientation = m_form["rg_Ori"].itemIndex;
    sheet.SetPaper(paper_text);
    // The paper list rounds to whole millimetres (Letter's 215.9 x 279.4 is its 216X279).
    constexpr std::int32_t ToleranceHmm = 200;
    // Both sides are in hundredths of a millimetre, so the tolerance is 2 mm. Letter's width gives
    // 21600 against 21590, a difference of 10, and passes; B4 on A4 gives 25700 against 21000 and
    // is reported. Width and height both have to fit.
    if (std::abs(sheet.paperWidthMM * 100 - info.paper_width_hmm) <= ToleranceHmm
        && std::abs(sheet.paperHeightMM * 100 - info.paper_height_hmm) <= ToleranceHmm)
        return;
    memo.items.push_back(PaperMismatchLine(m_form["st_size"].caption, sheet.orientation != 0, info));
    memo.items.emplace_back(print_texts::PaperMismatchRule);
}

std::string PaperMismatchLine(std::string const& score_paper, bool landscape, PrinterInformation const& info)
{
    auto const millimetres = [](std::int32_t hundredths) {
        // Rounds to tenths and drops a zero tenth: 21590 gives 2159 and "215.9", 21000 gives 2100
        // and "210".
        std::int32_t const tenths = (hundredths + 5) / 10;
        return std::to_string(tenths / 10) + (tenths % 10 ? "." + std::to_string(tenths % 10) : "");
    };
    return std::string(print_texts::PaperMismatchScore) + score_paper + (landscape ? print_texts::PaperLandscape : "")
        + print_texts::PaperMismatchPrinter + info.paper_name + " " + millimetres(info.paper_width_hmm) + "X"
        + millimetres(info.paper_height_hmm) + "(mm)";
}

void TFmNotePrint::rg_printRangeClick()
{
    m_form["Panel1"].visible = m_form["rg_printRange"].itemIndex == static_cast<std::int32_t>(PrintRange::TypedPages);
    Changed();
}

void TFmNotePrint::se_penwidthChange()
{
    // The document carries the pen width, and the next FormShow reads it back from there. Without
    // a document it lives in the spin edit alone.
    if (SourceNoteData)
        SourceNoteData->HeaderSlots.Value(header_tags::PrintPenWidth) = m_form["se_penwidth"].value;
}

void TFmNotePrint::BitBtn2Click()
{
    Close();
}

void TFmNotePrint::PreparePrintCopy(std::int32_t dpi)
{
    // The stream carries the source's paper and resolution, which the job has just set on it; the
    // copy is laid out exactly as a screen paint lays out its copy.
    SourceNoteData->Pages.resolution = dpi;
    SourceNoteData->Pages.SetPaper(paper_text);
    MakeDrawingCopy(*SourceNoteData, NoteData_print);
    // The index describes the copy that was just replaced, so it is emptied with it; DrawPage then
    // passes the same one for each sheet of the job.
    m_print_index = {};
}

// Takes a page counted from 1 and runs as a Draw step, which PlanJob places between a job's Start
// and Finish.
void TFmNotePrint::DrawPage(std::int32_t page)
{
    PagePaint paint;
    paint.canvas = &m_printer->JobCanvas();
    paint.page = page;
    paint.penWidth = m_form["se_penwidth"].value;
    paint.marks = MarkDisplay::Hidden;
    paint.background = Background::Keep;
    paint.musicFont = PrintFont;
    paint.pageWidth = m_printer->PageWidthPx();
    paint.pageHeight = m_printer->PageHeightPx();
    paint.visibleBottom = paint.pageHeight;
    paint.deviceOffsetX = m_printer->PhysicalOffsetX();
    paint.deviceOffsetY = m_printer->PhysicalOffsetY();
    PaintDrawingCopy(*SourceNoteData, NoteData_print, paint, &m_print_index);
    // Noted after the painting, so a page whose drawing throws is not listed as drawn.
    m_pages_drawn.push_back(page);
}

// Answers in advance whether PlanJob will plan a Draw step, so its conditions have to change
// together with the loops there.
bool TFmNotePrint::DrawsAPage(PrintRange range, std::int32_t count) const
{
    switch (range) {
    case PrintRange::AllPages:
        return count > 0;
    case PrintRange::CurrentPage:
        return CurrentPage >= 1 && CurrentPage <= count;
    case PrintRange::TypedPages:
        return ParseTypedRange(m_form["Edt_page"].caption, count).has_value();
    }
    // Reached when the index is no PrintRange value, such as -1 for no item chosen; nothing is
    // printed then.
    return false;
}

// Only plans and touches neither printer nor document. For all pages of a two-page score, one job
// is Progress 0/2, Start, Draw 1, Progress 1/2, NextSheet, Draw 2, Progress 2/2, Finish. The typed
// range is read here, so later typing does not alter a running job.
std::vector<TFmNotePrint::JobStep> TFmNotePrint::PlanJob(PrintRange range, std::int32_t jobs, std::int32_t count) const
{
    using Kind = JobStep::Kind;
    std::vector<JobStep> steps;
    for (std::int32_t job = 0; job < jobs; ++job) {
        steps.push_back({ Kind::Progress, 0, count });
        steps.push_back({ Kind::Start });
        switch (range) {
        case PrintRange::AllPages:
            for (std::int32_t i = 0; i < count; ++i) {
                steps.push_back({ Kind::Draw, i + 1 });
                steps.push_back({ Kind::Progress, i + 1, count });
                // A new sheet is asked for between pages only; one after the last page would add
                // an empty sheet.
                if (i < count - 1)
                    steps.push_back({ Kind::NextSheet });
            }
            break;
        case PrintRange::CurrentPage:
            // Walks every page for the progress bar but draws one. With three pages and page 2
            // shown, the steps are Progress 1, Draw 2, Progress 2, Progress 3.
            for (std::int32_t v = 1; v <= count; ++v) {
                if (v == CurrentPage)
                    steps.push_back({ Kind::Draw, v });
                steps.push_back({ Kind::Progress, v, count });
            }
            break;
        case PrintRange::TypedPages:
            // The progress bar stays where it is for a typed range.
            if (auto const typed = ParseTypedRange(m_form["Edt_page"].caption, count)) {
                for (std::int32_t k = typed->first; k <= typed->last; ++k) {
                    if (k > typed->first)
                        steps.push_back({ Kind::NextSheet });
                    // Typed pages count from 0 and Draw counts from 1, so "1-2" draws pages 2 and
                    // 3.
                    steps.push_back({ Kind::Draw, k + 1 });
                }
            }
            break;
        }
        steps.push_back({ Kind::Finish });
    }
    return steps;
}

void TFmNotePrint::Step(JobStep const& step)
{
    switch (step.kind) {
    case JobStep::Kind::Start:
        // One copy serves every sheet of the job, as the view's copy serves every page it shows:
        // drawing a page leaves the copy as it found it for the next.
        PreparePrintCopy(m_job_dpi);
        // Opened after the copy is laid out, so if that throws, RunJob does not leave a job begun
        // for nothing.
        m_printer->StartJob();
        break;
    case JobStep::Kind::Draw:
        DrawPage(step.page);
        break;
    case JobStep::Kind::Progress:
        SetProgress(step.page, step.count);
        break;
    case JobStep::Kind::NextSheet:
        m_printer->NextSheet();
        break;
    case JobStep::Kind::Finish:
        m_printer->FinishJob();
        break;
    }
}

void TFmNotePrint::BitBtn1Click()
{
    if (Busy())
        return;
    std::int32_t const dpi = m_form["se_dpi"].value;
    // The spin edit can hold a typed value below its low limit, so the check belongs here and not
    // in the edit.
    if (dpi <= DpiFloor) {
        Message(print_texts::CheckDpi, [] {});
        if (focus_control)
            focus_control("se_dpi");
        return;
    }
    if (!SourceNoteData || !m_printer)
        return;
    m_pages_drawn.clear();
    auto& layout = SourceNoteData->Pages;
    layout.resolution = dpi;
    layout.SetPaper(paper_text);
    // Resolution and paper are set first because the page count depends on them; n is therefore
    // the count at the printer's resolution, and the range check and the plan both use it.
    Paginate(layout, *SourceNoteData);
    std::int32_t const n = layout.PageCount();
    m_job_dpi = dpi;
    auto const range = static_cast<PrintRange>(m_form["rg_printRange"].itemIndex);
    // A job that would draw no sheet is not begun: a printer would put out a blank one.
    if (!DrawsAPage(range, n)) {
        Message(print_texts::NothingToPrint, [] {});
        if (focus_control && range == PrintRange::TypedPages)
            focus_control("Edt_page");
        return;
    }
    // A typed count of 0 or less prints one copy.
    std::int32_t const copies = std::max(1, m_form["st_count"].value);
    try {
        m_printer->FitSheet({ layout.paperWidthMM, layout.paperHeightMM, layout.paperWidthPx, layout.paperHeightPx, dpi,
            layout.orientation == static_cast<std::int32_t>(Orientation::Landscape) });
        // A printing system that makes copies itself gets one job of all of them; otherwise every
        // copy is a job of its own.
        m_printer->Copies = m_printer->Info().max_copies >= copies ? copies : 1;
    } catch (std::exception const& error) {
        // No step has been queued yet, so the dialog stays open and ready for another try.
        Message(error.what(), [] {});
        return;
    }
    // Copies is either the full count or 1, so the division leaves no remainder. Three copies make
    // one job when max_copies is 99, and three jobs when it is 1 or 2.
    auto const steps = PlanJob(range, copies / m_printer->Copies, n);
    // From here on Busy is true, until RunJob has taken the last step or an error clears the
    // queue.
    m_steps.assign(steps.begin(), steps.end());
    RunJob();
}

void TFmNotePrint::RunJob()
{
    try {
        while (!m_steps.empty()) {
            JobStep const step = m_steps.front();
            // Taken off before it runs, so the queue itself marks the place in the job and a
            // scheduled call can simply resume with the next step.
            m_steps.pop_front();
            Step(step);
            // Yields after drawn pages only. The progress, new sheet and finish steps that follow
            // a page run in the next call, together with the next page if there is one.
            if (step.kind == JobStep::Kind::Draw && schedule && !m_steps.empty()) {
                std::weak_ptr<bool> alive = m_alive;
                schedule([this, alive] {
                    if (alive.lock())
                        RunJob();
                });
                return;
            }
        }
    } catch (std::exception const& error) {
        // The job ends with the error; what was drawn of it is dropped.
        m_steps.clear();
        if (m_printer->Printing()) {
            m_printer->AbortJob();
            m_printer->FinishJob();
        }
        Message(error.what(), [] {});
        return;
    }
    // Reached when the queue has run dry without an error. The dialog closes once this message is
    // closed; after an error it stays open.
    Message(print_texts::Done, [this] { Close(); });
}

} // namespace nv::print
