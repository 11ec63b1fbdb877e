/*
 * Exercises the document model through direct calls, from whole documents and their tracks down to
 * chord payloads, annotation lists, page settings, font texts and 80-bit numbers. Each test makes
 * its own objects, so the tests need no particular order. Chord tests decode a payload into a
 * TNoteWork, change its voices and encode it again, which ties the byte layout to the fields.
 * Table-driven tests hold input and expected result side by side, so a new rule usually means a
 * new row. Out-of-range, short and unreadable input is covered along with the normal cases,
 * because callers depend on the exact answer: null, zero, a default or an exception.
 */
#include "document/annotations.h"
#include "document/errors.h"
#include "document/note_data.h"
#include "document/note_work.h"
#include "document/page_decorations.h"
#include "support/score_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace nv;

// Construction alone fills in the layout defaults but leaves the version empty; the next test
// shows ResetDocument setting it.
TEST(Document, CreatedDocumentHasPublishedDefaultsAndNoVersion)
{
    TNoteData document;
    EXPECT_EQ(document.TempoUnit, 4);
    EXPECT_EQ(document.Tempo, 100);
    EXPECT_EQ(document.GionBarH, 4);
    EXPECT_EQ(document.GiOnShortBarW, 10);
    EXPECT_EQ(document.LyricY, 80);
    EXPECT_EQ(document.giDefaultH, 50);
    EXPECT_EQ(document.Pages.resolution, 72);
    EXPECT_EQ(document.Pages.zoom, 50);
    EXPECT_EQ(document.FormatVersion(), "");
    EXPECT_FALSE(document.Active());
}

TEST(Document, ResetEmptiesAndSetsHeaderDefaultsButKeepsFonts)
{
    TNoteData document;
    // Starting from a document full of non-default values makes the checks below meaningful: on a
    // fresh document, many would pass even if the reset did nothing.
    test::build_rich_document(document);
    std::string const fonts = document.SymbolFontText + document.ChordFontText + document.LyricFontText;
    // Set by hand to a non-default value, so that the 0 expected later must come from the reset.
    document.Pages.orientation = 1;
    document.ResetDocument();

    EXPECT_EQ(document.TrackCount(), 0);
    EXPECT_TRUE(document.Kans.empty());
    EXPECT_EQ(document.Pages.lines.Count(), 0);
    EXPECT_EQ(document.Pages.pageTexts.Count(), 0);
    EXPECT_EQ(document.Pages.pageImages.Count(), 0);
    EXPECT_EQ(document.Pages.orientation, 0);
    EXPECT_EQ(document.FormatVersion(), "1.12");
    EXPECT_EQ(document.HeaderSlots.Value(header_tags::PrintPenWidth), 0);
    EXPECT_EQ(document.HeaderSlots.Text(header_tags::DocumentId).size(), 30u);
    EXPECT_EQ(document.HeaderSlots.Text(header_tags::MakerSignature), "qurandolitepasmerkoy");
    EXPECT_EQ(document.HeaderSlots.Value(10202), 37);
    EXPECT_EQ(document.Tempo, 100);
    EXPECT_EQ(document.VoiceTiming, 0);
    // Fonts, settings integer 1011 and the temporary-copy flag survive a reset.
    EXPECT_EQ(document.SymbolFontText + document.ChordFontText + document.LyricFontText, fonts);
    EXPECT_EQ(document.int1011, 11);
    EXPECT_EQ(document.HeaderSlots.Value(header_tags::TempFileComplete), 1);
}

// Nothing changes between the two resets, so the identifier cannot depend on the document's
// content alone. The first one is copied out because the second reset overwrites the slot.
TEST(Document, TwoResetsGiveDifferentIdentifiers)
{
    TNoteData document;
    document.ResetDocument();
    std::string const first = document.HeaderSlots.Text(header_tags::DocumentId);
    document.ResetDocument();
    EXPECT_NE(first, document.HeaderSlots.Text(header_tags::DocumentId));
}

