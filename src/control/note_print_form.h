#pragma once

// The print dialog: prints the shown score on the default printer, all pages, the page shown or
// a typed range, in copies, at a chosen resolution and pen width, on the paper and orientation
// chosen in the viewer. Every page is drawn by the viewer's page drawing from a fresh copy of the
// document laid out for the printer.
//
// Like the viewer, the dialog is a form model (control/form_model.h) that a host shows; the host
// reports the reader's changes and clicks back by component name and hears from the dialog
// through the functions below.

#include "control/form_model.h"
#include "document/font_text.h"
#include "document/note_data.h"
#include "print/ptx_printers.h"
#include "render/note_cvs.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

namespace nv::print {

namespace print_texts {
inline constexpr char const* Caption = "인쇄";
inline constexpr char const* NoPrinter = "프린터가 없습니다!";
inline constexpr char const* CheckDpi = "DPI 를 확인하세요 !";
inline constexpr char const* Done = "인쇄를 완료했습니다 !";
// The range chosen holds no page of the score: no job is begun.
inline constexpr char const* NothingToPrint = "인쇄할 페이지가 없습니다 !";
inline constexpr char const* PrinterName = "프린터이름";
inline constexpr char const* Paper = "용지";
inline constexpr char const* Dpi = "DPI";
inline constexpr char const* Orientation = "용지방향";
inline constexpr char const* Portrait = "세로";
inline constexpr char const* Landscape = "가로";
inline constexpr char const* Copies = "인쇄 매수";
inline constexpr char const* PenWidth = "인쇄 선굵기";
inline constexpr char const* PageSetting = "페이지설정";
inline constexpr char const* AllPages = "전체 페이지 인쇄";
inline constexpr char const* CurrentPage = "현재 페이지 인쇄";
inline constexpr char const* TypedPages = "특정 페이지 인쇄";
inline constexpr char const* RangeHint = "ex) 3-5   : 3에서 5페이지까지";
inline constexpr char const* PrintButton = "인  쇄";
inline constexpr char const* CancelButton = "취  소";
// The advice memo, three lines with their spaces as they are.
inline constexpr char const* Advice[] = {
    "프린터를 바꾸고 싶으면  윈도우의 프린터",
    "설정에서  기본 프린터를 바꾸고 ",
    "새로고침(F5) 하시면 됩니다.",
};
inline constexpr Color AdviceColor = 16707303;
// Added to the advice when the score's paper is not the printer's: the two papers, then the rule
// that the page is printed at its own size from the sheet's top-left corner.
inline constexpr char const* PaperMismatchScore = "용지가 다릅니다: 악보 ";
inline constexpr char const* PaperLandscape = " 가로";
inline constexpr char const* PaperMismatchPrinter = ", 프린터 ";
inline constexpr char const* PaperMismatchRule = "악보는 용지 왼쪽 위부터 1:1로 인쇄되며 넘치는 부분은 잘립니다.";
} // namespace print_texts

// The items of rg_printRange.
enum class PrintRange : std::int32_t {
    AllPages = 0,
    CurrentPage = 1,
    TypedPages = 2,
};

inline constexpr std::int32_t DialogWidth = 466;
inline constexpr std::int32_t DialogHeight = 450;
inline constexpr std::int32_t DesignDpi = 300;
inline constexpr std::int32_t DesignPenWidth = 2;
// se_dpi values up to this one cannot be a printer's resolution.
inline constexpr std::int32_t DpiFloor = 8;

// The first and last page (counted from 0) of a typed range such as "3-5", already limited to a
// score of count pages; none when nothing is to be printed.
struct TypedRange {
    std::int32_t first { 0 };
    std::int32_t last { 0 };
};
std::optional<TypedRange> ParseTypedRange(std::string const& text, std::int32_t count);

// The advice line that names both papers when they differ, such as
// "용지가 다릅니다: 악보 B4 257X364(mm), 프린터 A4 210X297(mm)".
std::string PaperMismatchLine(std::string const& score_paper, bool landscape, PrinterInformation const& info);

class TFmNotePrint {
public:
    // printer is the printer unit the dialog prints through; none when the program has no
    // printing at all, which the dialog shows as a machine without printers.
    explicit TFmNotePrint(TPtxPrinter* printer);
    // A job still under way is dropped without being sent.
    ~TFmNotePrint();
    TFmNotePrint(TFmNotePrint const&) = delete;
    TFmNotePrint& operator=(TFmNotePrint const&) = delete;

