#pragma once

// The viewer: what a web page embeds with the four parameters p1 to p4. About 100 ms
// after it is made it fetches the score named by p1, opens it and shows page 1; from then on the
// reader pages, zooms, changes the paper, edits the layout with the mouse, plays and stops.
//
// The viewer works on its form model (form_model.h) and reaches everything outside through its
// host (control_host.h), so that the web element, a native window and the tests drive the same
// code. Its handlers keep the component names of the form they belong to (BitBtn7Click is the
// click of "▶"); Click() reaches them by name.

#include "control/control_host.h"
#include "control/display_options.h"
#include "control/form_model.h"
#include "control/note_print_form.h"
#include "control/score_session.h"
#include "playback/midi_output_port.h"
#include "playback/note_player.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nv::control {

// The address of the maker's web site, opened by the home link and the version label; set by the
// build.
std::string HomeAddress();

// The parameter texts behind p1 to p4. They belong to the program, not to one viewer: every
// viewer of a process (in a browser, every element of one page) reads and writes the same ones,
// and the value set last wins for all.
struct ControlParameters {
    std::string ScoreAddress; // p1
    std::string HelpAddress; // p2
    std::string LatestVersion; // p3, up to its first blank
    std::string VersionNotice; // p3, after its first blank
    std::string P4;
};
ControlParameters& SharedParameters();

// Hit codes of the paint box while the edit panel is open.
enum class HitCode : std::uint8_t {
    Nothing = 0,
    TopMargin = 1,
    LeftMargin = 2,
    BottomMargin = 3,
    RightMargin = 4,
    LineBody = 5,
    LineLeft = 6,
    LineRight = 7,
    PageText = 8,
};

struct HitResult {
    HitCode code { HitCode::Nothing };
    std::int32_t line { -1 }; // for the line codes
    std::int32_t text { -1 }; // for PageText
};

// How the view sizes the page to the scroll box: by the + and - steps alone, or so that the
// paper's width, or the whole page, fills the scroll box's visible area.
enum class ViewFit : std::uint8_t {
    None = 0,
    Width = 1,
    Page = 2,
};

struct PixelSize {
    std::int32_t width { 0 };
    std::int32_t height { 0 };
};

// The cursor shown over what a hit code names.
CursorKind CursorFor(HitCode code);

// The part of an address after its last "/"; empty when it ends in "/" or has none.
std::string LastPathSegment(std::string const& address);

// The scroll box's colour while it has the focus (red 216, green 237, blue 218), and the button
// face colour it has otherwise.
inline constexpr Color FocusedScrollColor = 14347736;
inline constexpr Color ButtonFaceColor = MakeColor(240, 240, 240);

// The stable key of a speed button group: exactly one button of each is down.
inline constexpr std::int32_t PlayGroup = 99;
inline constexpr std::int32_t TextToolGroup = 100;

class TNV_ActiveFormX {
public:
    explicit TNV_ActiveFormX(ControlHost& host);
    ~TNV_ActiveFormX();
    TNV_ActiveFormX(TNV_ActiveFormX const&) = delete;
    TNV_ActiveFormX& operator=(TNV_ActiveFormX const&) = delete;

    // ---- Parameters ----
    std::string p1() const;
    void set_p1(std::string const& value);
    std::string p2() const;
    void set_p2(std::string const& value);
    // Read back as LatestVersion, one blank, VersionNotice.
    std::string p3() const;
    void set_p3(std::string const& value);
    std::string p4() const;
    void set_p4(std::string const& value);

    // ---- The form ----
    TFormModel& Form() { return m_form; }
    TFormModel const& Form() const { return m_form; }
    // A click on the widget of that name, as the reader makes it: a speed button of a group goes
    // down first. Disabled and hidden widgets ignore it.
    void Click(std::string const& name);
    // The reader chose an item of the paper list or of the orientation group.
    void SelectPaper(std::int32_t item);
    void SelectOrientation(std::int32_t item);
    // The size of the scroll box's visible area, from the host, which bounds its scrolling.
    void SetViewportSize(std::int32_t width, std::int32_t height);

