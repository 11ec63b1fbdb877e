#pragma once

// A score as the viewer holds it: the view document that a load fills and every command changes,
// and the drawing copy that pages are drawn from. Drawing adjusts what it draws (it splits long
// rests at line ends and lays the copy out for the target), so it always works on a copy made
// through the section stream; the view document never sees those adjustments.
//
// Making the copy is the expensive part of a paint, so the session keeps it until the view
// document or its page layout changes. Changes to tracks and events are announced with Changed();
// changes to the page layout (paper, resolution, margins, line spacing and indents, page texts)
// are noticed by themselves, so that a command that moves a margin cannot forget to say so. What
// the reader sees is the same as with a fresh copy for every paint.
//
// nv render, the viewer, the print job, the page fuzzer, the benchmarks and the tests all
// draw pages through this one pipeline.

#include "document/note_data.h"
#include "platform/interfaces/canvas.h"
#include "render/note_cvs.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nv {

// How one page is painted onto a canvas.
struct PagePaint {
    Canvas* canvas { nullptr };
    std::int32_t page { 1 };
    std::int32_t penWidth { 1 };
    // The edit marks: anchors of symbols and texts, line frames and margin guides.
    MarkDisplay marks { MarkDisplay::Hidden };
    Background background { Background::Paint };
    std::optional<TFontDesc> musicFont;
    std::int32_t originX { 0 };
    std::int32_t originY { 0 };
    std::int32_t visibleTop { 0 };
    // The page size handed to the drawing; 0 takes the paper's size in pixels.
    std::int32_t pageWidth { 0 };
    std::int32_t pageHeight { 0 };
    // The lowest visible y; 0 takes the page height.
    std::int32_t visibleBottom { 0 };
    std::int32_t deviceOffsetX { 0 };
    std::int32_t deviceOffsetY { 0 };
    // When given, filled with where the kans of the page's lines were drawn.
    std::vector<KanColumn>* kanColumns { nullptr };
};

// Makes copy a drawing copy of source through the section stream: laid out at the resolution,
// zoom, orientation and paper that source's layout holds, with its long rests split at line ends.
// The print job prepares its copy this way before every page it prints.
//
// A scale other than 1 draws the copy that many times finer (a screen with several device pixels
// to a pixel of the page): its resolution and paper size in pixels are source's times the scale,
// while every line stays on the page and at the place (times the scale) that source's own
// resolution gives it, so that what is on which page never depends on the screen.
void MakeDrawingCopy(TNoteData const& source, TNoteData& copy, double scale = 1.0);
// A size in pixels of the page at the layout's resolution, in pixels of a drawing at scale.
std::int32_t ScaledPx(std::int32_t pixels, double scale);
// Paints one page of a drawing copy made from source. A caller that paints the same copy again
// may keep its index and its laid-out pages (empty for a new copy) and pass them, so that they
// are found only once.
void PaintDrawingCopy(TNoteData& source, TNoteData& copy, PagePaint const& paint, DrawnDocumentIndex* index = nullptr,
    LaidOutPages* laid_out = nullptr);

class ScoreSession {
public:
    ScoreSession() = default;
    ScoreSession(ScoreSession const&) = delete;
    ScoreSession& operator=(ScoreSession const&) = delete;

    TNoteData& View() { return m_view; }
    TNoteData const& View() const { return m_view; }

    // Announces a change of the view document's tracks, events, fonts or settings: the next paint
    // makes a new drawing copy.
    void Changed() { ++m_revision; }
    std::uint64_t Revision() const { return m_revision; }

    // Applies a paper text (CP949, as the paper list shows it) to the view document's layout and
    // lays its pages out, at the layout's own resolution, zoom and orientation.
    void ApplyPaper(std::string const& paper_text);
    // Lays the view document's pages out again with its current paper.
    void Paginate();
    std::int32_t PageCount() const { return m_view.Pages.PageCount(); }

    // The scale of the drawing copy (MakeDrawingCopy): 1 draws at the layout's resolution.
    void SetDrawScale(double scale) { m_scale = scale; }
    double DrawScale() const { return m_scale; }

    // The drawing copy of the view document, laid out and with its long rests split; made again
    // only when the view document or the draw scale changed since the last one.
    TNoteData& DrawingCopy();
    // Paints one page of the drawing copy. Page numbers outside the copy's pages paint nothing.
    void PaintPage(PagePaint const& paint);

    // How many drawing copies and laid-out pages were made, for the tests and the benchmarks.
    std::uint64_t CopiesMade() const { return m_copies; }
    std::uint64_t LayoutsMade() const { return m_laid_out.LayoutsMade(); }
    // Forgets the drawing copy, so that the next paint makes one (as a paint that keeps nothing).
    void DropCopy() { m_copy_valid = false; }

private:
    std::uint64_t LayoutFingerprint() const;

    TNoteData m_view;
    TNoteData m_copy;
    // What the drawing found out about m_copy and its laid-out pages, kept with it.
    DrawnDocumentIndex m_index;
    LaidOutPages m_laid_out;
    std::uint64_t m_revision { 0 };
    bool m_copy_valid { false };
    std::uint64_t m_copy_revision { 0 };
    std::uint64_t m_copy_fingerprint { 0 };
    std::uint64_t m_copies { 0 };
    double m_scale { 1.0 };
    double m_copy_scale { 1.0 };
};

} // namespace nv
