#pragma once

// The score renderer: one page of a laid-out score drawn onto a canvas, in two steps. Laying the
// page out (LayOutScorePage) builds for every line (system) the line document, which holds only
// the measures of that line, fits its kans to the line's width and places its staves; drawing
// then takes that laid-out page as it is and writes nothing into it, so a caller that keeps it
// (LaidOutPages) repaints without laying out again. TNoteCvs carries the working state of one
// paint; it is created for the page and freed at its end. What it finds out about the drawn
// document as a whole (DrawnDocumentIndex) and the laid-out pages may be kept between paints, by
// the caller that keeps the document.

#include "document/music_glyphs.h"
#include "document/note_data.h"
#include "document/note_work.h"
#include "platform/interfaces/canvas.h"

#include <array>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace nv {

enum class MarkDisplay : std::uint8_t { Hidden, Shown };
enum class Background : std::uint8_t { Keep, Paint };
// Where one kan of a drawn line lies on the page: the column of the line's height over it, and
// an event of a track that stands in it (by identifier, which the drawing copy shares with the
// document it was made from). The drawing marks each event's drawings with the same item.
using KanColumn = DrawnItem;

// What the drawing finds out about a drawn document once and reuses on every page of it: where
// each event stands in its tracks, by identifier, and where the two ends of each slur stand.
// Built for a track when its slurs are first needed. It describes one drawn document as it is:
// whoever keeps it between paints clears it whenever that document is made again or changed.
struct DrawnDocumentIndex {
    struct SlurEnds {
        std::int32_t start { -1 };
        std::int32_t end { -1 };
    };
    struct TrackSlurs {
        std::vector<SlurEnds> ends; // in the order of the track's slur list
        std::unordered_map<std::int32_t, std::vector<std::int32_t>> byId; // an end's event -> slurs
        std::vector<std::int32_t> byStart; // slurs over more than two events, by their start
        std::int32_t longest { 0 };
    };
    std::vector<std::optional<TrackSlurs>> slurs; // by track
    // Event identifier -> index in the drawn document's track, by track; the first event that
    // carries an identifier when several do.
    std::vector<std::optional<std::unordered_map<std::int32_t, std::int32_t>>> positions;
    // Where in each list of the marks drawn with a chord the marks of one owner (the identifier
    // of a voice, or of an event) stand, in list order, by track. Looking through every mark of
    // the track for every chord made a long score slow.
    struct OwnedMarks {
        using Places = std::unordered_map<std::int32_t, std::vector<std::int32_t>>;
        Places noteMarks, turns, mordents, trills, tremolos, classicNums;
    };
    std::vector<std::optional<OwnedMarks>> marks;

    // The index of the event with identifier id in track (track_index of the drawn document),
    // -1 when none has it.
    std::int32_t Position(TNoteTrack const& track, std::int32_t track_index, std::int32_t id);
    // The places of the marks of track (track_index of the drawn document) by owner.
    OwnedMarks const& MarksOf(TNoteTrack const& track, std::int32_t track_index);
};

// Where the first line of a horizontally centred page text (by its index in the page texts)
// begins, in the page's horizontal units: its measured width decides it, and the viewer's editor
// drags the text from there, so the caller stores it as the text's X in the shown document.
struct CentredText {
    std::int32_t index { 0 };
    std::int32_t x { 0 };
};

// The height and spacing of beams and the width of a short beam, in points.
struct BeamSizes {
    std::int32_t height { 0 };
    std::int32_t space { 0 };
    std::int32_t shortWidth { 0 };
};
// A fresh document's beam sizes; the line document never takes them from the score.
inline constexpr BeamSizes LineBeamSizes { 4, 4, 10 };

// Where a shown track's staff stands on its line: the track whose area it shares (itself unless
// it sits on the staff above) and the top and bottom of the stack of areas when it is drawn.
struct StaffPlace {
    bool shown { false };
    std::int32_t area { 0 };
    std::int32_t top { 0 };
    std::int32_t bottom { 0 };
};