    // ---- The screen: pixel density and fitting the page (nv_screen.cpp) ----
    // Positions of the paint box, its size in the form, hit tests, drags and the play mark are in
    // pixels of the page at the layout's resolution. The screen may show the page finer: ratio
    // device pixels to a pixel of the page (a browser's devicePixelRatio). The page is then drawn
    // at the layout's resolution times the view scale, never laid out at it.
    void SetDeviceRatio(double ratio);
    double DeviceRatio() const { return m_device_ratio; }
    // A fit stays in force through resizes and paper changes until + or - is used.
    void FitView(ViewFit fit);
    ViewFit Fit() const { return m_fit; }
    // Device pixels per pixel of the page: the device ratio, times the stretch that makes a
    // fitted paper fill the scroll box between two whole resolutions.
    double ViewScale() const;
    // The size in device pixels of the page as the paint draws it.
    PixelSize DrawnPaperSize() const;

    // ---- Start-up, fetch and open ----
    void Timer1Timer();
    void sbtn_DownLoadNoteDataClick();
    void EnsureMusicFont();
    void ReanalyseScore();
    void AfterLoadPlayback();

    // ---- View commands ----
    void BitBtn6Click();
    void BitBtn7Click();
    void SpeedButton7Click();
    void SpeedButton8Click();
    void cb_PrintPaperChange();
    void rg_OrientationClick();
    void sbtn_editClick();
    void SetCurrentPage(std::int32_t page);
    // Shows page (from 1), kept within the score's pages: the keyboard's Home and End.
    void GoToPage(std::int32_t page);
    void ApplyPaper();
    void PaintBox_PrintPaperPaint(Canvas& canvas);
    HitResult HitTest(std::int32_t x, std::int32_t y) const;
    void PaintBox_PrintPaperMouseDown(std::int32_t x, std::int32_t y);
    void PaintBox_PrintPaperMouseMove(std::int32_t x, std::int32_t y);
    void PaintBox_PrintPaperMouseUp(std::int32_t x, std::int32_t y);
    void ScrollBox1Enter();
    void ScrollBox1Exit();
    void ScrollBox1MouseUp();
    void ScrollBox1MouseWheel(std::int32_t delta);

    // ---- The edit panel: transposition, fonts, notation size and positions ----
    void SpeedButton9Click();
    void SpeedButton10Click();
    void DisplayButtonClick(DisplayButton button);
    void SpeedButton2Click();
    void SpeedButton3Click();
    void SpeedButton4Click();

    // ---- Printing ----
    void sbtn_printClick();
    // The print dialog while it is open.
    print::TFmNotePrint* PrintDialog() { return m_print_dialog.get(); }

    // ---- Links and version ----
    void SpeedButton1Click();
    void Lbl_homeClick();
    void Lbl_homeMouseEnter();
    void Lbl_homeMouseLeave();
    // The text of the version notice for the current parameters.
    std::string VersionNoticeText() const;

    // ---- Playback ----
    void SpeedButton5Click();
    void SpeedButton6Click();
    void NotePlayer1Stop();

    // ---- Following the play position, click to play, speed, loop, mute and solo ----
    // (nv_follow.cpp). Measures are numbered from 1 as the lines of the page layout count them.

    // While the score plays the kan being played is marked on the page, and the view turns to
    // the page and scrolls to the line that holds it whenever a new line starts. On by default;
    // turning it off takes the mark away.
    void SetFollowPlayback(bool on);
    bool FollowPlayback() const { return m_follow; }
    // The kan being played, while the score plays.
    std::optional<PlayMark> const& MarkedKan() const { return m_mark; }
    // The measure shown at (x, y) of the paint box on the current page, or 0.
    std::int32_t MeasureAt(std::int32_t x, std::int32_t y) const;
    // Plays from the first pass through measure (stopping what plays); the play button again
    // starts from the beginning.
    void PlayFromMeasure(std::int32_t measure);
    // The speed in percent of the written tempo, 50 to 200; changes while playing without a jump.
    void SetSpeedPercent(std::int32_t percent);
    std::int32_t SpeedPercent() const;
    // Measures first to last played again and again, in play order, until stopped; false (and no
    // loop) when first or last is out of the score or the music never plays last after first.
    bool SetLoop(std::int32_t first, std::int32_t last);
    void ClearLoop();
    std::optional<std::pair<std::int32_t, std::int32_t>> LoopMeasures() const;
    // Mute and solo per track. A track is muted by default when its stored playback switch is off;
    // the document is never changed. A track sounds when it is not muted and either no track is
    // soloed or it is. Changes hold at once while playing, except that a track whose stored switch
    // is off first sounds at the next start.
    void SetTrackMuted(std::int32_t track, bool muted);
    bool TrackMuted(std::int32_t track) const;
    void SetTrackSolo(std::int32_t track, bool solo);
    bool TrackSolo(std::int32_t track) const;
    bool TrackSounds(std::int32_t track) const;
    // The number of measures of the score.
    std::int32_t MeasureCount() const;

