// Laying a page out before it is drawn: the line documents of the lines a paint draws, with their
// kans fitted and staves placed, and the decoded chords of each; and the laid-out pages a caller
// keeps between paints.

#include "render/note_cvs.h"

#include "document/errors.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace nv {

namespace {

// Lines are drawn only when their box lies within this many pixels of the origin.
constexpr std::int64_t MaxLinePosition = std::int64_t { 1 } << 24;

// What canvas answers to a question of the layout, its font put back afterwards.
std::int32_t Answer(Canvas& canvas, LaidOutPage::Measure const& measure)
{
    TFontDesc const font = canvas.Font();
    canvas.SetFont(measure.font);
    std::int32_t answer = 0;
    switch (measure.query) {
    case LaidOutPage::Measure::Query::Width:
        answer = canvas.TextWidth(measure.text);
        break;
    case LaidOutPage::Measure::Query::Height:
        answer = canvas.TextHeight(measure.text);
        break;
    case LaidOutPage::Measure::Query::Ascent:
        answer = canvas.FontAscent();
        break;
    }
    canvas.SetFont(font);
    return answer;
}

// Measures on the paint's canvas for the layout and notes every answer. The canvas's own font
// is set only around each question and put back, so that laying out leaves the canvas as the
// drawing found it; the layout draws nothing.
class MeasureLog final : public MeasuringCanvas {
public:
    MeasureLog(Canvas& canvas, std::vector<LaidOutPage::Measure>& log)
        : m_canvas(canvas)
        , m_log(log)
    {
    }

    std::int32_t TextWidth(std::string const& text) override { return Ask(LaidOutPage::Measure::Query::Width, text); }
    std::int32_t TextHeight(std::string const& text) override { return Ask(LaidOutPage::Measure::Query::Height, text); }
    std::int32_t FontAscent() override { return Ask(LaidOutPage::Measure::Query::Ascent, {}); }

private:
    std::int32_t Ask(LaidOutPage::Measure::Query query, std::string const& text)
    {
        LaidOutPage::Measure measure { query, Font(), text, 0 };
        auto const known = std::find_if(m_log.begin(), m_log.end(), [&](LaidOutPage::Measure const& m) {
            return m.query == query && m.text == text && m.font == measure.font;
        });
        if (known != m_log.end())
            return known->answer;
        measure.answer = Answer(m_canvas, measure);
        m_log.push_back(measure);
        return measure.answer;
    }

    Canvas& m_canvas;
    std::vector<LaidOutPage::Measure>& m_log;
};

// The chords of a laid-out line decoded once, for every paint of it.
void DecodeChords(LaidOutLine& laid)
{
    TNoteData const& doc = *laid.doc;
    std::size_t count = 0;
    laid.chordOf.resize(static_cast<std::size_t>(doc.TrackCount()));
    for (std::int32_t t = 0; t < doc.TrackCount(); ++t) {
        TNoteTrack const& track = *doc.Track(t);
        laid.chordOf[static_cast<std::size_t>(t)].assign(static_cast<std::size_t>(track.EventCount()), -1);
        for (std::int32_t e = 0; e < track.EventCount(); ++e)
            count += IsChordKind(track.Event(e)->Kind) ? 1 : 0;
    }
    laid.chords.reserve(count);
    for (std::int32_t t = 0; t < doc.TrackCount(); ++t) {
        TNoteTrack const& track = *doc.Track(t);
        for (std::int32_t e = 0; e < track.EventCount(); ++e) {
            TNoteEvent const& event = *track.Event(e);
            if (!IsChordKind(event.Kind))
                continue;
            TNoteWork& work = laid.chords.emplace_back();
            try {
                work.Decode(event.payload());
            } catch (ENoteData const&) {
                laid.chords.pop_back();
                continue;
            }
            laid.chordOf[static_cast<std::size_t>(t)][static_cast<std::size_t>(e)]
                = static_cast<std::int32_t>(laid.chords.size() - 1);
        }
    }
}

} // namespace

TNoteWork const* LaidOutLine::Chord(std::int32_t track, std::int32_t event) const
{
    if (track < 0 || event < 0 || static_cast<std::size_t>(track) >= chordOf.size())
        return nullptr;
    auto const& of_track = chordOf[static_cast<std::size_t>(track)];
    if (static_cast<std::size_t>(event) >= of_track.size() || of_track[static_cast<std::size_t>(event)] < 0)
        return nullptr;
    return &chords[static_cast<std::size_t>(of_track[static_cast<std::size_t>(event)])];
}