// One line of a page as layout leaves it for drawing.
struct LaidOutLine {
    std::int32_t line { 0 }; // in the drawn document's lines
    Rect box {}; // on the canvas
    // The line document: the line's measures with their opening, kans measured and fitted, the
    // staff spaces of the line and every shown track's StaffTop and StaffBottom set.
    std::unique_ptr<TNoteData> doc;
    std::vector<std::int32_t> areaHeights; // by track
    std::vector<StaffPlace> staves; // by track
    // The decoded payload of every chord and grace of the line document: by track and event the
    // place of its decoding in chords, -1 for other events and for a payload that does not decode
    // (drawing decodes it again, and fails where it always did).
    std::vector<std::vector<std::int32_t>> chordOf;
    std::vector<TNoteWork> chords;
    // The line document's lists of marks are its track's in the drawn document, so that the
    // places the drawn document's index finds in those hold for the line.
    bool marksOfDocument { false };

    TNoteWork const* Chord(std::int32_t track, std::int32_t event) const;
};

// The lines of one page that a paint draws, laid out.
struct LaidOutPage {
    std::vector<LaidOutLine> lines;
    // What stopped the layout (a line whose events do not read): the lines before it are drawn,
    // and then it is raised again, where the drawing of that line would have raised it.
    std::exception_ptr failure;
    // Every text the layout measured, in the font it measured it in, with the answers: a canvas
    // whose answers differ (another canvas, a font that has loaded since) lays the page out anew.
    struct Measure {
        enum class Query : std::uint8_t { Width, Height, Ascent };
        Query query { Query::Width };
        TFontDesc font;
        std::string text;
        std::int32_t answer { 0 };
        bool operator==(Measure const&) const = default;
    };
    std::vector<Measure> measures;
};

struct ScorePageArgs;

// Laid-out pages of one drawn document kept between paints. A page is laid out again when any
// argument of the paint that layout reads differs or the canvas measures a text of it
// differently; whoever keeps them clears them whenever the document is made again or changed.
class LaidOutPages {
public:
    LaidOutPage const& For(ScorePageArgs const& args);
    void Clear() { m_pages.clear(); }
    // How many pages were laid out, for the tests and the benchmarks.
    std::uint64_t LayoutsMade() const { return m_layouts; }

private:
    struct Kept {
        std::string key;
        LaidOutPage page;
    };
    std::map<std::int32_t, Kept> m_pages;
    std::uint64_t m_layouts { 0 };
};

// The arguments of one page drawing, as the screen and the printer give them.
struct ScorePageArgs {
    std::optional<TFontDesc> musicFont;
    std::int32_t originX { 0 };
    std::int32_t originY { 0 };
    std::int32_t visibleTop { 0 };
    MarkDisplay showMarks { MarkDisplay::Hidden };
    MarkDisplay showTextAnchors { MarkDisplay::Hidden };
    MarkDisplay showLineFrames { MarkDisplay::Hidden };
    MarkDisplay showMarginGuides { MarkDisplay::Hidden };
    Background paintBackground { Background::Paint };
    std::int32_t penWidth { 1 };
    TNoteData const* drawnDocument { nullptr };
    Canvas* canvas { nullptr };
    std::int32_t pageHeight { 0 };
    std::int32_t pageWidth { 0 };
    std::int32_t deviceOffsetY { 0 };
    std::int32_t deviceOffsetX { 0 };
    std::int32_t pageNumber { 1 };
    std::int32_t visibleBottom { 0 };
    // When given, the drawing adds the kan columns of every line it draws; it draws the same.
    std::vector<KanColumn>* kanColumns { nullptr };
    // When given, the drawing adds where the first line of each horizontally centred page text
    // it draws begins.
    std::vector<CentredText>* centredTexts { nullptr };
    // When given, the index of drawnDocument kept between paints; else the page builds its own.
    DrawnDocumentIndex* index { nullptr };
    // When given, the laid-out pages of drawnDocument kept between paints; else the page is laid
    // out for this paint alone.
    LaidOutPages* laidOut { nullptr };
};

