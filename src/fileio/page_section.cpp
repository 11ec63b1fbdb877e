/*
 * Reads, bounds and writes the page section of a score. The section is a run of tagged values: a
 * tag names either a single setting of PageSettingsLayout or a counted list of lines, texts,
 * pictures or shapes, and an end tag closes the run. ReadPageSection loops over the tags, lets the
 * read helpers add to the document's lists, and passes the result through BoundPageLayout before
 * it returns. WritePageSection puts out the same form in a fixed order. The readers don't empty
 * the lists first, so the document must be reset before a read.
 */
#include "document/errors.h"
#include "document/value_limits.h"
#include "fileio/record_io.h"
#include "fileio/section_io.h"

#include <algorithm>
#include <cmath>

namespace nv {

namespace {

// The paper's tag belongs to a field of PageSettingsLayout and only triggers an extra step there;
// the other tags are handled outside that layout. All are stored in files, so a changed number
// makes existing files unreadable.
constexpr std::uint16_t PaperTag = 2000;
constexpr std::uint16_t LinesTag = 2100;
constexpr std::uint16_t TextsTag = 2110;
constexpr std::uint16_t ImagesTag = 2111;
constexpr std::uint16_t ShapesTag = 2112;
constexpr std::uint16_t PageEndTag = 2999;

void read_lines(BinaryReader& reader, TPG_pageOBJ_List& pages, FormatVersion const& version)
{
    std::int32_t const count = reader.read_i32();
    // Checked before the loop, so a damaged count is refused before any line is added.
    reader.check_count(count, MinStoredSizeOfEveryVersion(PageLineLayout));
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t const index = pages.lines.AddLine();
        auto& line = pages.lines.Item(index);
        // Files without the flags show the clef and key on every line and the time on the first.
        line.showClef = 1;
        line.showKey = 1;
        line.showTime = index == 0 ? 1 : 0;
        // Must follow the defaults: fields the version doesn't store are passed over and keep
        // them, while stored ones overwrite them.
        ReadRecord(reader, line, PageLineLayout, version);
    }
}

void read_texts(BinaryReader& reader, TPG_pageOBJ_List& pages, FormatVersion const& version)
{
    std::int32_t const count = reader.read_i32();
    reader.check_count(count, MinStoredSizeOfEveryVersion(PageTextLayout));
    for (std::int32_t i = 0; i < count; ++i)
        ReadRecord(reader, pages.pageTexts.Item(pages.pageTexts.AddNew()), PageTextLayout, version);
}

void read_images(
    BinaryReader& reader, TPG_pageOBJ_List& pages, FormatVersion const& version, SectionReadContext const& context)
{
    std::int32_t const count = reader.read_i32();
    // Each picture also stores the size of its JPEG bytes.
    reader.check_count(count, MinStoredSize(PageImageLayout, version) + 4);
    for (std::int32_t i = 0; i < count; ++i) {
        auto& image = pages.pageImages.Item(pages.pageImages.AddNew());
        ReadRecord(reader, image, PageImageLayout, version);
        std::int32_t const size = reader.read_i32();
        // With a size of zero no bytes follow and the picture stays empty.
        if (size > 0) {
            auto const jpeg = reader.read_span(static_cast<std::size_t>(size));
            // The bytes are copied because they are what WritePageSection stores again; the bitmap
            // is never written.
            image.Picture.jpeg.assign(jpeg.begin(), jpeg.end());
            // Decoding is optional. The callback gets the zero-based index of the picture just
            // added, so 2 for the third one.
            if (context.decode_picture)
                image.Picture.bitmap = context.decode_picture(pages.pageImages.Count() - 1, jpeg);
        }
    }
}

void read_shapes(BinaryReader& reader, TPG_pageOBJ_List& pages, FormatVersion const& version)
{
    std::int32_t const count = reader.read_i32();
    reader.check_count(count, MinStoredSize(PageShapeLayout, version));
    for (std::int32_t i = 0; i < count; ++i)
        ReadRecord(reader, pages.pageShapes.Item(pages.pageShapes.AddNew()), PageShapeLayout, version);
}

// Keeps value within limit on both sides of zero: with a limit of 100, -250 becomes -100. The
// limit must not be negative, or the clamp's lower end would lie above its upper end.
std::int32_t bounded(std::int32_t value, std::int32_t limit)
{
    return std::clamp(value, -limit, limit);
}

Extended bounded(Extended const& value)
{
    double const plain = value.to_double();
    double const limit = limits::MaxDecorationPosition;
    // NaN compares false with everything, so a clamp would let it through; it becomes 0 instead.
    if (std::isnan(plain))
        return Extended::from_double(0);
    // Returns the original rather than the double, so a value in range keeps its full extended
    // precision.
    if (plain >= -limit && plain <= limit)
        return value;
    return Extended::from_double(std::clamp(plain, -limit, limit));
}

// The reader takes exactly count records after the tag, so count must equal the number of objects
// the loop visits.
template<typename List>
void write_objects(BinaryWriter& writer, std::uint16_t tag, List const& list, std::int32_t count,
    RecordLayout<std::remove_cvref_t<decltype(*list.begin())>> const& layout, FormatVersion const& version)
{
    writer.write_tag(tag);
    writer.write_i32(count);
    for (auto const& object : list)
        WriteRecord(writer, object, layout, version);
}

} // namespace