// An index outside the list gives a null pointer, and deleting at such an index leaves the list
// alone. Callers can therefore probe an index, but must check the pointer before using it.
TEST(Document, TrackAccessOutsideTheListAnswersNone)
{
    TNoteData document;
    document.AddTrack();
    EXPECT_NE(document.Track(0), nullptr);
    EXPECT_EQ(document.Track(1), nullptr);
    EXPECT_EQ(document.Track(-1), nullptr);
    document.DeleteTrack(5);
    EXPECT_EQ(document.TrackCount(), 1);
    // Events follow the same rules as tracks. AppendEvent returns the new event's index, and a new
    // event starts with a Kan of -1.
    auto& track = *document.Track(0);
    EXPECT_EQ(track.Event(0), nullptr);
    track.DeleteEvent(0);
    EXPECT_EQ(track.Event(track.AppendEvent())->Kan, -1);
}

// The top bit of a kind does not affect its category: 129 is 128 + 1 and falls in category 2 like
// kind 1, and 128 + 116 falls in category 4 like kind 116.
TEST(Document, KindCategoriesUseTheLowSevenBits)
{
    struct Case {
        std::uint8_t kind;
        std::uint8_t category;
    };
    for (auto c : std::vector<Case> { { 0, 0 }, { 1, 2 }, { 2, 1 }, { 3, 27 }, { 19, 27 }, { 20, 3 }, { 25, 5 },
             { 33, 0 }, { 36, 6 }, { 45, 7 }, { 58, 3 }, { 59, 16 }, { 64, 18 }, { 65, 2 }, { 88, 8 }, { 89, 9 },
             { 99, 26 }, { 101, 25 }, { 103, 11 }, { 104, 14 }, { 110, 2 }, { 111, 20 }, { 114, 23 }, { 115, 24 },
             { 116, 4 }, { 117, 0 }, { 129, 2 }, { 128 + 116, 4 } })
        EXPECT_EQ(KindCategory(static_cast<EventKind>(c.kind)), c.category) << int(c.kind);
}

// A present voice takes 52 bytes plus 32 for each note, an absent one a single zero byte. Voice 0
// with two notes takes 116 bytes, voice 1 one, voice 2 with one note 84 and voice 3 one: 202 in
// all. So a voice's position depends on every voice before it.
TEST(NoteWork, PayloadLengthFollowsPresentVoices)
{
    TNoteWork work;
    // Decoding an empty payload marks the voices absent and gives them their defaults, a known
    // state to set fields on.
    work.Decode({});
    for (int v : { 0, 2 }) {
        work.Voice(v).Present = true;
        work.Voice(v).NoteCount = static_cast<std::uint8_t>(v == 0 ? 2 : 1);
    }
    EXPECT_EQ(work.EncodedSize(), 202);
    Bytes const payload = work.Encode();
    ASSERT_EQ(payload.size(), 202u);
    EXPECT_EQ(payload[116], 0); // voice 1 absent
    EXPECT_EQ(payload[117], 1); // voice 2 present
    // The note count is the last byte of a voice's 52, at index 51 from the voice's start.
    EXPECT_EQ(payload[117 + 51], 1);

    TNoteWork again;
    again.Decode(payload);
    EXPECT_EQ(again.Encode(), payload);
}

// Defaults of an absent voice matter because a voice switched on later starts from them. Sounding
// is a flag with different rules each way: reading accepts only 1 as true, while writing turns a
// non-zero value such as 7 into 1.
TEST(NoteWork, AbsentVoicesHaveTheirDefaultsAndSoundingIsNormalised)
{
    TNoteWork work;
    work.Decode({});
    auto const& absent = work.Voice(3);
    EXPECT_FALSE(absent.Present);
    EXPECT_EQ(absent.byte5, 1);
    EXPECT_EQ(absent.Sounding, 1);
    EXPECT_EQ(absent.StemLength, 50);
    EXPECT_EQ(absent.StemDirection, 2);
    EXPECT_EQ(absent.Velocity, 100);

    Bytes payload(52 + 3, 0);
    // Voice 0 is present without notes and takes 52 bytes; the other three are absent and take one
    // each. The byte appended below lies beyond these four voices and does no harm.
    payload[0] = 1;
    payload[6] = 2; // only the value 1 means sounding
    payload.push_back(0);
    work.Decode(payload);
    EXPECT_EQ(work.Voice(0).Sounding, 0);
    work.Voice(0).Sounding = 7;
    EXPECT_EQ(work.Encode()[6], 1);
}

