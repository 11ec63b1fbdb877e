/*
 * Turns a laid-out page into canvas calls and supplies the arithmetic the drawers share.
 * DrawScorePage takes a kept or fresh layout, sets up a TNoteCvs with the fonts and arguments of
 * the call, and DrawPage then walks the lines between the page decorations that go under and over
 * them. The unit conversions depend on Zoom and DpiRatio, and the kan queries on Line and LineBox,
 * so these must be set before a line is drawn. DrawnDocumentIndex fills its lookup tables per
 * track on first use and then answers from them.
 */
#include "render/note_cvs.h"

#include "document/annotations.h"
#include "layout/page_layout.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace nv {

namespace {

// Products of the unit conversions are 32-bit integers in the system's arithmetic; scores with
// absurd zooms wrap instead of failing, as they always did.
std::int32_t Product32(std::int64_t a, std::int64_t b, std::int64_t c)
{
    // Unsigned factors make the wrap modulo 2^32 well defined, where signed overflow would not be.
    // For example, 70000 * 100 * 1000 is 7000000000, which wraps to 2705032704 and reads as
    // -1589934592 when signed.
    std::uint32_t const p
        = static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b) * static_cast<std::uint32_t>(c);
    return static_cast<std::int32_t>(p);
}

} // namespace

// Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. Values outside the 32-bit range
// stop at its ends, because converting them directly would be undefined.
std::int32_t RoundEven(double value)
{
    double const r = std::nearbyint(value); // the default rounding mode is to nearest, ties to even
    if (r >= 2147483647.0)
        return 2147483647;
    if (r <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<std::int32_t>(r);
}

TNoteCvs::TNoteCvs()
    : MusicFont(make_font(faces::Music, 48))
    , LyricFont(make_font(faces::Gungseo, 20))
    , SymbolFont(make_font("Times New Roman", 16))
    , ChordFont(make_font("Times New Roman", 18))
{
    MusicFont.charset = 2; // symbol character set: the bytes are glyph codes
    SymbolFont.style = static_cast<std::uint8_t>(FontStyle::Bold) | static_cast<std::uint8_t>(FontStyle::Italic);
}

std::int32_t TNoteCvs::PtToPx(std::int32_t points) const
{
    if (points == 0)
        return 0;
    // Zoom and DpiRatio are both percentages, hence the division by 10000. At zoom 100 and
    // DpiRatio 133, 48 points give 638400 / 10000 = 63.84, so 64 pixels.
    return RoundEven(static_cast<double>(Product32(points, Zoom, DpiRatio)) / 10000.0);
}

std::int32_t TNoteCvs::StepPx(std::int32_t steps) const
{
    // The height is taken at the unscaled font size, since zoom and resolution come in through the
    // product. The minus sign below turns positive steps into upward offsets, as y grows
    // downwards.
    std::int32_t const h = FontHeightForSize(MusicFont.size);
    return RoundEven(-static_cast<double>(Product32(static_cast<std::int64_t>(steps) * h, Zoom, DpiRatio)) * 0.0000094);
}

double TNoteCvs::StepPxExact(std::int32_t steps) const
{
    std::int32_t const h = FontHeightForSize(MusicFont.size);
    return -static_cast<double>(Product32(static_cast<std::int64_t>(steps) * h, Zoom, DpiRatio)) * 0.0000109;
}

std::int32_t TNoteCvs::PxToPt(std::int32_t pixels) const
{
    // The divisor is zero for a zero zoom or ratio, and also when the product wraps to zero.
    // Otherwise this reverses PtToPx up to rounding: 64 pixels at zoom 100 and ratio 133 give
    // 48.12, so 48 points.
    std::int32_t const d = Product32(Zoom, DpiRatio, 1);
    if (d == 0)
        return 0;
    return RoundEven(static_cast<double>(pixels) * 10000.0 / d);
}

TFontDesc TNoteCvs::Scaled(TFontDesc const& font) const
{
    TFontDesc scaled = font;
    scaled.size = PtToPx(font.size);
    return scaled;
}

void TNoteCvs::UseMusicFont()
{
    if (canvas)
        canvas->SetFont(Scaled(MusicFont));
}

// Adds the widths of the kans before this one to the left edge of the line. A kan past the end
// gives the right edge of the last kan, and a negative one the left edge of the line. The sum is
// kept in 64 bits and clamped so that extreme widths cannot overflow.
std::int32_t TNoteCvs::KanX(std::int32_t kan) const
{
    std::int64_t x = LineBox.left;
    std::int32_t const n = std::min<std::int32_t>(kan, static_cast<std::int32_t>(LineDoc().Kans.size()));
    for (std::int32_t k = 0; k < n; ++k)
        x += LineDoc().Kans[static_cast<std::size_t>(k)].Width;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(x, INT32_MIN, INT32_MAX));
}

