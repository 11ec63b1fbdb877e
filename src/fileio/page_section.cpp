#include "document/errors.h"
#include "fileio/section_io.h"

namespace nv {

namespace {

constexpr std::uint16_t PageEndTag = 2999;

void read_lines(BinaryReader& reader, TPG_pageOBJ_List& pages, FormatVersion const& version)
{
    bool const has_spacing = version.IsAtLeast("1.02");
    bool const has_flags = version.IsAtLeast("1.04");
    bool const hundredths = version.IsOlderThan("1.08");
    std::int32_t const count = reader.read_i32();
    reader.check_count(count, 6 * 4 + 4);
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t const index = pages.lines.AddLine();
        auto& line = pages.lines.Item(index);
        line.page = reader.read_i32();
        line.measureCount = reader.read_i32();
        line.firstMeasure = reader.read_i32();
        line.spaceAbove = reader.read_i32();
        line.indentLeft = reader.read_i32();
        line.indentRight = reader.read_i32();
        line.hiddenTracks = SplitStringList(reader.read_string());
        if (has_spacing)
            line.trackSpacing = SplitStringList(reader.read_string());
        if (has_flags) {
            line.showClef = reader.read_u8();
            line.showKey = reader.read_u8();
            line.showTime = reader.read_u8();
        } else {
            line.showClef = 1;
            line.showKey = 1;
            line.showTime = index == 0 ? 1 : 0;
        }
        if (hundredths) {
            line.spaceAbove = times_100(line.spaceAbove);
            line.indentLeft = times_100(line.indentLeft);
            line.indentRight = times_100(line.indentRight);
        }
    }
}

void read_texts(BinaryReader& reader, TPG_pageOBJ_List& pages, FormatVersion const& version)
{
    bool const has_alignment = version.IsAtLeast("1.01");
    bool const hundredths = version.IsOlderThan("1.08");
    std::int32_t const count = reader.read_i32();
    reader.check_count(count, 3 * 4 + 2 * 4);
    for (std::int32_t i = 0; i < count; ++i) {
        auto& text = pages.pageTexts.Item(pages.pageTexts.AddNew());
        if (has_alignment)
            text.Alignment = reader.read_i32();
        text.Page = reader.read_i32();
        text.X = reader.read_i32();
        text.Y = reader.read_i32();
        text.FontText = reader.read_string();
        text.Text = reader.read_string();
        if (hundredths) {
            text.X = times_100(text.X);
            text.Y = times_100(text.Y);
        }
    }
}

void read_images(
    BinaryReader& reader, TPG_pageOBJ_List& pages, FormatVersion const& version, SectionReadContext const& context)
{
    bool const hundredths = version.IsOlderThan("1.08");
    std::int32_t const count = reader.read_i32();
    reader.check_count(count, 10 * 4 + 3 * 4);
    for (std::int32_t i = 0; i < count; ++i) {
        auto& image = pages.pageImages.Item(pages.pageImages.AddNew());
        for (std::int32_t* field : { &image.int20, &image.int24, &image.Layer, &image.DrawMode, &image.Alpha,
                 &image.TransparentColor, &image.Left, &image.Top, &image.Right, &image.Bottom })
            *field = reader.read_i32();
        image.PageList = reader.read_string();
        image.Text2 = reader.read_string();
        std::int32_t const size = reader.read_i32();
        if (size > 0) {
            auto const jpeg = reader.read_span(static_cast<std::size_t>(size));
            image.Picture.jpeg.assign(jpeg.begin(), jpeg.end());
            if (context.decode_picture)
                image.Picture.bitmap = context.decode_picture(pages.pageImages.Count() - 1, jpeg);
        }
        if (hundredths) {
            for (std::int32_t* field : { &image.Left, &image.Top, &image.Right, &image.Bottom })
                *field = times_100(*field);
        }
    }
}

void read_shapes(BinaryReader& reader, TPG_pageOBJ_List& pages)
{
    std::int32_t const count = reader.read_i32();
    reader.check_count(count, 6 * 4 + 10 * 10);
    for (std::int32_t i = 0; i < count; ++i) {
        auto& shape = pages.pageShapes.Item(pages.pageShapes.AddNew());
        for (std::int32_t* field :
            { &shape.int4, &shape.Page, &shape.Layer, &shape.ShapeKind, &shape.PenColor, &shape.FillColor })
            *field = reader.read_i32();
        for (Extended* value : { &shape.X1, &shape.Y1, &shape.X2, &shape.Y2, &shape.CornerWidth, &shape.CornerHeight,
                 &shape.Real1, &shape.Real2, &shape.Real3, &shape.Real4 })
            *value = reader.read_extended();
    }
}

} // namespace