// Lays out the lines of page args.pageNumber (from 1) that a paint with args draws. Text is
// measured on args.canvas, whose font it leaves as it found it.
LaidOutPage LayOutScorePage(ScorePageArgs const& args);

// Draws page args.pageNumber (from 1) of the drawn document, laid out as it is; a page outside
// the document's pages draws nothing. The drawing writes nothing but the canvas and the lists the
// args hand it (kan columns, centred texts); what the caller keeps of those is the caller's.
void DrawScorePage(ScorePageArgs const& args);
// The same from a page laid out for args.
void DrawScorePage(ScorePageArgs const& args, LaidOutPage const& laid_out);

// Rounding to the nearest integer with halves to the even neighbour.
std::int32_t RoundEven(double value);

class TNoteCvs {
public:
    TNoteCvs();
    TNoteCvs(TNoteCvs const&) = delete;
    TNoteCvs& operator=(TNoteCvs const&) = delete;

    // Beam counts of the previous, current and next note of a beam group, per voice.
    std::int32_t prevBeams[4] {};
    std::int32_t currentBeams[4] {};
    std::int32_t nextBeams[4] {};
    std::int32_t HeadWidth { 0 };
    std::int32_t LedgerOverhang { 0 };
    std::int32_t StepSize { 0 };
    std::int32_t LineLeft { 0 };
    std::int32_t PenWidth { 1 };
    Canvas* canvas { nullptr };
    TFontDesc MusicFont;
    TFontDesc LyricFont;
    TFontDesc SymbolFont;
    TFontDesc ChordFont;
    TNoteData const* Document { nullptr };
    // The line being drawn, as layout left it.
    LaidOutLine const* Line { nullptr };
    TNoteData const& LineDoc() const { return *Line->doc; }
    // The beam sizes of the chord being drawn: the line document's, halved for graces.
    BeamSizes Beams { LineBeamSizes };
    Color InkColour { Black };
    Color MarkFill { 0xC0C0C0 };
    std::int32_t StretchPercent { 100 };
    std::int32_t Zoom { 100 };
    std::int32_t DpiRatio { 100 };
    bool ShowMarks { true };
    bool ShowLineFrames { false };
    Rect LineBox {};

    // Page-wide values of the call that the drawers of texts and decorations need.
    ScorePageArgs page {};

    // Unit conversions.
    std::int32_t PtToPx(std::int32_t points) const;
    std::int32_t StepPx(std::int32_t steps) const;
    double StepPxExact(std::int32_t steps) const;
    std::int32_t PxToPt(std::int32_t pixels) const;
    // The music font at its own size, and scaled to the device.
    TFontDesc Scaled(TFontDesc const& font) const;
    void UseMusicFont();

    std::int32_t KanX(std::int32_t kan) const;
    std::int32_t KanWidth(std::int32_t kan) const;
    std::int32_t EventKan(std::int32_t track, std::int32_t index) const;
    std::int32_t EventX(std::int32_t track, std::int32_t index) const;

    // Layout: the lines of page p that the paint draws, their line documents built into doc.
    void LayOutPage(std::int32_t p, LaidOutPage& laid_out);
    void PrepareLine(std::int32_t line, TNoteData& doc);
    void MeasureKans(TNoteData& doc);
    void FitKans(TNoteData& doc, std::int32_t width);
    // Places the staves of a prepared line: area heights, staff tops and bottoms.
    void PlaceStaves(LaidOutLine& line);

    void DrawPage(std::int32_t page, LaidOutPage const& laid_out);
    // Adds the kan columns of the line being drawn to page.kanColumns.
    void RecordKanColumns();
    // The item of event index of a line track of the line being drawn, whose kan is kan.
    DrawnItem ItemOf(std::int32_t track, std::int32_t index, std::int32_t kan) const;
    void DrawLine();
    // The staff of a shown track and its events; bottom and top bound the stack of track areas
    // down to it.
    void DrawStaff(std::int32_t track, std::int32_t bottom, std::int32_t top);

    // Group queries over the line document's shown tracks.
    bool JoinedFromAbove(std::int32_t track) const;
    bool JoinedBelow(std::int32_t track) const;
    bool TrackShown(std::int32_t track) const;