void TNoteCvs::LayOutPage(std::int32_t p, LaidOutPage& laid_out)
{
    auto const& pages = Document->Pages;
    std::int32_t const ox = page.originX;
    std::int32_t const oy = page.originY;
    Zoom = pages.zoom;
    DpiRatio = pages.resolution * 100 / 72;
    for (std::int32_t i = 0; i < pages.lines.Count(); ++i) {
        TPG_lineOBJ const& line = pages.lines.Item(i);
        if (line.page != p - 1)
            continue;
        std::int64_t const half = (std::int64_t { line.bottom } - line.top) / 2;
        std::int64_t const mid = line.top + half;
        if (oy < page.visibleTop && mid + oy < page.visibleTop)
            continue;
        if (page.visibleBottom < std::int64_t { page.pageHeight } + oy
            && page.visibleBottom < std::int64_t { line.bottom } + oy - half)
            continue;
        std::int64_t const left = std::int64_t { line.left } + ox - page.deviceOffsetX;
        std::int64_t const top = std::int64_t { line.top } + oy - page.deviceOffsetY;
        std::int64_t const right = std::int64_t { line.right } + ox - page.deviceOffsetX;
        std::int64_t const bottom = std::int64_t { line.bottom } + oy - page.deviceOffsetY;
        // A line this far from the page (only a damaged file places one there) shows nothing; leaving
        // it out keeps every position drawn on a line far from the integer limits.
        if (std::max({ std::abs(left), std::abs(top), std::abs(right), std::abs(bottom) }) > MaxLinePosition)
            continue;
        LaidOutLine laid;
        laid.line = i;
        laid.box = { static_cast<std::int32_t>(left), static_cast<std::int32_t>(top), static_cast<std::int32_t>(right),
            static_cast<std::int32_t>(bottom) };
        LineBox = laid.box;
        laid.doc = std::make_unique<TNoteData>();
        TNoteData& doc = *laid.doc;
        doc.GionBarH = LineBeamSizes.height;
        doc.GionBarHSpace = LineBeamSizes.space;
        doc.GiOnShortBarW = LineBeamSizes.shortWidth;
        doc.VoiceColors = Document->VoiceColors;
        doc.LyricY = Document->LyricY;
        doc.VoiceTiming = Document->VoiceTiming;
        while (doc.TrackCount() < Document->TrackCount())
            doc.AddTrack();
        PrepareLine(i, doc);
        for (std::int32_t t = 0; t < Document->TrackCount(); ++t) {
            auto* lt = doc.Track(t);
            auto const* st = Document->Track(t);
            lt->SpaceAbove = Wrap(std::int64_t { lt->SpaceAbove } + pages.lines.TrackSpacing(i, t));
            lt->OnPreviousStaff = st->OnPreviousStaff;
            lt->int3119 = st->int3119;
        }
        PlaceStaves(laid);
        DecodeChords(laid);
        laid.marksOfDocument = true;
        laid_out.lines.push_back(std::move(laid));
    }
}

LaidOutPage LayOutScorePage(ScorePageArgs const& args)
{
    LaidOutPage laid_out;
    if (!args.drawnDocument || !args.canvas || args.pageNumber < 1
        || args.pageNumber > args.drawnDocument->Pages.PageCount())
        return laid_out;
    TNoteData const& drawn = *args.drawnDocument;
    MeasureLog measuring(*args.canvas, laid_out.measures);
    measuring.SetFont(args.canvas->Font());
    auto cvs = std::make_unique<TNoteCvs>();
    cvs->canvas = &measuring;
    cvs->page = args;
    if (args.musicFont)
        cvs->MusicFont = *args.musicFont;
    cvs->Document = &drawn;
    try {
        cvs->LayOutPage(args.pageNumber, laid_out);
    } catch (...) {
        laid_out.failure = std::current_exception();
    }
    return laid_out;
}

namespace {

// Everything of a paint's arguments that its layout reads, as one comparable value.
std::string LayoutKey(ScorePageArgs const& args)
{
    std::string key;
    auto add = [&key](std::int64_t value) { key.append(reinterpret_cast<char const*>(&value), sizeof value); };
    add(reinterpret_cast<std::intptr_t>(args.drawnDocument));
    for (std::int64_t value : { args.originX, args.originY, args.visibleTop, args.visibleBottom, args.pageHeight,
             args.pageWidth, args.deviceOffsetX, args.deviceOffsetY, args.pageNumber })
        add(value);
    add(args.musicFont.has_value());
    if (args.musicFont) {
        TFontDesc const& font = *args.musicFont;
        for (std::int64_t value : { std::int64_t { font.size }, std::int64_t { font.color },
                 std::int64_t { font.charset }, std::int64_t { font.style } })
            add(value);
        key += font.face;
    }
    return key;
}

// Pages kept for one document at most; a reader pages back and forth over a few.
constexpr std::size_t KeptPages = 8;

} // namespace

LaidOutPage const& LaidOutPages::For(ScorePageArgs const& args)
{
    std::string key = LayoutKey(args);
    auto const found = m_pages.find(args.pageNumber);
    if (found != m_pages.end() && found->second.key == key && args.canvas) {
        auto const& measures = found->second.page.measures;
        bool const same = std::all_of(measures.begin(), measures.end(),
            [&](LaidOutPage::Measure const& m) { return Answer(*args.canvas, m) == m.answer; });
        if (same)
            return found->second.page;
    }
    if (found == m_pages.end() && m_pages.size() >= KeptPages)
        m_pages.clear();
    ++m_layouts;
    Kept& kept = m_pages[args.pageNumber];
    kept.key = std::move(key);
    kept.page = LayOutScorePage(args);
    return kept.page;
}

} // namespace nv