    control::TFormModel& Form() { return m_form; }
    control::TFormModel const& Form() const { return m_form; }

    // What the dialog tells its host.
    // A modal message box; closed runs once the reader closed it.
    std::function<void(std::string const& text, std::function<void()> closed)> show_message;
    // The form model changed (the progress bar moved, a control was enabled).
    std::function<void()> form_changed;
    // The keyboard focus goes to the control of that name.
    std::function<void(std::string const& name)> focus_control;
    // The dialog closed itself.
    std::function<void()> on_close;
    // Runs the next step of a job later. A host with one thread for everything (the browser) sets
    // it, so that the reader sees the progress bar move and the page stays responsive between
    // sheets; without it a job runs to its end at once.
    std::function<void(std::function<void()>)> schedule;

    // ---- Fields ----
    TFontDesc PrintFont;
    TNoteData* SourceNoteData { nullptr };
    std::int32_t CurrentPage { 1 };
    TNoteData NoteData_print;
    // What the drawing finds about NoteData_print as a whole, kept for the sheets of one job.
    DrawnDocumentIndex m_print_index;
    // The paper text that st_size shows, as the layout reads it (CP949).
    std::string paper_text;
    // Sets st_size: the paper as shown (UTF-8) and as the layout reads it (CP949).
    void SetPaper(std::string const& shown, std::string const& stored);

    // ---- The reader's input ----
    // A click on a button or a radio item; disabled and hidden controls ignore it.
    void Click(std::string const& name);
    // Chooses an item of a radio group.
    void SelectItem(std::string const& name, std::int32_t item);
    // Types a number into a spin edit. What the reader types stands as typed until the dialog
    // itself assigns a value, which it keeps within the range; so a typed 8 reaches the print
    // button's resolution check.
    void SetValue(std::string const& name, std::int32_t value);
    // Types text into Edt_page.
    void SetText(std::string const& name, std::string const& text);

    // ---- Handlers ----
    void FormShow();
    void rg_printRangeClick();
    void se_penwidthChange();
    void BitBtn1Click();
    void BitBtn2Click();

    bool Closed() const { return m_closed; }
    // A job is under way: it began and has sheets still to draw. The dialog takes no input then.
    bool Busy() const { return !m_steps.empty(); }
    // The pages drawn by the last job, in the order drawn, for every copy.
    std::vector<std::int32_t> const& PagesDrawn() const { return m_pages_drawn; }

private:
    // One step of a print job, planned when the print button is pressed.
    struct JobStep {
        enum class Kind : std::uint8_t {
            Start,
            Draw, // prepares the print copy and draws page
            Progress, // moves the progress bar to page out of count
            NextSheet,
            Finish,
        };
        Kind kind { Kind::Start };
        std::int32_t page { 0 };
        std::int32_t count { 0 };
    };

    void BuildForm();
    // The advice memo: its fixed lines, and the paper mismatch when the printer's paper is not
    // the score's.
    void AdvisePaper();
    // Whether the range chosen draws at least one page of a score of count pages.
    bool DrawsAPage(PrintRange range, std::int32_t count) const;
    // jobs jobs of the range chosen, each printed as many times as the printer's Copies.
    std::vector<JobStep> PlanJob(PrintRange range, std::int32_t jobs, std::int32_t count) const;
    // Runs steps until a page has been drawn (when schedule is set) or the job ended.
    void RunJob();
    void Step(JobStep const& step);
    void Changed();
    void Close();
    void Message(std::string const& text, std::function<void()> closed);
    void PreparePrintCopy(std::int32_t dpi);
    void DrawPage(std::int32_t page);
    void SetProgress(std::int32_t position, std::int32_t maximum);
    // Assigns a spin edit's value within its range.
    void AssignValue(std::string const& name, std::int32_t value);

    TPtxPrinter* m_printer;
    control::TFormModel m_form;
    bool m_closed { false };
    std::vector<std::int32_t> m_pages_drawn;
    std::deque<JobStep> m_steps;
    std::int32_t m_job_dpi { 0 };
    // Scheduled steps hold this weakly: a dialog gone before they run is not touched.
    std::shared_ptr<bool> m_alive { std::make_shared<bool>(true) };
};

} // namespace nv::print