std::int32_t TNoteCvs::KanWidth(std::int32_t kan) const
{
    if (kan < 0 || kan >= static_cast<std::int32_t>(LineDoc().Kans.size()))
        return 65535;
    return LineDoc().Kans[static_cast<std::size_t>(kan)].Width;
}

// Answers -1 for a missing track or negative index, and 0 for an empty track. With five events and
// the last in kan 7, index 4 and index 9 both give 8, so code that needs the last event's own kan
// must read it from the event.
std::int32_t TNoteCvs::EventKan(std::int32_t track, std::int32_t index) const
{
    auto const* t = LineDoc().Track(track);
    if (!t || index < 0)
        return -1;
    if (t->EventCount() == 0)
        return 0;
    // At the last event and beyond, the column after the last event's one.
    if (index >= t->EventCount() - 1)
        return t->Event(t->EventCount() - 1)->Kan + 1;
    return t->Event(index)->Kan;
}

std::int32_t TNoteCvs::EventX(std::int32_t track, std::int32_t index) const
{
    std::int32_t const kan = EventKan(track, index);
    return kan == -1 ? -1 : KanX(kan);
}

// The table is built from the track passed on the first call for this track_index; later calls
// look only at the index, so the two must keep belonging together.
std::int32_t DrawnDocumentIndex::Position(TNoteTrack const& track, std::int32_t track_index, std::int32_t id)
{
    if (track_index < 0)
        return -1;
    if (positions.size() <= static_cast<std::size_t>(track_index))
        positions.resize(static_cast<std::size_t>(track_index) + 1);
    auto& slot = positions[static_cast<std::size_t>(track_index)];
    if (!slot) {
        slot.emplace();
        slot->reserve(static_cast<std::size_t>(track.EventCount()));
        // emplace leaves an existing entry alone, which is what makes the first event win when an
        // identifier repeats.
        for (std::int32_t i = 0; i < track.EventCount(); ++i)
            slot->emplace(track.Event(i)->EventId, i);
    }
    auto const found = slot->find(id);
    return found == slot->end() ? -1 : found->second;
}

namespace {

// Where the marks of each owner stand in a list.
template<typename List, typename Owner>
DrawnDocumentIndex::OwnedMarks::Places PlacesOf(List const& list, Owner owner)
{
    DrawnDocumentIndex::OwnedMarks::Places places;
    // Walking the list forwards keeps the places of each owner in ascending order.
    for (std::int32_t i = 0; i < list.Count(); ++i)
        places[owner(list.Item(i))].push_back(i);
    return places;
}

} // namespace

// Expects a track_index of zero or more. The returned reference may be invalidated by a later call
// with a higher track_index, which can grow the vector.
DrawnDocumentIndex::OwnedMarks const& DrawnDocumentIndex::MarksOf(TNoteTrack const& track, std::int32_t track_index)
{
    if (marks.size() <= static_cast<std::size_t>(track_index))
        marks.resize(static_cast<std::size_t>(track_index) + 1);
    auto& slot = marks[static_cast<std::size_t>(track_index)];
    if (!slot) {
        slot.emplace();
        slot->noteMarks = PlacesOf(track.NoteMarks, [](auto const& m) { return m.VoiceId; });
        slot->turns = PlacesOf(track.Turns, [](auto const& m) { return m.VoiceId; });
        slot->mordents = PlacesOf(track.Mordents, [](auto const& m) { return m.VoiceId; });
        slot->trills = PlacesOf(track.Trills, [](auto const& m) { return m.StartEventId; });
        slot->tremolos = PlacesOf(track.Tremolos, [](auto const& m) { return m.EventId; });
        slot->classicNums = PlacesOf(track.ClassicNums, [](auto const& m) { return m.EventId; });
    }
    return *slot;
}

void DrawScorePage(ScorePageArgs const& args)
{
    if (args.laidOut) {
        DrawScorePage(args, args.laidOut->For(args));
        return;
    }
    // The temporary layout lives until the drawing call returns, so the references taken into it
    // stay valid.
    DrawScorePage(args, LayOutScorePage(args));
}

