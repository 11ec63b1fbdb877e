/*
 * Builds the score viewer's form, routes clicks to handlers by component name, and brings the
 * viewer from construction to a shown score. The constructor starts a short timer; Timer1Timer
 * resets the state, shows a version notice if one is due and starts the download. OnFetched reads
 * the bytes into the document, prepares playback and page settings, and turns the notebook to the
 * NView page. A failed fetch or unreadable file leads through a message to the retry button, which
 * runs the same download again. Timer, fetch and message callbacks that use the form first check
 * that it still exists.
 */
#include "control/nv_active_form.h"

#include "control/control_texts.h"
#include "control/paper_list.h"
#include "document/annotations.h"
#include "document/ascii_text.h"
#include "document/errors.h"
#include "fileio/score_file.h"
#include "layout/analysis.h"
#include "layout/tie_ins.h"

#include <optional>
#include <utility>

#ifndef NV_HOME_ADDRESS
// Used when the build defines no address of its own. A replacement has to be a string literal,
// since HomeAddress returns it as a text.
#define NV_HOME_ADDRESS "https://velmorasoft.example/"
#endif

namespace nv::control {

namespace {

// The form's design size.
constexpr std::int32_t FormWidth = 672;
constexpr std::int32_t FormHeight = 606;
// Panel1 is built with both heights, 166 in all, and Timer1Timer cuts it to the toolbar's 66 while
// the edit panel is closed.
constexpr std::int32_t ToolbarHeight = 66;
constexpr std::int32_t EditPanelHeight = 100;

TWidget make_widget(std::string name, WidgetKind kind, std::string parent, std::string caption, std::int32_t left,
    std::int32_t top, std::int32_t width, std::int32_t height)
{
    TWidget w;
    w.name = std::move(name);
    w.kind = kind;
    w.parent = std::move(parent);
    w.caption = std::move(caption);
    w.left = left;
    w.top = top;
    w.width = width;
    w.height = height;
    return w;
}

} // namespace

std::string HomeAddress()
{
    return NV_HOME_ADDRESS;
}

ControlParameters& SharedParameters()
{
    // One set for the whole process, made on first use: a parameter set through one form is what
    // any other form reads. Access to the members is not locked.
    static ControlParameters parameters;
    return parameters;
}

// Returns an empty text on success and the error otherwise. A failure without a text of its own is
// reported as "HTTP: " and the address, so that it cannot pass for success.
std::string HttpGetToStream(platform::HttpClient const& http, std::string const& address, Bytes& stream)
{
    stream.clear();
    platform::HttpResult result = http.Get(address, ConnectTimeoutMs);
    // The body is handed over on failure too, so callers have to go by the returned text and not
    // by whether the stream is empty.
    stream = std::move(result.body);
    if (result.ok)
        return {};
    return result.error.empty() ? "HTTP: " + address : result.error;
}

// Gives "b.dat" for "a/b.dat" and an empty text for "a/" or for an address without a slash. A
// query stays attached: "a/b.dat?x=1" gives "b.dat?x=1".
std::string LastPathSegment(std::string const& address)
{
    auto const slash = address.rfind('/');
    if (slash == std::string::npos)
        return {};
    return address.substr(slash + 1);
}

// The callbacks set up here keep a reference to the host, so the host has to outlive the form and
// its player.
TNV_ActiveFormX::TNV_ActiveFormX(ControlHost& host)
    : m_host(host)
    , m_port(host.Services().midi)
    , m_player(std::make_unique<playback::TNotePlayer>(host.PlayerTimerMode(), host.PlayerClock()))
    , m_alive(std::make_shared<bool>(true))
{
    ScrollBoxColor = ButtonFaceColor;
    ViewFont = make_font(texts::MusicFace, texts::MusicSize);
    FontDialogFont = make_font(faces::Gulim, 10);
    // The components have to exist before the start-up looks them up by name.
    BuildForm();
    m_form.notebookPage = "NView";

    // The end of playback comes from the player's timer thread; the buttons change on ours.
    std::weak_ptr<bool> alive = m_alive;
    // Tasks from the player are posted to the host instead of being run on the timer thread. The
    // check for a living form is made when the posted task runs, not when it is posted, so a task
    // that arrives after the form is gone does nothing.
    m_player->OwnerDispatcher = [this, alive, &host](std::function<void()> task) {
        host.Post([alive, task = std::move(task)] {
            if (alive.lock())
                task();
        });
    };
    m_player->OnStop = [this](playback::TNotePlayer&) { NotePlayer1Stop(); };
    ConnectFollowing();

    // Timer1: the start-up, once, 100 ms from now.
    m_host.StartTimer(100, [this, alive] {
        if (alive.lock())
            Timer1Timer();
    });
}

// Callbacks handed to the host may still arrive after this. They hold m_alive weakly and stop once
// it has gone with the form.
TNV_ActiveFormX::~TNV_ActiveFormX()
{
    *m_alive = false;
    // The player's timer thread must be gone before the port and the document it sends from.
    m_player.reset();
}

// Names given here are the keys for Click and the handlers. Many buttons share the captions Up and
// Down, so the name alone tells them apart.
void TNV_ActiveFormX::BuildForm()
{
    auto add = [this](std::string name, WidgetKind kind, std::string parent, std::string caption, std::int32_t left,
                   std::int32_t top, std::int32_t width, std::int32_t height) -> TWidget& {
        return m_form.Add(
            make_widget(std::move(name), kind, std::move(parent), std::move(caption), left, top, width, height));
    };
    using K = WidgetKind;
    add("Notebook1", K::Notebook, "", "", 0, 0, FormWidth, FormHeight);
    // The parent is a page of the notebook, not a component; NView below is the other one. The
    // start-up and OnFetched choose between them through notebookPage.
    add("sbtn_DownLoadNoteData", K::SpeedButton, "DownLoadNoteData", texts::DownloadDesign, 230, 277, 212, 52);

    add("Panel1", K::Panel, "NView", "", 0, 0, FormWidth, ToolbarHeight + EditPanelHeight);
    add("Panel2", K::Panel, "Panel1", "", 0, 0, FormWidth, ToolbarHeight);
    add("BitBtn6", K::BitButton, "Panel2", texts::PreviousPage, 8, 8, 40, 25);
    add("st_page", K::StaticText, "Panel2", "1 / 1", 52, 12, 60, 17);
    add("BitBtn7", K::BitButton, "Panel2", texts::NextPage, 116, 8, 40, 25);
    add("StaticText1", K::StaticText, "Panel2", texts::Zoom, 168, 12, 28, 17);
    add("SpeedButton7", K::SpeedButton, "Panel2", texts::ZoomIn, 198, 8, 25, 25);
    add("SpeedButton8", K::SpeedButton, "Panel2", texts::ZoomOut, 224, 8, 25, 25);
    add("sbtn_edit", K::SpeedButton, "Panel2", texts::EditClosed, 260, 8, 80, 25);
    add("sbtn_print", K::SpeedButton, "Panel2", texts::Print, 344, 8, 70, 25);
    // Play and Stop share a group, so Click puts the pressed one down through PutDown. Stop starts
    // out down because nothing is playing yet.
    add("SpeedButton5", K::SpeedButton, "Panel2", texts::Play, 424, 8, 80, 25).groupIndex = PlayGroup;
    auto& stop = add("SpeedButton6", K::SpeedButton, "Panel2", texts::Stop, 506, 8, 30, 25);
    stop.groupIndex = PlayGroup;
    stop.down = true;
    std::string const home = HomeAddress();
    std::string home_caption = home;
    // The label leaves out the scheme, with its three characters "://", and one closing slash. An
    // address without a scheme is shown as it is.
    if (auto const scheme = home_caption.find("://"); scheme != std::string::npos)
        home_caption = home_caption.substr(scheme + 3);
    if (!home_caption.empty() && home_caption.back() == '/')
        home_caption.pop_back();
    add("Lbl_home", K::Label, "Panel2", home_caption, 8, 44, 200, 14).cursor = CursorKind::Hand;
    add("st_ver", K::StaticText, "Panel2", "", 540, 44, 120, 14).cursor = CursorKind::Hand;

    auto& edit = add("Pnl_edit", K::Panel, "Panel1", "", 0, ToolbarHeight, FormWidth, EditPanelHeight);
    edit.visible = false;
    auto& paper = add("cb_PrintPaper", K::ComboBox, "Pnl_edit", "", 8, 6, 200, 21);
    // Item i of the list is PaperItems[i]; OnFetched and SelectPaper rely on the two having the
    // same order.
    for (auto const& item : PaperItems)
        paper.items.emplace_back(item.shown);
    paper.itemIndex = DefaultPaperItem;
    auto& orientation = add("rg_Orientation", K::RadioGroup, "Pnl_edit", texts::PaperGroup, 212, 0, 120, 34);
    // Item 1 has to be landscape, because OnFetched chooses it for a document whose orientation is
    // 1.
    orientation.items = { texts::Portrait, texts::Landscape };
    orientation.itemIndex = 0;
    add("SpeedButton2", K::SpeedButton, "Pnl_edit", texts::ChordFont, 340, 6, 64, 22);
    add("SpeedButton3", K::SpeedButton, "Pnl_edit", texts::LyricFont, 406, 6, 64, 22);
    add("SpeedButton4", K::SpeedButton, "Pnl_edit", texts::SymbolFont, 472, 6, 64, 22);
    // Row 2: transposition, notation size, lyric position, help.
    add("Label1", K::Label, "Pnl_edit", texts::Transpose, 8, 40, 40, 14);
    add("SpeedButton9", K::SpeedButton, "Pnl_edit", texts::Up, 50, 36, 22, 22);
    add("SpeedButton10", K::SpeedButton, "Pnl_edit", texts::Down, 74, 36, 22, 22);
    add("Label2", K::Label, "Pnl_edit", texts::NotationSize, 110, 40, 30, 14);
    add("SpeedButton13", K::SpeedButton, "Pnl_edit", texts::Up, 142, 36, 22, 22);
    add("SpeedButton14", K::SpeedButton, "Pnl_edit", texts::Down, 166, 36, 22, 22);
    add("Label3", K::Label, "Pnl_edit", texts::LyricPosition, 200, 40, 50, 14);
    add("SpeedButton15", K::SpeedButton, "Pnl_edit", texts::Up, 252, 36, 22, 22);
    add("SpeedButton16", K::SpeedButton, "Pnl_edit", texts::Down, 276, 36, 22, 22);
    add("SpeedButton1", K::SpeedButton, "Pnl_edit", texts::Help, 310, 36, 60, 22);
    // Row 3: chord symbol, other marks and pedal positions.
    add("Label4", K::Label, "Pnl_edit", texts::ChordPosition, 8, 72, 50, 14);
    add("SpeedButton17", K::SpeedButton, "Pnl_edit", texts::Up, 60, 68, 22, 22);
    add("SpeedButton18", K::SpeedButton, "Pnl_edit", texts::Down, 84, 68, 22, 22);
    add("Label5", K::Label, "Pnl_edit", texts::OtherPosition, 120, 72, 50, 14);
    add("SpeedButton21", K::SpeedButton, "Pnl_edit", texts::Up, 172, 68, 22, 22);
    add("SpeedButton22", K::SpeedButton, "Pnl_edit", texts::Down, 196, 68, 22, 22);
    add("Label6", K::Label, "Pnl_edit", texts::PedalPosition, 232, 72, 50, 14);
    add("SpeedButton23", K::SpeedButton, "Pnl_edit", texts::Up, 284, 68, 22, 22);
    add("SpeedButton24", K::SpeedButton, "Pnl_edit", texts::Down, 308, 68, 22, 22);
    // The text tools: made, hidden and without a task.
    std::int32_t x = 400;
    for (auto const& [name, caption] :
        { std::pair { "SpeedButton11", texts::MoveText }, std::pair { "SpeedButton12", texts::EnterText },
            std::pair { "SpeedButton19", texts::ChangeText }, std::pair { "SpeedButton20", texts::DeleteText } }) {
        auto& tool = add(name, K::SpeedButton, "Pnl_edit", caption, x, 68, 50, 22);
        tool.groupIndex = TextToolGroup;
        // Hidden, so Click ignores it; Click has no branch for these four names either.
        tool.visible = false;
        // Each tool is 50 wide with a gap of 2, so they stand at 400, 452, 504 and 556.
        x += 52;
    }

    // Starts right below the toolbar and leaves 9 for the strip of Panel3: 606 - 66 - 9 = 531. It
    // counts on Panel1 being cut to the toolbar's height.
    add("ScrollBox1", K::ScrollBox, "NView", "", 0, ToolbarHeight, FormWidth, FormHeight - ToolbarHeight - 9);
    // Empty and hidden until a score has been loaded; OnFetched shows it.
    auto& paint_box = add("PaintBox_PrintPaper", K::PaintBox, "ScrollBox1", "", 8, 8, 0, 0);
    paint_box.visible = false;
    add("Panel3", K::Panel, "NView", "", 0, FormHeight - 9, FormWidth, 9);
}

// ---- Parameters ----

std::string TNV_ActiveFormX::p1() const
{
    return SharedParameters().ScoreAddress;
}

// Only stores the address. The download reads it when it starts, so a change made after that takes
// effect with the next retry.
void TNV_ActiveFormX::set_p1(std::string const& value)
{
    SharedParameters().ScoreAddress = value;
}

std::string TNV_ActiveFormX::p2() const
{
    return SharedParameters().HelpAddress;
}

void TNV_ActiveFormX::set_p2(std::string const& value)
{
    SharedParameters().HelpAddress = value;
}

// Joins the two parts with a blank even when there is no notice, so "1.40" reads back as "1.40 ".
// Setting that text again gives the same two parts.
std::string TNV_ActiveFormX::p3() const
{
    return SharedParameters().LatestVersion + " " + SharedParameters().VersionNotice;
}

void TNV_ActiveFormX::set_p3(std::string const& value)
{
    auto& parameters = SharedParameters();
    // The first blank ends the version: "1.40 New fonts added" gives "1.40" and the notice "New
    // fonts added". A leading blank gives an empty version, which announces nothing.
    auto const blank = value.find(' ');
    if (blank == std::string::npos) {
        parameters.LatestVersion = value;
        // Cleared so that a notice from an earlier value is not shown with the new version.
        parameters.VersionNotice.clear();
    } else {
        parameters.LatestVersion = value.substr(0, blank);
        parameters.VersionNotice = value.substr(blank + 1);
    }
}

std::string TNV_ActiveFormX::p4() const
{
    return SharedParameters().P4;
}

void TNV_ActiveFormX::set_p4(std::string const& value)
{
    SharedParameters().P4 = value;
}

// ---- Dispatch ----

namespace {

// The edit panel's speed buttons of the notation size and the position groups.
std::optional<DisplayButton> display_button_named(std::string const& name)
{
    // The names have to match those in BuildForm. Missing from the run are 9 and 10, the
    // transposition buttons that Click handles itself, and the hidden text tools 11, 12, 19 and
    // 20.
    static std::pair<char const*, DisplayButton> const buttons[] = {
        { "SpeedButton13", DisplayButton::NotationLarger },
        { "SpeedButton14", DisplayButton::NotationSmaller },
        { "SpeedButton15", DisplayButton::LyricsUp },
        { "SpeedButton16", DisplayButton::LyricsDown },
        { "SpeedButton17", DisplayButton::ChordsUp },
        { "SpeedButton18", DisplayButton::ChordsDown },
        { "SpeedButton21", DisplayButton::MarksUp },
        { "SpeedButton22", DisplayButton::MarksDown },
        { "SpeedButton23", DisplayButton::PedalUp },
        { "SpeedButton24", DisplayButton::PedalDown },
    };
    for (auto const& [button_name, button] : buttons) {
        if (name == button_name)
            return button;
    }
    // No match lets Click go on to its remaining names.
    return std::nullopt;
}

} // namespace

// The single entry for the reader's clicks. An unknown name, a hidden or disabled component, and a
// name without a branch below all end without effect.
void TNV_ActiveFormX::Click(std::string const& name)
{
    if (!m_form.Has(name))
        return;
    TWidget& widget = m_form[name];
    if (!widget.visible || !widget.enabled)
        return;
    // Done before the handler, so that the handler finds the group in its new state. Buttons with
    // group 0 are not put down here.
    if (widget.kind == WidgetKind::SpeedButton && widget.groupIndex != 0) {
        m_form.PutDown(name);
        m_host.FormChanged();
    }
    if (name == "sbtn_DownLoadNoteData")
        sbtn_DownLoadNoteDataClick();
    else if (name == "BitBtn6")
        BitBtn6Click();
    else if (name == "BitBtn7")
        BitBtn7Click();
    else if (name == "SpeedButton7")
        SpeedButton7Click();
    else if (name == "SpeedButton8")
        SpeedButton8Click();
    else if (name == "sbtn_edit")
        sbtn_editClick();
    else if (name == "SpeedButton5")
        SpeedButton5Click();
    else if (name == "SpeedButton6")
        SpeedButton6Click();
    else if (name == "SpeedButton9")
        SpeedButton9Click();
    else if (name == "SpeedButton10")
        SpeedButton10Click();
    else if (auto const display = display_button_named(name))
        DisplayButtonClick(*display);
    else if (name == "SpeedButton2")
        SpeedButton2Click();
    else if (name == "SpeedButton3")
        SpeedButton3Click();
    else if (name == "SpeedButton4")
        SpeedButton4Click();
    else if (name == "sbtn_print")
        sbtn_printClick();
    else if (name == "SpeedButton1")
        SpeedButton1Click();
    else if (name == "Lbl_home" || name == "st_ver")
        Lbl_homeClick();
}

void TNV_ActiveFormX::SelectPaper(std::int32_t item)
{
    // -1 is let through and stands for no paper chosen; the upper bound keeps the index inside
    // PaperItems.
    if (item < -1 || item >= PaperItemCount)
        return;
    m_form["cb_PrintPaper"].itemIndex = item;
    cb_PrintPaperChange();
}

void TNV_ActiveFormX::SelectOrientation(std::int32_t item)
{
    // Unlike the paper list, the orientation has no empty choice, so -1 is refused.
    if (item < 0 || item > 1)
        return;
    m_form["rg_Orientation"].itemIndex = item;
    rg_OrientationClick();
}

void TNV_ActiveFormX::ShowError(std::string const& text)
{
    // Nothing waits for this message. Errors that lead to a retry call ShowMessage themselves,
    // with the retry as the function to run on closing.
    m_host.ShowMessage(text, [] {});
}

// ---- Start-up ----

void TNV_ActiveFormX::Timer1Timer()
{
    // The start-up clears the current document and the edit mode, so a second call must not repeat
    // it once a score is shown.
    if (m_started)
        return;
    m_started = true;
    ViewFont = make_font(texts::MusicFace, texts::MusicSize);
    m_form["st_ver"].caption = texts::VersionLabel;
    m_form["Pnl_edit"].visible = false;
    m_form["sbtn_edit"].caption = texts::EditClosed;
    m_form["Panel1"].height = m_form["Panel2"].height;
    ViewPenWidth = 1;
    m_form["cb_PrintPaper"].itemIndex = DefaultPaperItem;
    // Stays null until OnFetched has loaded a score.
    CurNoteData = nullptr;
    EditMode = false;
    auto& button = m_form["sbtn_DownLoadNoteData"];
    // Centred from the notebook's present size, in case it differs from the design. At the design
    // size this gives (672 - 212) / 2 = 230 and (606 - 52) / 2 = 277, the place set in BuildForm.
    button.left = (m_form["Notebook1"].width - button.width) / 2;
    button.top = (m_form["Notebook1"].height - button.height) / 2;

    std::weak_ptr<bool> alive = m_alive;
    // Shared by both ways below: run at once, or when the version notice is closed. The notice may
    // stay open for long, hence the check for a living form.
    auto download = [this, alive] {
        if (!alive.lock())
            return;
        m_form.notebookPage = "DownLoadNoteData";
        m_form["sbtn_DownLoadNoteData"].enabled = false;
        m_host.FormChanged();
        sbtn_DownLoadNoteDataClick();
    };
    // A byte-wise comparison, as version texts have always been compared: "1.100" is older than
    // "1.36", and an empty text never announces anything.
    if (std::string(texts::ControlVersion) < SharedParameters().LatestVersion) {
        // Sent before the message, so the host can show the reset form behind it.
        m_host.FormChanged();
        m_host.ShowMessage(VersionNoticeText(), download);
    } else {
        download();
    }
}

void TNV_ActiveFormX::sbtn_DownLoadNoteDataClick()
{
    auto& button = m_form["sbtn_DownLoadNoteData"];
    // Disabled while the fetch runs, so Click refuses a second one. OfferRetry enables it again;
    // without that the reader could not try once more.
    button.enabled = false;
    button.caption = texts::Downloading;
    m_host.FormChanged();
    // Comes before ViewFont is made, so that the music face is available by then if its file can
    // be added.
    EnsureMusicFont();
    ViewFont = make_font(texts::MusicFace, texts::MusicSize);
    std::weak_ptr<bool> alive = m_alive;
    // The answer comes through the callback, possibly after the form has gone, and is dropped in
    // that case.
    m_host.Fetch(SharedParameters().ScoreAddress, ConnectTimeoutMs, [this, alive](FetchResult result) {
        if (alive.lock())
            OnFetched(std::move(result));
    });
}

// The common end of every failed download. It runs when the reader closes the message, not when
// the failure happens.
void TNV_ActiveFormX::OfferRetry()
{
    auto& button = m_form["sbtn_DownLoadNoteData"];
    button.caption = texts::Retry;
    button.enabled = true;
    m_host.FormChanged();
}

void TNV_ActiveFormX::OnFetched(FetchResult result)
{
    std::weak_ptr<bool> alive = m_alive;
    auto retry = [this, alive] {
        if (alive.lock())
            OfferRetry();
    };
    // A failed fetch leaves the document as it was.
    if (!result.error.empty()) {
        m_host.ShowMessage(result.error, retry);
        return;
    }
    // The file name is kept as the document keeps its texts.
    std::string const segment = LastPathSegment(SharedParameters().ScoreAddress);
    // A name that cannot be turned into CP949 is kept in its UTF-8 bytes, so an odd file name does
    // not stop the loading.
    std::string const file_name = m_host.Services().text.Utf8ToCp949(segment).value_or(segment);
    bool loaded = false;
    try {
        // Reads straight into the form's document. Failure comes in two ways: an NvError for a
        // damaged file, or false for one that cannot be read as a score.
        loaded = LoadFromStream(NoteData1(), result.body, file_name, m_host.Services().images);
    } catch (NvError const& error) {
        // A damaged or truncated file: its message, then a fresh try, as after a failed fetch.
        NoteData1().ResetDocument();
        m_session.Changed();
        m_host.ShowMessage(error.what(), retry);
        return;
    }
    // Sent for a false result too, since the load was given the document itself to fill.
    m_session.Changed();
    if (!loaded) {
        // No score is to be shown now. The notebook page is not changed on this way out, so the
        // retry button stays in view.
        m_form["PaintBox_PrintPaper"].visible = false;
        m_host.FormChanged();
        m_host.ShowMessage(texts::CannotRead, retry);
        return;
    }

    std::string port_error;
    ResetPlaybackChoices();
    try {
        AfterLoadPlayback();
    } catch (NvError const& error) {
        // Without a MIDI output the score is still shown; playing stays silent.
        port_error = error.what();
    }

    // From here on the load counts as done; the failures above return before this line.
    CurNoteData = &NoteData1();
    m_form.notebookPage = "NView";
    CurPage = 1;
    auto const& pages = NoteData1().Pages;
    // Any orientation other than 1 selects portrait, item 0.
    m_form["rg_Orientation"].itemIndex = pages.orientation == 1 ? 1 : 0;
    std::int32_t paper = DefaultPaperItem;
    for (std::int32_t i = 0; i < PaperItemCount; ++i) {
        // Compares with the stored name, not the one shown in the list, and the first match wins.
        // A paper the list does not know leaves the default item chosen.
        if (EqualIgnoringAsciiCase(PaperItems[static_cast<std::size_t>(i)].stored, pages.paperName)) {
            paper = i;
            break;
        }
    }
    // Set directly and not through SelectPaper, so the change handler does not run for a value
    // that came from the file.
    m_form["cb_PrintPaper"].itemIndex = paper;
    EditMode = false;
    // The analyses are finished before ApplyPaper and the repaint, so the score is first shown
    // with its derived values in place.
    ReanalyseScore();
    m_form["PaintBox_PrintPaper"].visible = true;
    ApplyPaper();
    m_host.FormChanged();
    m_host.FocusScrollBox();
    ScrollBox1Enter();
    m_host.InvalidatePaintBox();
    if (!port_error.empty())
        ShowError(port_error);
}

void TNV_ActiveFormX::EnsureMusicFont()
{
    auto& fonts = m_host.Services().fonts;
    // Also keeps a retry from adding the file again once the face is installed.
    if (fonts.IsFontInstalled(texts::MusicFace))
        return;
    // A missing font file is not reported: the notation then shows in a fallback face.
    if (fonts.AddFontFile(m_host.MusicFontFile()))
        m_host.FontsChanged();
}

// Recomputes in place the values derived from the notes. The session is told last, when all four
// passes are done, so those who follow it do not meet half-updated values.
void TNV_ActiveFormX::ReanalyseScore()
{
    TNoteData& document = NoteData1();
    AlignKans(document);
    ComputeStartTimes(document);
    ComputeSoundingKeys(document);
    DistributeLyrics(document);
    m_session.Changed();
}

} // namespace nv::control
