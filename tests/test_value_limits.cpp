// The bounds that loading, font texts and the paper put on values a file may hold: a value inside
// its bound is read exactly as stored, one beyond it is brought to the bound.

#include "document/font_text.h"
#include "document/note_data.h"
#include "document/value_limits.h"
#include "fileio/score_file.h"
#include "platform/native/jpeg_libjpeg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

using namespace nv;

namespace {

// Sends a document through a write and a read, and returns the copy that was read, which the
// caller owns. One line, text, image and shape are added first, so that change can use Item(0) of
// each list.
std::unique_ptr<TNoteData> Reloaded(std::function<void(TNoteData&)> const& change)
{
    TNoteData document;
    document.ResetDocument();
    document.Pages.lines.AddLine();
    document.Pages.pageTexts.AddNew();
    document.Pages.pageImages.AddNew();
    document.Pages.pageShapes.AddNew();
    // The change runs after the items exist and before anything is written, so its values reach
    // the reader only through the stream.
    change(document);
    Bytes stream;
    WriteSectionsAs(document, stream, TNoteData::CurrentFormatVersion());
    auto read = std::make_unique<TNoteData>();
    ReadSections(*read, stream, platform::LibjpegImageDecoder {});
    return read;
}

TEST(ValueLimits, LoadingKeepsValuesInsideTheirBoundsAndBoundsTheOthers)
{
    using namespace limits;
    // Because field returns a reference, the same function sets the value before saving and
    // fetches it after loading.
    struct Case {
        char const* name;
        std::function<std::int32_t&(TNoteData&)> field;
        std::int32_t stored;
        std::int32_t read;
    };
    // The return type is spelled out as a reference so that the rows below write to the line
    // inside the document and not to a copy. Those rows capture this lambda by reference, so it
    // must outlive the table.
    auto const line = [](TNoteData& d) -> TPG_lineOBJ& { return d.Pages.lines.Item(0); };
    // Rows with equal stored and read values lie inside the bounds; the others pass one end. The
    // lower end differs by field: marginTop stops at 0, while spaceAbove keeps -300 and indentLeft
    // goes down to -10000.
    Case const cases[] = {
        { "zoom", [](TNoteData& d) -> std::int32_t& { return d.Pages.zoom; }, 25, 25 },
        { "zoom", [](TNoteData& d) -> std::int32_t& { return d.Pages.zoom; }, 100000, MaxZoom },
        { "zoom", [](TNoteData& d) -> std::int32_t& { return d.Pages.zoom; }, -7, MinZoom },
        { "resolution", [](TNoteData& d) -> std::int32_t& { return d.Pages.resolution; }, 2400, 2400 },
        { "resolution", [](TNoteData& d) -> std::int32_t& { return d.Pages.resolution; }, 1000000, MaxResolution },
        { "resolution", [](TNoteData& d) -> std::int32_t& { return d.Pages.resolution; }, 0, MinResolution },
        { "marginTop", [](TNoteData& d) -> std::int32_t& { return d.Pages.marginTop; }, 800, 800 },
        { "marginTop", [](TNoteData& d) -> std::int32_t& { return d.Pages.marginTop; }, -2000000000, 0 },
        { "marginRight", [](TNoteData& d) -> std::int32_t& { return d.Pages.marginRight; }, 2000000000, 10000 },
        { "measureCount", [&](TNoteData& d) -> std::int32_t& { return line(d).measureCount; }, 4, 4 },
        { "measureCount", [&](TNoteData& d) -> std::int32_t& { return line(d).measureCount; }, 2000000000, 1000 },
        { "measureCount", [&](TNoteData& d) -> std::int32_t& { return line(d).measureCount; }, -5, 0 },
        { "spaceAbove", [&](TNoteData& d) -> std::int32_t& { return line(d).spaceAbove; }, -300, -300 },
        { "spaceAbove", [&](TNoteData& d) -> std::int32_t& { return line(d).spaceAbove; }, 2000000000, 10000 },
        { "indentLeft", [&](TNoteData& d) -> std::int32_t& { return line(d).indentLeft; }, -2000000000, -10000 },
        { "text X", [](TNoteData& d) -> std::int32_t& { return d.Pages.pageTexts.Item(0).X; }, 2000000000, 1000000 },
        { "image Right", [](TNoteData& d) -> std::int32_t& { return d.Pages.pageImages.Item(0).Right; }, 5000, 5000 },
        { "image Right", [](TNoteData& d) -> std::int32_t& { return d.Pages.pageImages.Item(0).Right; }, -2000000000,
            -1000000 },
    };
    for (auto const& each : cases) {
        // Each row gets a document of its own, so one extreme value cannot affect the result of
        // another row.
        auto const read = Reloaded([&](TNoteData& d) { each.field(d) = each.stored; });
        EXPECT_EQ(each.field(*read), each.read) << each.name << " stored as " << each.stored;
    }

    // Reloaded has already added a line, so at least MaxLines + 6 are written and the count read
    // back must stop at MaxLines.
    auto const many = Reloaded([](TNoteData& d) {
        for (int i = 0; i < MaxLines + 5; ++i)
            d.Pages.lines.AddLine();
    });
    EXPECT_EQ(many->Pages.lines.Count(), MaxLines);

    // These positions are floating point, so they can also hold NaN. It compares false with both
    // bounds, so comparing alone would not bring it into range; it is expected to read as 0.
    auto const shapes = Reloaded([](TNoteData& d) {
        auto& shape = d.Pages.pageShapes.Item(0);
        shape.X1 = Extended::from_double(std::numeric_limits<double>::quiet_NaN());
        shape.Y1 = Extended::from_double(-1e300);
        shape.X2 = Extended::from_double(1234.5);
        shape.CornerHeight = Extended::from_double(1e300);
    });
    auto const& shape = shapes->Pages.pageShapes.Item(0);
    EXPECT_EQ(shape.X1.to_double(), 0);
    EXPECT_EQ(shape.Y1.to_double(), -MaxDecorationPosition);
    // 1234.5 has an exact binary form, so the trip through Extended can be checked for equality
    // without a tolerance.
    EXPECT_EQ(shape.X2.to_double(), 1234.5);
    EXPECT_EQ(shape.CornerHeight.to_double(), MaxDecorationPosition);
}

TEST(ValueLimits, PaperAndFontSizesAreBoundedWhereTheyAreUsed)
{
    TPG_pageOBJ_List pages;
    // The resolution is set before the paper because the pixel size depends on it: 420 mm at 72
    // dots per inch is 420 * 72 / 25.4 = 1190.55, which rounds to 1191.
    pages.resolution = 72;
    pages.SetPaper("A3용지 297X420(mm)");
    EXPECT_EQ(pages.paperWidthMM, 297);
    EXPECT_EQ(pages.paperHeightPx, 1191);
    // Width and height are bounded separately, each at its own end: 5000 comes down to the
    // maximum, and -40, read with its sign, comes up to the minimum.
    pages.SetPaper("Huge 5000X-40(mm)");
    EXPECT_EQ(pages.paperWidthMM, limits::MaxPaperMM);
    EXPECT_EQ(pages.paperHeightMM, limits::MinPaperMM);
    // The text stays as it was stored.
    EXPECT_EQ(pages.paperName, "Huge 5000X-40(mm)");

    struct Case {
        char const* text;
        std::int32_t size;
    };
    // The size is the second field of the text. Its sign survives, so the bound works both ways:
    // -16 stays as it is, and -2000000000 becomes -MaxFontPoints, not a positive size.
    Case const cases[] = { { "굴림:12:0:129:0", 12 }, { "굴림:-16:0:129:0", -16 }, { "굴림:1000:0:129:0", 1000 },
        { "굴림:2000000000:0:129:0", limits::MaxFontPoints }, { "굴림:-2000000000:0:129:0", -limits::MaxFontPoints } };
    for (auto const& each : cases) {
        TFontDesc font;
        TextToFont(each.text, font);
        EXPECT_EQ(font.size, each.size) << each.text;
    }
}

} // namespace
