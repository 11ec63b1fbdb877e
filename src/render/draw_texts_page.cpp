// The decorations of a page: its texts after the music, and its pictures and rectangles in the
// pass (behind or in front of the music) that each belongs to.

#include "document/extended.h"
#include "render/note_cvs.h"

namespace nv {

void TNoteCvs::DrawPageTexts(std::int32_t p)
{
    auto const& pages = Document->Pages;
    std::int32_t const ox = page.originX;
    std::int32_t const oy = page.originY;
    canvas->SetBrush({ canvas->GetBrush().color, BrushStyle::Clear });
    // One font serves all texts, so a font text that leaves a field empty keeps what the text
    // before it set.
    TFontDesc font = DefaultTextFont();
    for (std::int32_t i = 0; i < pages.pageTexts.Count(); ++i) {
        TPageTextObject const& text = pages.pageTexts.Item(i);
        if (text.Page != p)
            continue;
        std::int32_t x = Wrap(std::int64_t { pages.HorzToPx(text.X) } - page.deviceOffsetX);
        std::int32_t y = Wrap(std::int64_t { pages.VertToPx(text.Y) } - page.deviceOffsetY);
        Point anchor { x, y };
        TextToFont(text.FontText, font);
        canvas->SetFont(Scaled(font));
        bool first = true;
        for (auto const& line : TextLines(text.Text)) {
            std::int32_t const w = canvas->TextWidth(line);
            std::int32_t const h = canvas->TextHeight(line.empty() ? std::string(" ") : line);
            if (text.Alignment == static_cast<std::int32_t>(PageTextAlignment::Centred)) {
                x = (page.pageWidth - w) / 2;
                if (first) {
                    anchor = { x, y };
                    // The control finds page texts by their X when the user drags them, so the
                    // caller stores where the centred text now stands in the shown document.
                    if (page.centredTexts)
                        page.centredTexts->push_back({ i, pages.PxToHorz(x) });
                }
            } else if (text.Alignment == static_cast<std::int32_t>(PageTextAlignment::Right)) {
                x = pages.HorzToPx(text.X) - w;
            }
            std::int32_t const line_y = Wrap(std::int64_t { oy } + y);
            bool const above = oy < page.visibleTop && line_y < page.visibleTop;
            bool const below
                = std::int64_t { oy } + page.pageHeight > page.visibleBottom && line_y > page.visibleBottom;
            if (!above && !below && !line.empty())
                canvas->TextOut(Wrap(std::int64_t { ox } + x), line_y, line);
            y = Wrap(std::int64_t { y } + h);
            first = false;
        }
        if (page.showTextAnchors == MarkDisplay::Shown) {
            std::int32_t const ax = Wrap(std::int64_t { ox } + anchor.x);
            std::int32_t const ay = Wrap(std::int64_t { oy } + anchor.y);
            canvas->Rectangle({ ax - 5, ay - 5, ax + 5, ay + 5 });
        }
    }
    UseMusicFont();
}

void TNoteCvs::DrawPageImages(std::int32_t p, std::int32_t pass)
{
    auto const& pages = Document->Pages;
    std::int64_t const dx = std::int64_t { page.originX } - page.deviceOffsetX;
    std::int64_t const dy = std::int64_t { page.originY } - page.deviceOffsetY;
    for (auto const& picture : pages.pageImages) {
        if (picture.Layer != pass || !ShownOnPage(picture, p))
            continue;
        Rect const box { Wrap(pages.HorzToPx(picture.Left) + dx), Wrap(pages.VertToPx(picture.Top) + dy),
            Wrap(pages.HorzToPx(picture.Right) + dx), Wrap(pages.VertToPx(picture.Bottom) + dy) };
        bool const top_visible = page.originY >= page.visibleTop || box.top >= page.visibleTop;
        bool const bottom_visible
            = page.visibleBottom >= std::int64_t { page.originY } + page.pageHeight || page.visibleBottom >= box.bottom;
        // A picture whose data could not be decoded has no bitmap and draws nothing.
        if (!top_visible || !bottom_visible || !picture.Picture.bitmap)
            continue;
        RgbBitmap const& bitmap = *picture.Picture.bitmap;
        switch (picture.DrawMode) {
        case 0:
            canvas->StretchPicture(box, bitmap, PictureMode::Transparent, 255, picture.TransparentColor);
            break;
        case 1:
            canvas->StretchPicture(box, bitmap, PictureMode::Plain, 255, picture.TransparentColor);
            break;
        case 2:
            canvas->StretchPicture(box, bitmap, PictureMode::Alpha, static_cast<std::uint8_t>(picture.Alpha & 0xff),
                picture.TransparentColor);
            break;
        default:
            break;
        }
    }
}

void TNoteCvs::DrawPageShapes(std::int32_t p, std::int32_t pass)
{
    auto const& pages = Document->Pages;
    std::int64_t const dx = std::int64_t { page.originX } - page.deviceOffsetX;
    std::int64_t const dy = std::int64_t { page.originY } - page.deviceOffsetY;
    auto horz = [&](Extended const& value) { return pages.HorzToPx(round_half_even(value.to_double())); };
    auto vert = [&](Extended const& value) { return pages.VertToPx(round_half_even(value.to_double())); };
    // The pen and brush go back to what they were, so that the frame and guides drawn after the
    // shapes do not take a shape's colours.
    Pen const pen = canvas->GetPen();
    Brush const brush = canvas->GetBrush();
    for (auto const& shape : pages.pageShapes) {
        if (shape.Page != p || shape.Layer != pass)
            continue;
        Rect const box { Wrap(horz(shape.X1) + dx), Wrap(vert(shape.Y1) + dy), Wrap(horz(shape.X2) + dx),
            Wrap(vert(shape.Y2) + dy) };
        if (page.originY < page.visibleTop && box.top < page.visibleTop)
            continue;
        if (page.visibleBottom < std::int64_t { page.originY } + page.pageHeight && page.visibleBottom < box.bottom)
            continue;
        Pen outline = canvas->GetPen();
        outline.color = shape.PenColor;
        canvas->SetPen(outline);
        bool const filled = shape.ShapeKind == 2 || shape.ShapeKind == 4;
        canvas->SetBrush({ shape.FillColor, filled ? BrushStyle::Solid : BrushStyle::Clear });
        switch (shape.ShapeKind) {
        case 1:
        case 2:
            canvas->Rectangle(box);
            break;
        case 3:
        case 4:
            canvas->RoundRect(box, horz(shape.CornerWidth), vert(shape.CornerHeight));
            break;
        default:
            break;
        }
    }
    canvas->SetPen(pen);
    canvas->SetBrush(brush);
}

} // namespace nv