    // Staff structure (this renderer's staff drawing).
    void DrawTrackName(std::int32_t track);
    void DrawClef(TNoteTrack const& track, TNoteEvent const& event, std::int32_t x);
    void DrawKeySignature(TNoteTrack const& track, std::int32_t index, std::int32_t x);
    void DrawTimeSignature(TNoteTrack const& track, TNoteEvent const& event, std::int32_t x);
    void DrawBarline(
        std::int32_t track_index, std::int32_t index, std::int32_t x, std::int32_t top, std::int32_t bottom);
    void DrawMeasureRepeat(TNoteTrack const& track, TNoteEvent const& event, std::int32_t x);
    void DrawMultiRest(std::int32_t track_index, std::int32_t index, std::int32_t x);
    void DrawEvent(std::int32_t track_index, std::int32_t index, std::int32_t x, std::int32_t top, std::int32_t bottom);

    // ---- Notes, rests, stems, beams and graces (draw_chord*.cpp) ----
    // A chord or grace event of a line track, drawn at x, the x of the event's own kan.
    void DrawChord(std::int32_t track, std::int32_t index, std::int32_t x);
    void DrawGrace(std::int32_t track, std::int32_t index, std::int32_t x);

    enum class ChordScale : std::uint8_t { Full, Grace };
    enum class StemHalf : std::uint8_t { Full, Half };
    enum class TieSide : std::uint8_t { Above, Below };

    // A beam or bracket line y(x) = x * dy / dx + c, with the integer division of the drawing.
    struct SlopedLine {
        std::int32_t dy { 0 };
        std::int32_t dx { 1 };
        std::int32_t c { 0 };
        std::int32_t At(std::int32_t x) const
        {
            return static_cast<std::int32_t>(static_cast<std::int64_t>(x) * dy / dx) + c;
        }
    };

    // The chord or grace being drawn, so that the placement queries below need only a voice.
    struct ChordState {
        std::int32_t track { 0 };
        std::int32_t index { 0 };
        std::int32_t kan { 0 };
        std::int32_t x { 0 };
        ChordScale scale { ChordScale::Full };
        bool kanHasSeconds { false };
        TNoteWork work;
    };
    ChordState chord {};

    // Voice fields that the chord payload keeps among its unnamed bytes.
    static std::int32_t VoiceSize(TVoice const& voice); // SizePercent; 0 (never set) reads as 100
    static std::int32_t VoiceOffsetX(TVoice const& voice); // OffsetX, points
    static bool VoiceHidden(TVoice const& voice); // HiddenVoice
    static std::int32_t BeamCount(std::int32_t duration);

    // Placement of the chord being drawn, per voice.
    std::int32_t StemX(int voice) const;
    std::int32_t VoiceCentreX(int voice) const;
    // Placement of any chord-like event of the chord's track.
    std::int32_t BeamedStemX(std::int32_t event, int voice) const;
    std::optional<std::int32_t> StemEndY(std::int32_t event, int voice, StemHalf half) const;
    // Beam groups: the neighbouring beam notes (-1 when none) and the line of a group.
    std::int32_t PreviousBeamNote(std::int32_t event, int voice, std::int32_t direction) const;
    std::int32_t NextBeamNote(std::int32_t event, int voice, std::int32_t direction) const;
    std::optional<SlopedLine> BeamLine(std::int32_t event, int voice, std::int32_t direction) const;
    // The outline of a tie (and of a slur's simple form) from (x1, y1) to (x2, y2).
    void DrawTieCurve(Point from, Point to, TieSide side);

private:
    // The drawing steps of one voice of the chord being drawn (draw_chord*.cpp).
    void DrawChordEvent(std::int32_t track, std::int32_t index, std::int32_t x, ChordScale scale);
    void DrawVoice(int voice, std::array<std::int32_t, 5>& accidental_columns);
    void DrawAccidentals(int voice, std::array<std::int32_t, 5>& columns);
    std::int32_t DrawHeads(int voice);
    void DrawRest(int voice);
    void DrawTremolo(int voice, std::int32_t last_column_x);
    void DrawStem(int voice);
    void DrawBeams(int voice, std::int32_t stem_x, std::int32_t previous, std::int32_t next, SlopedLine line);
    void DrawTie(int voice, TNote const& note, Point head);
    void DrawArrivingTies(int voice, TNote const& note, Point head);
    void DrawTupletBracket(int voice);
    void DrawTupletOutline(
        std::int32_t x1, std::int32_t x2, SlopedLine line, TieSide side, bool hooks, std::int32_t number, int voice);
    bool DrawnBeamed(std::int32_t event, int voice) const;
    // The beam count of the previous note of a group that continues from the line before, 0 when
    // the event does not continue one.
    std::int32_t PreviousBeamCountOnEarlierLine(std::int32_t event, int voice, std::int32_t direction) const;
    std::int32_t BeamThickness(int voice) const;
    TFontDesc ChordMusicFont() const;
    // The decoded payload of chord event of the chord's track, null when it is no chord.
    TNoteWork const* ChordAt(std::int32_t event) const;
    // The same for any line track: the laid-out line's decoding, else decoded here once for the
    // line (a payload that does not decode raises).
    TNoteWork const* LineChord(std::int32_t track, std::int32_t event) const;
    mutable std::map<std::pair<std::int32_t, std::int32_t>, TNoteWork> m_decodedHere;

public:
    // ---- end of notes ----