// Bytes missing at the end read as zero, so a cut payload still decodes: here the note count
// becomes 0 and voice 1's presence flag becomes absent.
TEST(NoteWork, ShortPayloadsReadAsZerosAndTooManyNotesAreRefused)
{
    TNoteWork work;
    Bytes truncated = { 1, 7, 0, 0, 0 };
    work.Decode(truncated);
    EXPECT_TRUE(work.Voice(0).Present);
    EXPECT_EQ(work.Voice(0).VoiceId, 7);
    EXPECT_EQ(work.Voice(0).NoteCount, 0);
    EXPECT_FALSE(work.Voice(1).Present);

    // The payload stops right after the count and has no note bytes. As missing bytes would read
    // as zeros, the exception comes from the count of 13 itself.
    Bytes crowded(52, 0);
    crowded[0] = 1;
    crowded[51] = 13;
    EXPECT_THROW(work.Decode(crowded), ENoteData);
}

// Dots lengthen the value first: one adds a half, two add a half and a quarter (960 + 480 + 240 =
// 1680), and a third adds nothing more. Tuplet notes are cut to whole ticks, and the last one
// makes up the loss: six septuplet notes of 137 make 822, which leaves 138 of 960.
TEST(NoteWork, SoundingDurations)
{
    struct Case {
        std::uint16_t duration;
        std::uint8_t dots;
        std::uint8_t position;
        std::uint8_t kind;
        std::uint16_t base;
        std::uint8_t sounding;
        std::int32_t expected;
    };
    Case const cases[] = {
        { 960, 0, 0, 0, 0, 1, 960 },
        { 960, 1, 0, 0, 0, 1, 1440 },
        { 960, 2, 0, 0, 0, 1, 1680 },
        { 960, 3, 0, 0, 0, 1, 1680 },
        { 480, 0, 1, 3, 960, 1, 320 }, // triplet eighth
        { 480, 1, 1, 3, 960, 1, 480 }, // dotted eighth in the same triplet
        { 240, 0, 1, 7, 960, 1, 137 }, // septuplet sixteenth
        { 240, 0, 3, 7, 960, 1, 138 }, // its last note takes the remainder
        { 480, 0, 1, 2, 1440, 1, 360 }, // duplet over a dotted quarter
        { 480, 0, 1, 13, 960, 1, 480 }, // unknown tuplet kinds leave the value
        { 3840, 0, 0, 0, 0, 0, 2880 }, // a whole rest fills a 3/4 measure
        { 3840, 0, 0, 0, 0, 1, 3840 },
    };
    for (auto const& c : cases) {
        TVoice voice;
        voice.Present = true;
        voice.Duration = c.duration;
        voice.Dots = c.dots;
        voice.TupletPosition = c.position;
        voice.TupletKind = c.kind;
        voice.TupletBase = c.base;
        voice.Sounding = c.sounding;
        // The second argument is the measure's length, three quarters of 960. Only the whole value
        // that does not sound takes it; the same value marked as sounding keeps its 3840.
        EXPECT_EQ(SoundingDuration(voice, 2880), c.expected) << c.duration << " " << int(c.kind);
    }
}