void DrawScorePage(ScorePageArgs const& args, LaidOutPage const& laid_out)
{
    if (!args.drawnDocument)
        return;
    TNoteData const& drawn = *args.drawnDocument;
    // The renderer lives for this one page; its fonts go with it, also when a drawer raises.
    auto cvs = std::make_unique<TNoteCvs>();
    cvs->canvas = args.canvas;
    cvs->page = args;
    // The layout was made with this same font override; the staff steps must be computed from the
    // same size here.
    if (args.musicFont)
        cvs->MusicFont = *args.musicFont;
    cvs->PenWidth = args.penWidth;
    cvs->Document = &drawn;
    // An empty font text leaves the constructor's default font in place.
    if (!drawn.SymbolFontText.empty())
        TextToFont(drawn.SymbolFontText, cvs->SymbolFont);
    if (!drawn.ChordFontText.empty())
        TextToFont(drawn.ChordFontText, cvs->ChordFont);
    if (!drawn.LyricFontText.empty())
        TextToFont(drawn.LyricFontText, cvs->LyricFont);
    if (args.pageNumber >= 1 && args.pageNumber <= drawn.Pages.PageCount())
        cvs->DrawPage(args.pageNumber, laid_out);
}

void TNoteCvs::RecordKanColumns()
{
    TNoteData const& doc = LineDoc();
    for (std::int32_t t = 0; t < doc.TrackCount(); ++t) {
        TNoteTrack const& track = *doc.Track(t);
        for (std::int32_t i = 0; i < track.EventCount(); ++i) {
            TNoteEvent const& e = *track.Event(i);
            // Without a valid kan there is no column to report, and KanWidth would answer its
            // 65535 fallback.
            if (e.Kan < 0 || e.Kan >= static_cast<std::int32_t>(doc.Kans.size()))
                continue;
            page.kanColumns->push_back(ItemOf(t, i, e.Kan));
        }
    }
}

DrawnItem TNoteCvs::ItemOf(std::int32_t track, std::int32_t index, std::int32_t kan) const
{
    std::int32_t const x = KanX(kan);
    return { Line->line, track, LineDoc().Track(track)->Event(index)->EventId,
        { x, LineBox.top, x + KanWidth(kan), LineBox.bottom } };
}

void TNoteCvs::DrawPage(std::int32_t p, LaidOutPage const& laid_out)
{
    if (!canvas || !Document)
        return;
    auto const& pages = Document->Pages;
    std::int32_t const ox = page.originX;
    std::int32_t const oy = page.originY;
    canvas->SetBrush({ White, BrushStyle::Solid });
    if (page.paintBackground == Background::Paint)
        canvas->Rectangle({ ox, oy, ox + pages.paperWidthPx, oy + pages.paperHeightPx });

    // Pass 1 is drawn before the lines and so lies beneath them; pass 0 follows after the texts.
    DrawPageShapes(p, 1);
    DrawPageImages(p, 1);

    if (page.showMarginGuides == MarkDisplay::Shown) {
        canvas->SetPen({ 0x0000FF, 1, PenStyle::Dot });
        MarginGuides const guides = MarginGuidesOf(pages);
        for (std::int32_t y : { guides.top, guides.bottom }) {
            canvas->MoveTo(ox, oy + y);
            canvas->LineTo(ox + pages.paperWidthPx, oy + y);
            // A small box centred on the guide at the paper's edge: a guide at y 100 with origin 0
            // gets one from 95 to 105.
            canvas->Rectangle({ ox, oy + y - 5, ox + 10, oy + y + 5 });
        }
        for (std::int32_t x : { guides.left, guides.right }) {
            canvas->MoveTo(ox + x, oy);
            canvas->LineTo(ox + x, oy + pages.paperHeightPx);
            canvas->Rectangle({ ox + x - 5, oy, ox + x + 5, oy + 10 });
        }
    }

    canvas->SetPen({ Black, 1, PenStyle::Solid });
    // Must match the values LayOutPage used, since the layout ran on another TNoteCvs. The
    // division is integral: a resolution of 96 gives 133.
    Zoom = pages.zoom;
    DpiRatio = pages.resolution * 100 / 72;

    for (LaidOutLine const& line : laid_out.lines) {
        Line = &line;
        // The keys are track and event positions within a line, which recur on the next line, so
        // old decodings would be taken for the new line's.
        m_decodedHere.clear();
        LineBox = line.box;
        // Makes the caches kept per line stale; their serial starts at -1, so the first line finds
        // them unfilled too.
        ++LineSerial;
        if (page.kanColumns)
            RecordKanColumns();
        ShowMarks = page.showMarks == MarkDisplay::Shown;
        ShowLineFrames = page.showLineFrames == MarkDisplay::Shown;
        DrawLine();
    }
    Line = nullptr;
    // The lines laid out before the failure are already drawn; the page texts and the pass 0
    // images and shapes are not reached.
    if (laid_out.failure)
        std::rethrow_exception(laid_out.failure);

    DrawPageTexts(p);
    DrawPageImages(p, 0);
    DrawPageShapes(p, 0);
}

} // namespace nv