    // ---- Symbols, ornaments, slurs and performance marks (draw_symbols*.cpp) ----
    void DrawSlurs(std::int32_t track, std::int32_t index, std::int32_t x);
    void DrawSymbolEvent(std::int32_t track, std::int32_t index, std::int32_t x);
    void DrawEventAttachments(std::int32_t track, std::int32_t index, std::int32_t x);
    void DrawChordMarks(std::int32_t track, std::int32_t index, std::int32_t x);

    // A slur that touches the line being drawn: it starts or ends on it, or passes over all of it.
    struct LineSlur {
        TSlurObject const* slur { nullptr };
        bool overWholeLine { false };
    };
    // The slurs of a line track that touch its line, found once per line. Chords ask for their
    // slurs one by one; looking through every slur of the score for each chord made a page of a
    // long score slow.
    std::vector<LineSlur> const& SlursOfLine(std::int32_t track);

    // The point a symbol with a staff step hangs from, and its edit-mode diamond.
    Point SymbolAnchor(std::int32_t track, std::int32_t x, std::int32_t step) const;
    void MarkDiamond(Point anchor);
    // The left x of a text of width w placed by code p relative to the anchor x and the event's
    // neighbours on the line.
    std::int32_t Placement(
        std::int32_t track, std::int32_t index, std::int32_t p, std::int32_t anchor_x, std::int32_t w) const;
    // The x of the kan of event index of a line track; an index past either end is taken as the
    // nearest event.
    std::int32_t EventKanX(std::int32_t track, std::int32_t index) const;
    // The symbol font at its scaled size (or a fraction of it) in the current ink colour.
    void UseSymbolFont(std::int32_t numerator = 1, std::int32_t denominator = 1);
    // A dashed line between two points on one horizontal or vertical, drawn from the smaller to
    // the larger coordinate.
    void DashedLine(Point from, Point to, std::int32_t dash, std::int32_t gap);

    void DrawTextTerm(std::int32_t track, std::int32_t index, std::int32_t x);
    void DrawJumpMark(std::int32_t track, std::int32_t index, std::int32_t x);
    void DrawPlacedGlyph(std::int32_t track, std::int32_t index, std::int32_t x);
    void DrawArpeggio(std::int32_t track, std::int32_t index, std::int32_t x);
    void DrawHairpin(std::int32_t track, std::int32_t index, std::int32_t x);
    void DrawVolta(std::int32_t track, std::int32_t index, std::int32_t x);
    void DrawTwoNoteTremolo(std::int32_t track, std::int32_t index, std::int32_t x);
    void DrawOctaveLine(std::int32_t track, std::int32_t index, std::int32_t x);
    void DrawTempoMark(std::int32_t track, std::int32_t index, std::int32_t x);
    // A small note of beat unit u (0 whole to 8 sixteenth) in the current font; returns its end.
    std::int32_t DrawBeatUnit(std::int32_t x, std::int32_t y, std::int32_t unit);
    // ---- end of symbols ----