    // ---- State ----
    TNoteData* CurNoteData { nullptr };
    std::int32_t CurPage { 1 };
    std::int32_t ViewPenWidth { 1 };
    bool EditMode { false };
    TFontDesc ViewFont;
    // The font dialog's font, which stays between uses as the dialog's own state.
    TFontDesc FontDialogFont;

    // The drag state of direct manipulation.
    HitCode DragKind { HitCode::Nothing };
    std::int32_t DownX { 0 };
    std::int32_t DownY { 0 };
    std::int32_t LastX { -1 };
    std::int32_t LastY { -1 };
    std::int32_t DragLine { -1 };
    std::int32_t DragText { -1 };

    // The scroll box: its scroll position, whether it has the focus and its colour.
    std::int32_t ScrollLeft { 0 };
    std::int32_t ScrollTop { 0 };
    bool ScrollBoxFocused { false };
    Color ScrollBoxColor;

    ScoreSession& Session() { return m_session; }
    TNoteData& NoteData1() { return m_session.View(); }
    playback::TNotePlayer& NotePlayer1() { return *m_player; }
    playback::TMidiOutputPort& MidiOutputPort1() { return m_port; }

private:
    void BuildForm();
    void OnFetched(FetchResult result);
    void OfferRetry();
    void ShowError(std::string const& text);
    // Lets the reader choose the font of one of the document's font texts.
    void EditFontText(std::string TNoteData::*text);
    void ClampScroll();
    // Chooses the resolution of the fit in force for the scroll box's size; true when it changed.
    bool ApplyFit();
    void Redraw();
    void Changed();
    TPG_pageOBJ_List& Layout();
    // The guides of a drag, with the exclusive-or pen.
    void HorizontalGuide(Canvas& canvas, std::int32_t y);
    void VerticalGuide(Canvas& canvas, std::int32_t x);
    void CrossHair(std::int32_t x, std::int32_t y);
    // Following the play position (nv_follow.cpp).
    void ConnectFollowing();
    void ResetPlaybackChoices();
    void PreparePlayback();
    void PushMutedTracks();
    void FollowPosition(playback::TPlayPosition const& position);
    void ShowMark(std::optional<Rect> column, Canvas* painted);
    void EndMark();
    std::optional<Rect> ColumnOf(std::int32_t track, std::int32_t index, std::int32_t line) const;
    std::int32_t MeasureOfEvent(std::int32_t track, std::int32_t index) const;
    std::int32_t LineOfMeasure(std::int32_t measure) const;
    void ScrollToLine(std::int32_t line);

    ControlHost& m_host;
    TFormModel m_form;
    ScoreSession m_session;
    playback::TMidiOutputPort m_port;
    std::unique_ptr<playback::TNotePlayer> m_player;
    std::int32_t m_viewport_width { 0 };
    std::int32_t m_viewport_height { 0 };
    double m_device_ratio { 1.0 };
    ViewFit m_fit { ViewFit::None };
    double m_fit_stretch { 1.0 };
    bool m_started { false };
    std::unique_ptr<print::TFmNotePrint> m_print_dialog;
    // Following: the mark, the column drawn on the page with the exclusive-or pen, the kan
    // columns of the page last painted, and the positions handed over from the timer thread.
    bool m_follow { true };
    std::optional<PlayMark> m_mark;
    std::optional<Rect> m_mark_drawn;
    std::vector<KanColumn> m_columns;
    std::int32_t m_columns_page { 0 };
    std::vector<std::vector<std::int32_t>> m_event_measures;
    // Mouse down on the page while the edit panel is closed, for click to play.
    std::optional<Point> m_view_press;
    std::map<std::int32_t, bool> m_mute_choice;
    std::set<std::int32_t> m_solo;
    struct PendingPosition {
        std::mutex mutex;
        std::optional<playback::TPlayPosition> position;
    };
    std::shared_ptr<PendingPosition> m_pending { std::make_shared<PendingPosition>() };
    // Shared with the tasks this viewer hands to its host, which may outlive it.
    std::shared_ptr<bool> m_alive;
};

} // namespace nv::control
