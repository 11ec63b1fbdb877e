#pragma once

// The score renderer: one page of a laid-out score drawn onto a canvas. TNoteCvs carries the
// drawing state of one page; it is created for the page and freed at its end, so nothing is kept
// between paints. The drawing of one line (system) rebuilds the line document, which holds only
// the measures of that line, and then draws its staves track by track.

#include "document/note_data.h"
#include "platform/interfaces/canvas.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace nv {

enum class MarkDisplay : std::uint8_t { Hidden, Shown };
enum class Background : std::uint8_t { Keep, Paint };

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
    TNoteData* sourceDocument { nullptr };
    TNoteData* drawnDocument { nullptr };
    Canvas* canvas { nullptr };
    std::int32_t pageHeight { 0 };
    std::int32_t pageWidth { 0 };
    std::int32_t deviceOffsetY { 0 };
    std::int32_t deviceOffsetX { 0 };
    std::int32_t pageNumber { 1 };
    std::int32_t visibleBottom { 0 };
};

// Draws page args.pageNumber (from 1) of the drawn document; a page outside the document's
// pages draws nothing.
void DrawScorePage(ScorePageArgs const& args);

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
    TNoteData* Document { nullptr };
    TNoteData LineDoc;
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
    // The track area heights of the line being drawn (working values, not stored).
    std::vector<std::int32_t> areaHeights;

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

    void DrawPage(std::int32_t page);
    void PrepareLine(std::int32_t line);
    void MeasureKans();
    void FitKans(std::int32_t width);
    void DrawLine();
    void DrawStaff(std::int32_t area_track, std::int32_t track, std::int32_t bottom, std::int32_t top);

    // Group queries over the line document's shown tracks.
    bool JoinedFromAbove(std::int32_t track) const;
    bool JoinedBelow(std::int32_t track) const;
    bool TrackShown(std::int32_t track) const;

    // Staff structure (this renderer's staff drawing).
    void DrawTrackName(std::int32_t track);
    void DrawClef(TNoteTrack& track, TNoteEvent const& event, std::int32_t x);
    void DrawKeySignature(TNoteTrack& track, std::int32_t index, std::int32_t x);
    void DrawTimeSignature(TNoteTrack& track, TNoteEvent const& event, std::int32_t x);
    void DrawBarline(
        std::int32_t track_index, std::int32_t index, std::int32_t x, std::int32_t top, std::int32_t bottom);
    void DrawMeasureRepeat(TNoteTrack& track, TNoteEvent const& event, std::int32_t x);
    void DrawMultiRest(std::int32_t track_index, std::int32_t index, std::int32_t x);
    void DrawEvent(std::int32_t track_index, std::int32_t index, std::int32_t x, std::int32_t top, std::int32_t bottom);

    // ---- Notes, rests, stems, beams and graces (draw_chord*.cpp) ----
    void DrawChord(std::int32_t track, std::int32_t index, std::int32_t x);
    void DrawGrace(std::int32_t track, std::int32_t index, std::int32_t x);
    // ---- end of notes ----

    // ---- Symbols, ornaments, slurs and performance marks (draw_symbols*.cpp) ----
    void DrawSlurs(std::int32_t track, std::int32_t index, std::int32_t x);
    void DrawSymbolEvent(std::int32_t track, std::int32_t index, std::int32_t x);
    void DrawEventAttachments(std::int32_t track, std::int32_t index, std::int32_t x);
    void DrawChordMarks(std::int32_t track, std::int32_t index, std::int32_t x);
    // ---- end of symbols ----

    // ---- Texts, lyrics, chord symbols, measure numbers and page decorations (draw_texts*.cpp) ----
    void DrawChordSymbols(std::int32_t track, std::int32_t index, std::int32_t x);
    void DrawLyrics(std::int32_t track, std::int32_t index, std::int32_t x);
    void DrawMeasureNumber(std::int32_t track, std::int32_t index, std::int32_t x);
    void DrawLineStartNumber(std::int32_t track, std::int32_t x);
    void DrawPlacedText(std::int32_t track, std::int32_t index, std::int32_t x);
    void DrawPageTexts(std::int32_t page);
    void DrawPageImages(std::int32_t page, std::int32_t pass);
    void DrawPageShapes(std::int32_t page, std::int32_t pass);
    // ---- end of texts ----

private:
    void DrawBrace(std::int32_t x1, std::int32_t x2, std::int32_t top, std::int32_t bottom, Color colour);
    void DrawBracket(std::int32_t x1, std::int32_t x2, std::int32_t top, std::int32_t bottom);
    void ThickStroke(std::int32_t left, std::int32_t right, std::int32_t top, std::int32_t bottom);
    void ThinStroke(std::int32_t x, std::int32_t top, std::int32_t bottom);
    void Glyph(std::int32_t x, std::int32_t y, std::uint8_t code);
};

} // namespace nv