    // Counts the lines drawn on this page, so that what is found once per line knows when it
    // is stale.
    std::int32_t LineSerial { 0 };

    // ---- Texts, lyrics, chord symbols, measure numbers and page decorations (draw_texts*.cpp) ----
    void DrawChordSymbols(std::int32_t track, std::int32_t index, std::int32_t x);
    // A chord symbol whose text cells stand on y, starting at x: the main part, then "/" and the
    // bass part.
    void DrawChordText(std::int32_t x, std::int32_t y, std::string const& text);
    // One part of a chord symbol; answers the rightmost x reached (x when nothing was drawn).
    std::int32_t DrawChordMarkup(std::int32_t x, std::int32_t y, std::string const& text);
    void DrawLyrics(std::int32_t track, std::int32_t index, std::int32_t x);
    void DrawMeasureNumber(std::int32_t track, std::int32_t index, std::int32_t x);
    void DrawLineStartNumber(std::int32_t track, std::int32_t x);
    void DrawTextBlock(std::int32_t track, std::int32_t index, std::int32_t x, std::int32_t staff_top);
    void DrawPlacedText(std::int32_t track, std::int32_t index, std::int32_t x);
    void DrawPageTexts(std::int32_t page);
    void DrawPageImages(std::int32_t page, std::int32_t pass);
    void DrawPageShapes(std::int32_t page, std::int32_t pass);
    // A measure number in its box: the frame of the list's style, then the text inside the pad.
    void DrawNumberBox(TMeasureNumberList const& list, Rect box, std::string const& text);
    // The lines of a text event's text one under the other from (x, y), in the font of its font
    // text applied to a fresh font.
    void DrawEventText(Point at, std::string const& font_text, std::string const& text);
    // The lines of a text: split at CR LF, LF or CR; a final line break opens no empty line.
    static std::vector<std::string> TextLines(std::string const& text);
    // The font that text events and page texts start from before their font text is applied.
    static TFontDesc DefaultTextFont();
    // A sum of pixel positions and offsets read from a score, wrapped to 32 bits as the drawing
    // arithmetic of this system always wrapped, instead of overflowing.
    static std::int32_t Wrap(std::int64_t value);
    // ---- end of texts ----

private:
    struct SlurCache {
        std::int32_t serial { -1 };
        std::vector<LineSlur> slurs;
    };
    std::vector<SlurCache> m_slursOfLine;
    // The index of the drawn document: the caller's (page.index) when it keeps one, else this
    // page's own.
    DrawnDocumentIndex m_ownIndex;
    // Per voice and staff step, the first chord of a line track that has a note there (INT32_MAX
    // when none), found once per line.
    using StepTable = std::array<std::array<std::int32_t, 256>, VoiceCount>;
    struct StepCache {
        std::int32_t serial { -1 };
        StepTable table {};
    };
    std::vector<StepCache> m_firstOnStep;
    StepTable const& FirstOnStep(std::int32_t track, std::int32_t first);
    DrawnDocumentIndex& Index() { return page.index ? *page.index : m_ownIndex; }

    void DrawBrace(std::int32_t x1, std::int32_t x2, std::int32_t top, std::int32_t bottom, Color colour);
    void DrawBracket(std::int32_t x1, std::int32_t x2, std::int32_t top, std::int32_t bottom);
    void ThickStroke(std::int32_t left, std::int32_t right, std::int32_t top, std::int32_t bottom);
    void ThinStroke(std::int32_t x, std::int32_t top, std::int32_t bottom);
    void Glyph(std::int32_t x, std::int32_t y, std::uint8_t code);
    void Glyph(std::int32_t x, std::int32_t y, MusicGlyph glyph) { Glyph(x, y, GlyphCode(glyph)); }
};

} // namespace nv
