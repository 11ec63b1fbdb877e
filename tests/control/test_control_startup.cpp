// Start-up, fetch and open, the parameters, the links and the version notice of the viewer
// viewer, through the headless host and a local HTTP server.

#include "control/control_texts.h"
#include "control_fixture.h"

namespace nv::control::testing {
namespace {

// These tests follow a viewer from its parameters to an open score: the parameters are set, the
// start timer runs out, the host fetches the address, and the score is either shown or refused
// with a message and a retry button. The host records fetches, messages and opened windows, and
// time moves only through its Advance. Those records outlive a single viewer, so loops that reuse
// the host clear them between rounds. This first table pairs a p3 text with the two parts it
// splits into and the text read back.
struct P3Case {
    char const* text;
    char const* latest;
    char const* notice;
    char const* readBack;
};

// Only the first blank separates, so in "2.0  two blanks" the second one stays at the head of the
// notice. Reading back always joins the parts with one blank, which is why "9.9" returns as "9.9 "
// and an empty text as a single blank.
TEST_F(ControlTest, P3SplitsAtItsFirstBlankAndReadsBack)
{
    P3Case const cases[] = {
        { "1.40 A new viewer is out", "1.40", "A new viewer is out", "1.40 A new viewer is out" },
        { "9.9", "9.9", "", "9.9 " },
        { "", "", "", " " },
        { "2.0  two blanks", "2.0", " two blanks", "2.0  two blanks" },
    };
    TNV_ActiveFormX control(host);
    // One viewer takes all the cases in turn, so a text without a notice must also clear the
    // notice left by the case before.
    for (auto const& c : cases) {
        control.set_p3(c.text);
        EXPECT_EQ(SharedParameters().LatestVersion, c.latest) << c.text;
        EXPECT_EQ(SharedParameters().VersionNotice, c.notice) << c.text;
        EXPECT_EQ(control.p3(), c.readBack) << c.text;
    }
}

// The values are held once for all viewers, so the last setter wins: p1 was set on both, and both
// read the second address. The other three are each set on one viewer and read on both.
TEST_F(ControlTest, TwoViewersShareTheParameters)
{
    TNV_ActiveFormX first(host);
    TNV_ActiveFormX second(host);
    first.set_p1("http://a/1.nvd");
    second.set_p1("http://b/2.nvd");
    first.set_p2("http://help");
    second.set_p4("four");
    first.set_p3("1.5 notice");
    for (auto* control : { &first, &second }) {
        EXPECT_EQ(control->p1(), "http://b/2.nvd");
        EXPECT_EQ(control->p2(), "http://help");
        EXPECT_EQ(control->p3(), "1.5 notice");
        EXPECT_EQ(control->p4(), "four");
    }
}

TEST_F(ControlTest, StartsAHundredMillisecondsAfterItIsMadeAndShowsPageOne)
{
    server.Put("/scores/choral.nvd", ExampleScore("choral_repeats"));
    TNV_ActiveFormX control(host);
    control.set_p1(server.Url("/scores/choral.nvd"));
    // 99 ms and then 1 ms meet the delay exactly, so a start that came early or late would fail
    // here.
    host.Advance(99);
    EXPECT_TRUE(host.fetched.empty());
    // The notebook shows this page even before the fetch, so finding it again afterwards does not
    // prove that a score was opened; CurNoteData does.
    EXPECT_EQ(control.Form().notebookPage, "NView");
    host.Advance(1);
    ASSERT_EQ(host.fetched.size(), 1u);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(control.Form().notebookPage, "NView");
    EXPECT_EQ(control.CurNoteData, &control.NoteData1());
    EXPECT_EQ(control.CurPage, 1);
    EXPECT_EQ(control.Form()["st_ver"].caption, "노르비아 : 1.36");
    EXPECT_FALSE(control.Form()["Pnl_edit"].visible);
    EXPECT_TRUE(control.Form()["PaintBox_PrintPaper"].visible);
    EXPECT_TRUE(control.Form()["SpeedButton6"].down);
    EXPECT_GT(control.NoteData1().TrackCount(), 0);
    // The first page is drawn by the next paint.
    ASSERT_TRUE(host.paintPending);
    Paint(control);
    ASSERT_TRUE(host.lastPaint);
    EXPECT_GT(host.lastPaint->Calls().size(), 100u);
    // Only the start is compared, because the total after it depends on how the score is laid out.
    EXPECT_EQ(control.Form()["st_page"].caption.substr(0, 4), "1 / ");
    // Setting p1 again fetches nothing.
    control.set_p1(server.Url("/other.nvd"));
    host.Advance(1000);
    EXPECT_EQ(host.fetched.size(), 1u);
}

struct VersionCase {
    char const* latest;
    bool notice;
};

// Versions are compared as text, not as numbers. "1.100" sorts before "1.36" because '1' comes
// before '3' after the point, while "1.4" sorts after it because '4' follows '3'. An equal or an
// empty version gives no notice.
TEST_F(ControlTest, VersionNoticeOnlyForAVersionThatSortsAfterOurs)
{
    VersionCase const cases[]
        = { { "1.100", false }, { "1.4", true }, { "1.36", false }, { "", false }, { "9.9", true } };
    server.Put("/s.nvd", ExampleScore("piano_brace"));
    for (auto const& c : cases) {
        host.messages.clear();
        // For the empty version the text is " new": the split at its first blank leaves nothing
        // before it, so a notice exists but no version to announce.
        auto control = Start(server.Url("/s.nvd"), std::string(c.latest) + " new");
        if (c.notice) {
            ASSERT_EQ(host.messages.size(), 1u) << c.latest;
            // The download waits for the box to close.
            EXPECT_EQ(host.fetched.size(), 0u) << c.latest;
            host.CloseMessage();
        }
        EXPECT_EQ(host.fetched.size(), 1u) << c.latest;
        EXPECT_EQ(control->Form().notebookPage, "NView") << c.latest;
        host.fetched.clear();
    }
}

TEST_F(ControlTest, VersionNoticeText)
{
    TNV_ActiveFormX control(host);
    control.set_p3("9.9 Update^^please");
    // Each ^ turns into a carriage return, so two of them make an empty line. The running version
    // and then the latest one follow the notice.
    EXPECT_EQ(control.VersionNoticeText(), "Update\r\rplease\r\r현재버전 : 1.36\r최신버전 : 9.9");
}

// The segment is whatever follows the last slash. A text without a slash gives nothing rather than
// itself, and a query stays attached, so "b.nvd?x=1" does not end in the score extension.
TEST_F(ControlTest, LastPathSegment)
{
    EXPECT_EQ(LastPathSegment("http://host/a/b.nvd"), "b.nvd");
    EXPECT_EQ(LastPathSegment("http://host/a/"), "");
    EXPECT_EQ(LastPathSegment("b.nvd"), "");
    EXPECT_EQ(LastPathSegment("http://host/b.nvd?x=1"), "b.nvd?x=1");
}

struct RefusedCase {
    char const* name;
    char const* path; // as requested
    char const* message; // empty: the fetch's error text, which names the status
};

// A good score is stored for every case but the missing file, so those refusals come from the name
// in the address and not from the content.
TEST_F(ControlTest, RefusedScoresShowTheirMessageAndOfferARetry)
{
    server.Put("/dir/", ExampleScore("piano_brace"));
    server.Put("/s.mid", ExampleScore("piano_brace"));
    server.Put("/q.nvd", ExampleScore("piano_brace"));
    RefusedCase const cases[] = {
        { "missing file", "/missing.nvd", "" },
        { "address ending in a slash", "/dir/", texts::CannotRead },
        { "wrong extension", "/s.mid", texts::CannotRead },
        { "query after the name", "/q.nvd?x=1", texts::CannotRead },
    };
    for (auto const& c : cases) {
        host.messages.clear();
        auto control = Start(server.Url(c.path));
        ASSERT_EQ(host.messages.size(), 1u) << c.name;
        // An empty message has the terminating zero as its first character, which sends the case
        // to the search for the status.
        if (*c.message)
            EXPECT_EQ(host.messages[0], c.message) << c.name;
        else
            EXPECT_NE(host.messages[0].find("404"), std::string::npos) << c.name << ": " << host.messages[0];
        // Held by reference, so the same variable shows the caption both before and after the box
        // is closed.
        auto const& button = control->Form()["sbtn_DownLoadNoteData"];
        // While the box is open the button still says it is downloading.
        EXPECT_EQ(button.caption, texts::Downloading) << c.name;
        host.CloseMessage();
        EXPECT_EQ(control->Form().notebookPage, "DownLoadNoteData") << c.name;
        EXPECT_EQ(button.caption, "다시 시도 하기") << c.name;
        EXPECT_TRUE(button.enabled) << c.name;
        EXPECT_EQ(control->CurNoteData, nullptr) << c.name;
    }
}

TEST_F(ControlTest, LowerCaseExtensionIsAccepted)
{
    server.Put("/Song.nvd", ExampleScore("piano_brace"));
    auto control = Start(server.Url("/Song.nvd"));
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(control->Form().notebookPage, "NView");
}

// The first attempt leaves one message in the list, which is not cleared here; a count still at
// one shows that the retry added none.
TEST_F(ControlTest, RetryAfterAFailedFetchSucceedsOnceTheFileIsThere)
{
    auto control = Start(server.Url("/later.nvd"));
    host.CloseMessage();
    ASSERT_EQ(control->Form()["sbtn_DownLoadNoteData"].caption, "다시 시도 하기");
    server.Put("/later.nvd", ExampleScore("piano_brace"));
    control->Click("sbtn_DownLoadNoteData");
    host.Pump();
    EXPECT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(control->Form().notebookPage, "NView");
    EXPECT_EQ(control->CurNoteData, &control->NoteData1());
}

TEST_F(ControlTest, RefusedConnectionShowsTheClientsErrorAndRetries)
{
    // A port that nothing listens on: the server of another test fixture, already stopped.
    int port = 0;
    {
        // The port number is copied out while the server lives, and the end of the scope destroys
        // the server before the address is used.
        ScoreServer gone;
        port = gone.Port();
    }
    std::string const address = "http://127.0.0.1:" + std::to_string(port) + "/s.nvd";
    auto control = Start(address);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_FALSE(host.messages[0].empty());
    host.CloseMessage();
    EXPECT_TRUE(control->Form()["sbtn_DownLoadNoteData"].enabled);
    control->Click("sbtn_DownLoadNoteData");
    host.Pump();
    // Both counts reach two: the retry asks the network again, and its failure is reported again.
    EXPECT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(host.fetched.size(), 2u);
}

TEST_F(ControlTest, DamagedFileShowsItsErrorThenARetryLoadsTheRepairedFile)
{
    Bytes damaged = ExampleScore("piano_brace");
    // Half a file still arrives under a valid name, so the failure comes from reading the score
    // and its message must differ from the one for a refused name.
    damaged.resize(damaged.size() / 2);
    server.Put("/s.nvd", damaged);
    auto control = Start(server.Url("/s.nvd"));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_NE(host.messages[0], texts::CannotRead);
    host.CloseMessage();
    auto const& button = control->Form()["sbtn_DownLoadNoteData"];
    EXPECT_EQ(button.caption, "다시 시도 하기");
    EXPECT_TRUE(button.enabled);
    // Nothing of the half-read score may remain in the document before the retry fills it.
    EXPECT_EQ(control->NoteData1().TrackCount(), 0);
    server.Put("/s.nvd", ExampleScore("piano_brace"));
    control->Click("sbtn_DownLoadNoteData");
    host.Pump();
    EXPECT_EQ(control->Form().notebookPage, "NView");
}

TEST_F(ControlTest, MissingMusicFontIsAddedFromTheInstalledFile)
{
    host.fonts.musicFontInstalled = false;
    server.Put("/s.nvd", ExampleScore("piano_brace"));
    auto control = Start(server.Url("/s.nvd"));
    ASSERT_EQ(host.fonts.added.size(), 1u);
    EXPECT_EQ(host.fonts.added[0], "/fonts/ZUDERURUZIDA.TTF");
    // A font file that cannot be added is not reported.
    EXPECT_TRUE(host.messages.empty());
}

struct HelpCase {
    char const* address;
    bool opens;
};

TEST_F(ControlTest, HelpOpensAnHttpAddressAndRefusesOthers)
{
    HelpCase const cases[] = { { "http://help.example/", true }, { "https://help.example/", true }, { "", false },
        { "ftp://help.example/", false }, { "HTTP://help.example/", false } };
    server.Put("/s.nvd", ExampleScore("piano_brace"));
    auto control = Start(server.Url("/s.nvd"));
    control->Click("sbtn_edit");
    for (auto const& c : cases) {
        host.messages.clear();
        host.windows.clear();
        // The address is changed on a viewer already running, so each click must use the value set
        // just before it.
        control->set_p2(c.address);
        control->Click("SpeedButton1");
        if (c.opens) {
            EXPECT_EQ(host.windows, std::vector<std::string> { c.address });
            EXPECT_TRUE(host.messages.empty());
        } else {
            EXPECT_TRUE(host.windows.empty()) << c.address;
            EXPECT_EQ(host.messages, std::vector<std::string> { "도움말 주소가 올바르지 않습니다 !" });
        }
        // This runs in every round, including those where a window opened and no box was shown.
        host.CloseMessage();
    }
}

TEST_F(ControlTest, HomeLinkAndVersionLabelOpenTheMakersSiteAndTurnRedOnHover)
{
    TNV_ActiveFormX control(host);
    control.Click("Lbl_home");
    control.Click("st_ver");
    EXPECT_EQ(host.windows, (std::vector<std::string> { HomeAddress(), HomeAddress() }));
    control.Lbl_homeMouseEnter();
    // 255 is red because the lowest byte of the colour holds red. Entering one label colours both
    // of them.
    EXPECT_EQ(control.Form()["Lbl_home"].fontColor, 255);
    EXPECT_EQ(control.Form()["st_ver"].fontColor, 255);
    control.Lbl_homeMouseLeave();
    EXPECT_EQ(control.Form()["Lbl_home"].fontColor, 0);
}

} // namespace
} // namespace nv::control::testing