void ReadPageSection(TNoteData& document, BinaryReader& reader, SectionReadContext const& context)
{
    auto& pages = document.Pages;
    FormatVersion const version { document.FormatVersion() };
    while (true) {
        std::uint16_t const tag = reader.read_u16();
        switch (tag) {
        case 2012:
            pages.orientation = reader.read_i32();
            break;
        case 2000:
            pages.SetPaper(reader.read_string());
            break;
        case 2001:
            pages.guideTop = reader.read_i32();
            break;
        case 2002:
            pages.guideBottom = reader.read_i32();
            break;
        case 2003:
            pages.guideLeft = reader.read_i32();
            break;
        case 2004:
            pages.guideRight = reader.read_i32();
            break;
        case 2005:
        case 2006:
        case 2007:
        case 2008: {
            std::int32_t value = reader.read_i32();
            if (version.IsOlderThan("1.08"))
                value = times_100(value);
            std::int32_t* margins[] = { &pages.marginTop, &pages.marginBottom, &pages.marginLeft, &pages.marginRight };
            *margins[tag - 2005] = value;
            break;
        }
        case 2009:
            pages.resolution = reader.read_i32();
            break;
        case 2010:
            pages.zoom = reader.read_i32();
            break;
        case 2011:
            pages.pageOption = reader.read_i32();
            break;
        case 2100:
            read_lines(reader, pages, version);
            break;
        case 2110:
            read_texts(reader, pages, version);
            break;
        case 2111:
            read_images(reader, pages, version, context);
            break;
        case 2112:
            read_shapes(reader, pages);
            break;
        default:
            if (tag != PageEndTag)
                throw ENoteData("페이지 정보 읽기오류 - 05 없는 코드 입니다 - 버전업 하셔야 할 것 같습니다");
            return;
        }
    }
}

void WritePageSection(TNoteData const& document, BinaryWriter& writer, SectionWriteContext const& context)
{
    auto const& pages = document.Pages;
    FormatVersion const version { context.version };
    bool const hundredths = version.IsOlderThan("1.08");
    // Older layouts store page coordinates in hundredths of today's units.
    auto coordinate = [&](std::int32_t value) { return hundredths ? value / 100 : value; };
    auto integer_item = [&](std::uint16_t tag, std::int32_t value) {
        writer.write_tag(tag);
        writer.write_i32(value);
    };

    integer_item(2012, pages.orientation);
    writer.write_tag(2000);
    writer.write_string(pages.paperName);
    integer_item(2001, pages.guideTop);
    integer_item(2002, pages.guideBottom);
    integer_item(2003, pages.guideLeft);
    integer_item(2004, pages.guideRight);
    integer_item(2005, coordinate(pages.marginTop));
    integer_item(2006, coordinate(pages.marginBottom));
    integer_item(2007, coordinate(pages.marginLeft));
    integer_item(2008, coordinate(pages.marginRight));
    integer_item(2009, pages.resolution);
    integer_item(2010, pages.zoom);
    integer_item(2011, pages.pageOption);

    writer.write_tag(2100);
    writer.write_i32(pages.lines.Count());
    for (auto const& line : pages.lines) {
        for (std::int32_t v : { line.page, line.measureCount, line.firstMeasure, coordinate(line.spaceAbove),
                 coordinate(line.indentLeft), coordinate(line.indentRight) })
            writer.write_i32(v);
        writer.write_string(JoinStringList(line.hiddenTracks));
        if (version.IsAtLeast("1.02"))
            writer.write_string(JoinStringList(line.trackSpacing));
        if (version.IsAtLeast("1.04")) {
            writer.write_u8(line.showClef);
            writer.write_u8(line.showKey);
            writer.write_u8(line.showTime);
        }
    }

    writer.write_tag(2110);
    writer.write_i32(pages.pageTexts.Count());
    for (auto const& text : pages.pageTexts) {
        if (version.IsAtLeast("1.01"))
            writer.write_i32(text.Alignment);
        writer.write_i32(text.Page);
        writer.write_i32(coordinate(text.X));
        writer.write_i32(coordinate(text.Y));
        writer.write_string(text.FontText);
        writer.write_string(text.Text);
    }

    writer.write_tag(2111);
    writer.write_i32(pages.pageImages.Count());
    for (auto const& image : pages.pageImages) {
        for (std::int32_t v :
            { image.int20, image.int24, image.Layer, image.DrawMode, image.Alpha, image.TransparentColor,
                coordinate(image.Left), coordinate(image.Top), coordinate(image.Right), coordinate(image.Bottom) })
            writer.write_i32(v);
        writer.write_string(image.PageList);
        writer.write_string(image.Text2);
        writer.write_i32(static_cast<std::int32_t>(image.Picture.jpeg.size()));
        writer.write_bytes(image.Picture.jpeg);
    }

    writer.write_tag(2112);
    writer.write_i32(pages.pageShapes.Count());
    for (auto const& shape : pages.pageShapes) {
        for (std::int32_t v : { shape.int4, shape.Page, shape.Layer, shape.ShapeKind, shape.PenColor, shape.FillColor })
            writer.write_i32(v);
        for (Extended const* value : { &shape.X1, &shape.Y1, &shape.X2, &shape.Y2, &shape.CornerWidth,
                 &shape.CornerHeight, &shape.Real1, &shape.Real2, &shape.Real3, &shape.Real4 })
            writer.write_extended(*value);
    }

    writer.write_tag(PageEndTag);
}

} // namespace nv