// Voice 0 lasts 960 and voice 1 a dotted 480, that is 720; the chord lasts as long as the shorter
// of them, since the next event starts there. Absent voices report 0 and do not count for that
// minimum.
TEST(NoteWork, ChordQueries)
{
    // The counter must be a variable: chord_payload takes it by reference and moves it on with
    // each identifier.
    std::int32_t id = 1;
    TNoteWork work;
    work.Decode(test::chord_payload({ { 960, { { 30 }, { 34 } } }, { 480, { { 35 }, { 38 } }, 1 } }, id));
    EXPECT_EQ(work.ChordDuration(3840), 720);
    EXPECT_EQ(work.VoiceDurations(3840), (std::array<std::int32_t, 4> { 960, 720, 0, 0 }));
    EXPECT_FALSE(work.HasAdjacentSteps(0));
    EXPECT_FALSE(work.HasAdjacentSteps(1));
    // Across voices the last note of voice 0 and the first of voice 1 count as consecutive.
    EXPECT_TRUE(work.HasAdjacentSteps());
    EXPECT_FALSE(work.SharesStepWithPrevious(1));
    // Both voices now have a note on step 34. That counts as shared only while their durations
    // differ, so giving voice 1 the plain 960 of voice 0 below turns the answer to false.
    work.Voice(1).Notes[0].StaffStep = 34;
    EXPECT_TRUE(work.SharesStepWithPrevious(1));
    work.Voice(1).Duration = 960;
    work.Voice(1).Dots = 0;
    EXPECT_FALSE(work.SharesStepWithPrevious(1));
    EXPECT_EQ(work.FirstGraceStyle(), 0);
    // Voice 0 has no grace style, so the search goes on to voice 1 and finds 5; 0 means that none
    // was found.
    work.Voice(1).GraceStyle = 5;
    EXPECT_EQ(work.FirstGraceStyle(), 5);

    // With no voice present there is no shortest one, and the duration is 0 rather than the
    // measure length passed in.
    TNoteWork empty;
    empty.Decode({});
    EXPECT_EQ(empty.ChordDuration(3840), 0);
}

// The syllable is cut from the front of the argument itself, which keeps the remainder, so
// repeated calls walk through a lyric. Leading spaces, line breaks and a braced part go with the
// syllable, and square brackets hold several letters together as one. A byte such as 0xc7 starts a
// two-byte character and takes the next byte with it; at the end of the text it is taken alone.
TEST(Annotations, TakeSyllable)
{
    struct Case {
        std::string text;
        std::string syllable;
        std::string rest;
    };
    Case const cases[] = {
        { " {a}\xc7\xd1\xb1\xb9", " {a}\xc7\xd1", "\xb1\xb9" },
        { "[word] next", "[word]", " next" },
        { "ab", "a", "b" },
        { "\r\nx", "\r\nx", "" },
        { "", "", "" },
        { "\xc7", "\xc7", "" },
    };
    for (auto const& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(TakeSyllable(text), c.syllable);
        EXPECT_EQ(text, c.rest);
    }
}

// Text in braces disappears along with the braces, while square brackets go but leave their
// content. Spaces, control characters and the closing underscore are dropped as well.
TEST(Annotations, LyricDisplayText)
{
    EXPECT_EQ(LyricDisplayText("{a}\xc7\xd1_"), "\xc7\xd1");
    EXPECT_EQ(LyricDisplayText(" [lo]\r\nve \v"), "love");
    EXPECT_EQ(LyricDisplayText("\t x{y}z "), "xz");
}

// An automatic number is one more than the number before it, and the first is 1. A fixed number is
// kept and becomes the new base: after 1 and 2, the fixed 10 makes the next one 11.
TEST(Annotations, RenumberMeasuresContinuesAfterFixedNumbers)
{
    TMeasureNumberList list;
    for (std::uint8_t automatic : { 1, 1, 0, 1 }) {
        auto& number = list.Item(list.AddNew());
        number.AutoNumber = automatic;
        if (!automatic)
            number.Number = 10;
    }
    list.RenumberMeasures();
    std::vector<std::int32_t> numbers;
    for (auto const& n : list)
        numbers.push_back(n.Number);
    EXPECT_EQ(numbers, (std::vector<std::int32_t> { 1, 2, 10, 11 }));
}

