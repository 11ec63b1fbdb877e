// The builder's score-wide settings and page content (titles, paper, margins, line breaks, page
// texts, pictures and shapes), and the saving of the built score with the widths an editor would
// have measured.

#include "score_builder.h"

#include "document/music_glyphs.h"
#include "fileio/score_file.h"
#include "layout/event_width.h"
#include "platform/native/jpeg_libjpeg.h"

namespace nv::score {

namespace {

Extended real(double value)
{
    return Extended::from_double(value);
}

} // namespace

ScoreBuilder::ScoreBuilder()
{
    m_document.ResetDocument();
    // A new document names no fonts; scores saved by the authoring tool always do, so the
    // builder gives the ones a Korean score would use.
    m_document.SymbolFontText = "Times New Roman:12:0:0:1";
    m_document.ChordFontText = std::string(faces::Gulim) + ":14:0:129:1";
    m_document.LyricFontText = std::string(faces::Batang) + ":11:0:129:0";
}

TrackBuilder& ScoreBuilder::addTrack(std::string_view name_utf8)
{
    auto& track = m_document.AddTrack();
    auto& builder = m_tracks.emplace_back(*this, track);
    builder.name(name_utf8);
    return builder;
}

ScoreBuilder& ScoreBuilder::titleSlot(std::string_view utf8)
{
    m_document.HeaderSlots.Text(10002) = Cp949(utf8);
    return *this;
}

ScoreBuilder& ScoreBuilder::tempo(std::int32_t bpm)
{
    m_document.TempoUnit = 4;
    m_document.Tempo = bpm;
    return *this;
}

ScoreBuilder& ScoreBuilder::paper(std::string_view utf8, Orientation orientation)
{
    m_document.Pages.orientation = static_cast<std::int32_t>(orientation);
    m_document.Pages.SetPaper(Cp949(utf8));
    return *this;
}

ScoreBuilder& ScoreBuilder::margins(std::int32_t top, std::int32_t bottom, std::int32_t left, std::int32_t right)
{
    auto& pages = m_document.Pages;
    pages.marginTop = top;
    pages.marginBottom = bottom;
    pages.marginLeft = left;
    pages.marginRight = right;
    return *this;
}

ScoreBuilder& ScoreBuilder::lines(std::vector<std::int32_t> const& measure_counts)
{
    auto& lines = m_document.Pages.lines;
    for (auto count : measure_counts) {
        std::int32_t const index = lines.AddLine();
        lines.Item(index).measureCount = count;
        // As the automatic layout does: the score's first line shows the time signature.
        lines.Item(index).showTime = index == 0 ? 1 : 0;
    }
    return *this;
}

ScoreBuilder& ScoreBuilder::pageText(std::string_view utf8, PageTextAlignment alignment, std::int32_t x, std::int32_t y,
    std::string_view font_utf8, std::int32_t page)
{
    TPageTextObject text;
    text.Text = Cp949(utf8);
    text.FontText = Cp949(font_utf8);
    text.Alignment = static_cast<std::int32_t>(alignment);
    text.Page = page;
    text.X = x;
    text.Y = y;
    m_document.Pages.pageTexts.AddCopy(text);
    return *this;
}

ScoreBuilder& ScoreBuilder::picture(Bytes jpeg, PictureMode mode, std::int32_t left, std::int32_t top,
    std::int32_t right, std::int32_t bottom, std::string_view pages)
{
    TPageImgObject image;
    image.PageList = std::string(pages);
    image.DrawMode = static_cast<std::int32_t>(mode);
    image.Left = left;
    image.Top = top;
    image.Right = right;
    image.Bottom = bottom;
    // A blended picture at opacity 0 would not show at all; half opacity shows it over the page.
    if (mode == PictureMode::Mode2)
        image.Alpha = 128;
    image.Picture.bitmap = platform::LibjpegImageDecoder {}.DecodeJpeg(jpeg);
    image.Picture.jpeg = std::move(jpeg);
    m_document.Pages.pageImages.AddCopy(image);
    return *this;
}

ScoreBuilder& ScoreBuilder::rectangle(std::int32_t kind, std::int32_t x1, std::int32_t y1, std::int32_t x2,
    std::int32_t y2, std::int32_t pen, std::int32_t fill, std::int32_t page)
{
    TPageShapeObject shape;
    shape.Page = page;
    shape.ShapeKind = kind;
    shape.PenColor = pen;
    shape.FillColor = fill;
    shape.X1 = real(x1);
    shape.Y1 = real(y1);
    shape.X2 = real(x2);
    shape.Y2 = real(y2);
    shape.CornerWidth = real(300);
    shape.CornerHeight = real(300);
    m_document.Pages.pageShapes.AddCopy(shape);
    return *this;
}

namespace {

// Measures glyphs of the music font by their advances at 48 points on a 96-dpi screen, where a
// staff step is 0.094 em of a 64-pixel em. Scores store event widths in these pixels, as the
// editor that wrote them measured them; the builder has no real canvas, and these advances are
// the ones the font is built to.
class MusicFontAdvances final : public MeasuringCanvas {
public:
    std::int32_t TextWidth(std::string const& text) override
    {
        double steps = 0;
        for (char c : text)
            steps += advance_in_steps(static_cast<unsigned char>(c));
        return static_cast<std::int32_t>(steps * 64 * 0.094 + 0.5);
    }
    std::int32_t TextHeight(std::string const&) override { return 97; }

private:
    // The time-signature digits and the rests count with the cells they were measured in (2.2 and
    // 2.9 steps), the other glyphs the widths are measured with by their advances; any other code
    // counts as the blank cell.
    static double advance_in_steps(unsigned char code)
    {
        auto const glyph = static_cast<MusicGlyph>(code);
        switch (glyph) {
        case MusicGlyph::NoteheadWhole:
        case MusicGlyph::NoteheadHalf:
        case MusicGlyph::NoteheadBlack:
        case MusicGlyph::Natural:
        case MusicGlyph::Flat:
        case MusicGlyph::DoubleFlat:
        case MusicGlyph::Sharp:
        case MusicGlyph::DoubleSharp:
        case MusicGlyph::MarcatoOpen:
        case MusicGlyph::TimeSigCommon:
        case MusicGlyph::TimeSigCut:
        case MusicGlyph::RepeatSlash:
        case MusicGlyph::RepeatSlash2:
        case MusicGlyph::Repeat1Bar:
        case MusicGlyph::Repeat2Bars:
            return GlyphAdvance(glyph);
        default:
            if (code >= GlyphCode(MusicGlyph::TimeSig0) && code <= GlyphCode(MusicGlyph::TimeSig9))
                return 2.2;
            if (code >= GlyphCode(MusicGlyph::RestWhole) && code <= GlyphCode(MusicGlyph::Rest128))
                return 2.9;
            return GlyphAdvance(MusicGlyph::Space);
        }
    }
};

} // namespace

void ScoreBuilder::save(std::string const& path, std::string const& version)
{
    // Events written without a width get the width an editor would have measured for them.
    MusicFontAdvances canvas;
    for (std::int32_t t = 0; t < m_document.TrackCount(); ++t) {
        auto& track = *m_document.Track(t);
        for (std::int32_t i = 0; i < track.EventCount(); ++i) {
            auto& event = *track.Event(i);
            if (event.Width == 0)
                event.Width = static_cast<std::int16_t>(EventWidth(m_document, canvas, t, i));
        }
    }
    SaveScoreFile(m_document, path, version);
}

} // namespace nv::score