void ReadPageSection(TNoteData& document, BinaryReader& reader, SectionReadContext const& context)
{
    auto& pages = document.Pages;
    // The version comes from the document, so the header section must have been read before this
    // one.
    FormatVersion const version { document.FormatVersion() };
    while (true) {
        std::uint16_t const tag = reader.read_u16();
        // Settings are looked up before the lists. The tag's presence alone decides that a value
        // follows; the version only affects how it is stored.
        if (auto const* field = FindTagged(PageSettingsLayout, tag)) {
            ReadField(reader, pages, *field, version);
            // The paper text sets the paper size for the orientation read before it.
            if (tag == PaperTag)
                pages.SetPaper(pages.paperName);
            continue;
        }
        switch (tag) {
        case LinesTag:
            read_lines(reader, pages, version);
            break;
        case TextsTag:
            read_texts(reader, pages, version);
            break;
        case ImagesTag:
            read_images(reader, pages, version, context);
            break;
        case ShapesTag:
            read_shapes(reader, pages, version);
            break;
        default:
            // An unknown tag can't be skipped, since no length is stored with it.
            if (tag != PageEndTag)
                throw ENoteData("페이지 정보 읽기오류 - 05 없는 코드 입니다 - 버전업 하셔야 할 것 같습니다");
            // Bounding waits for the end tag, when all settings and lists are in, whatever their
            // order.
            BoundPageLayout(pages);
            return;
        }
    }
}

// The bounds are those of document/value_limits.h.
void BoundPageLayout(TPG_pageOBJ_List& pages)
{
    using namespace limits;
    pages.zoom = std::clamp(pages.zoom, MinZoom, MaxZoom);
    pages.resolution = std::clamp(pages.resolution, MinResolution, MaxResolution);
    // Margins can't go below zero, unlike the line indents below, which may be negative.
    for (std::int32_t* margin : { &pages.marginTop, &pages.marginBottom, &pages.marginLeft, &pages.marginRight })
        *margin = std::clamp(*margin, 0, MaxPageOffset);
    // Lines are dropped from the end, so the first MaxLines stay.
    while (pages.lines.Count() > MaxLines)
        pages.lines.Delete(pages.lines.Count() - 1);
    for (auto& line : pages.lines) {
        line.measureCount = std::clamp(line.measureCount, 0, MaxLineMeasures);
        line.spaceAbove = bounded(line.spaceAbove, MaxPageOffset);
        line.indentLeft = bounded(line.indentLeft, MaxPageOffset);
        line.indentRight = bounded(line.indentRight, MaxPageOffset);
    }
    for (auto& text : pages.pageTexts) {
        text.X = bounded(text.X, MaxDecorationPosition);
        text.Y = bounded(text.Y, MaxDecorationPosition);
    }
    for (auto& image : pages.pageImages)
        for (std::int32_t* side : { &image.Left, &image.Top, &image.Right, &image.Bottom })
            *side = bounded(*side, MaxDecorationPosition);
    for (auto& shape : pages.pageShapes)
        for (Extended* value : { &shape.X1, &shape.Y1, &shape.X2, &shape.Y2, &shape.CornerWidth, &shape.CornerHeight })
            *value = bounded(*value);
}

void WritePageSection(TNoteData const& document, BinaryWriter& writer, SectionWriteContext const& context)
{
    auto const& pages = document.Pages;
    // Taken from the context and not from the document, so a score can be written in another
    // format than the one it carries.
    FormatVersion const version { context.version };

    // The layout's order becomes the file's order; the reader needs the orientation before the
    // paper text.
    WriteRecord(writer, pages, PageSettingsLayout, version);
    write_objects(writer, LinesTag, pages.lines, pages.lines.Count(), PageLineLayout, version);
    write_objects(writer, TextsTag, pages.pageTexts, pages.pageTexts.Count(), PageTextLayout, version);

    // Pictures don't go through write_objects because JPEG data of varying length follows each
    // record.
    writer.write_tag(ImagesTag);
    writer.write_i32(pages.pageImages.Count());
    for (auto const& image : pages.pageImages) {
        WriteRecord(writer, image, PageImageLayout, version);
        // Written even for an empty picture, as 0, because the reader expects a size after every
        // record.
        writer.write_i32(static_cast<std::int32_t>(image.Picture.jpeg.size()));
        writer.write_bytes(image.Picture.jpeg);
    }

    write_objects(writer, ShapesTag, pages.pageShapes, pages.pageShapes.Count(), PageShapeLayout, version);
    // Without this tag the reader would take whatever follows the section as another tag.
    writer.write_tag(PageEndTag);
}

} // namespace nv