// Lookups return the first matching index, or -1 when nothing matches. Both marks belong to owner
// 4, so the kind is needed to reach the second. An index is valid only until a deletion, which
// moves later entries down.
TEST(Annotations, ListDefaultsAndLookups)
{
    TDynamicList dynamics;
    auto const& dynamic = dynamics.Item(dynamics.AddNew());
    EXPECT_EQ(dynamic.Text, "");
    EXPECT_EQ(dynamic.Velocity, 64);

    TNoteMarkList marks;
    marks.AddCopy({ "", 4, 0, 0, 21, 100 });
    marks.AddCopy({ "", 4, 0, 0, 22, 100 });
    EXPECT_EQ(marks.IndexOfOwner(4), 0);
    EXPECT_EQ(marks.IndexOfOwnerAndKind(4, 22), 1);
    EXPECT_EQ(marks.IndexOfOwnerAndKind(5, 22), -1);
    marks.Delete(0);
    EXPECT_EQ(marks.Count(), 1);

    TTurnList turns;
    EXPECT_EQ(turns.Item(turns.AddNew()).LowerInterval, 254);
    EXPECT_EQ(TCodeList {}.YOffset, -40);
}

// The page list is a comma-separated text in which spaces around the numbers are ignored. The word
// ALL counts only in capitals, and an empty list shows the picture on no page.
TEST(PageDecorations, ShownOnPage)
{
    TPageImgObject picture;
    picture.PageList = " 1 ,3,  5 ";
    for (int page = 1; page <= 6; ++page)
        EXPECT_EQ(ShownOnPage(picture, page), page % 2 == 1 && page != 7) << page;
    picture.PageList = "ALL";
    EXPECT_TRUE(ShownOnPage(picture, 42));
    picture.PageList = "all";
    EXPECT_FALSE(ShownOnPage(picture, 1));
    picture.PageList = "";
    EXPECT_FALSE(ShownOnPage(picture, 1));
}

// The text holds face, size, colour, character set and style, separated by colons. Reading changes
// an existing description, so parts missing at the end keep their values, and an empty text leaves
// the face alone.
TEST(FontText, ConversionsBothWays)
{
    TFontDesc font = make_font("Arial", 9);
    font.color = 255;
    font.charset = 129;
    font.style = 5;
    TFontDesc other;
    TextToFont(FontToText(font), other);
    EXPECT_EQ(other, font);
    EXPECT_EQ(FontToText(font), "Arial:9:255:129:5");

    TFontDesc partial = font;
    TextToFont("Tahoma", partial);
    EXPECT_EQ(partial.face, "Tahoma");
    EXPECT_EQ(partial.size, 9);
    TextToFont("", partial);
    EXPECT_EQ(partial.face, "Tahoma");
    // An unreadable size becomes 10 and an unreadable style 0, while an empty character set keeps
    // the earlier 129. Unreadable colours and character sets are stricter and throw, as the last
    // two checks show.
    TextToFont("X:big:-16777208::bold", partial);
    EXPECT_EQ(partial.size, 10);
    EXPECT_EQ(partial.color, -16777208);
    EXPECT_EQ(partial.charset, 129);
    EXPECT_EQ(partial.style, 0);
    EXPECT_THROW(TextToFont("X:9:red:0:0", partial), EConvertError);
    EXPECT_THROW(TextToFont("X:9:0:x:0", partial), EConvertError);
}

// An 80-bit number has more mantissa and exponent bits than a double, so the way there and back
// loses nothing. Bytes are stored lowest first, which puts the top of the mantissa in byte 7 and
// the exponent in bytes 8 and 9. Rounding sends a half to the even neighbour: 2.5 to 2, but 3.5 to
// 4.
TEST(Extended, ConvertsExactlyAndRounds)
{
    for (double v : { 0.0, 1.0, -2.5, 1e-300, 123456.789, -0.0 }) {
        EXPECT_EQ(Extended::from_double(v).to_double(), v);
    }
    // 1.0 as an 80-bit extended: mantissa 0x8000000000000000, exponent 0x3fff.
    auto const bytes = Extended::from_double(1.0).bytes();
    EXPECT_EQ(bytes[7], 0x80);
    EXPECT_EQ(bytes[8], 0xff);
    EXPECT_EQ(bytes[9], 0x3f);
    EXPECT_EQ(round_half_even(2.5), 2);
    EXPECT_EQ(round_half_even(3.5), 4);
    EXPECT_EQ(round_half_even(-2.5), -2);
}

// The size in millimetres is read from the paper's name, and pixels are millimetres times
// resolution over 25.4, rounded: 210 * 96 / 25.4 is 793.7, so 794. Orientation 1 swaps the sides.
// A side that is not a whole number falls back on its own: 89.5 gives the default 210 while 127 is
// kept. A name without a size gives 210 by 297.
TEST(PageLayout, SetPaper)
{
    struct Case {
        char const* text;
        std::int32_t orientation;
        std::int32_t resolution;
        std::int32_t width_mm, height_mm, width_px, height_px;
    };
    Case const cases[] = {
        { "A4\xbf\xeb\xc1\xf6 210X297(mm)", 0, 96, 210, 297, 794, 1123 },
        { "A4\xbf\xeb\xc1\xf6 210X297(mm)", 1, 96, 297, 210, 1123, 794 },
        { "64\xc0\xfd\xc1\xf6 89.5X127(mm)", 0, 72, 210, 127, 595, 360 },
        { "nameonly", 0, 72, 210, 297, 595, 842 },
    };
    for (auto const& c : cases) {
        TPG_pageOBJ_List pages;
        // Orientation and resolution go in before the call, because SetPaper works out the stored
        // sizes from them.
        pages.orientation = c.orientation;
        pages.resolution = c.resolution;
        pages.SetPaper(c.text);
        EXPECT_EQ(pages.paperWidthMM, c.width_mm) << c.text;
        EXPECT_EQ(pages.paperHeightMM, c.height_mm) << c.text;
        EXPECT_EQ(pages.paperWidthPx, c.width_px) << c.text;
        EXPECT_EQ(pages.paperHeightPx, c.height_px) << c.text;
        EXPECT_EQ(pages.paperName, c.text);
    }
    // Only the first line of a list starts with space above it; later ones start at 0.
    TPG_lineOBJ_List lines;
    EXPECT_EQ(lines.Item(lines.AddLine()).spaceAbove, 1000);
    EXPECT_EQ(lines.Item(lines.AddLine()).spaceAbove, 0);
}

// Documents are made on more than one thread; identifiers made at the same moment on two threads
// must still all differ, and each keeps the stored form of 30 digits.
TEST(Document, IdentifiersMadeOnTwoThreadsAllDiffer)
{
    constexpr int PerThread = 2000;
    std::vector<std::string> first;
    std::vector<std::string> second;
    auto make = [](std::vector<std::string>& ids) {
        for (int n = 0; n < PerThread; ++n)
            ids.push_back(NewDocumentId());
    };
    // Each thread fills a vector of its own, so NewDocumentId is the only thing they use at the
    // same time.
    std::thread one([&] { make(first); });
    std::thread other([&] { make(second); });
    // Both threads must have ended before the vectors are read, and a std::thread destroyed while
    // still joinable would end the program.
    one.join();
    other.join();

    // A set drops duplicates, so a size of 4000 proves that no identifier occurs twice, within a
    // thread or across both.
    std::set<std::string> all(first.begin(), first.end());
    all.insert(second.begin(), second.end());
    EXPECT_EQ(all.size(), 2u * PerThread);
    for (std::string const& id : all) {
        ASSERT_EQ(id.size(), 30u) << id;
        // The cast is needed because std::isdigit is undefined for negative values, which a plain
        // char can hold.
        EXPECT_TRUE(std::all_of(id.begin(), id.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c));
        })) << id;
    }
}
