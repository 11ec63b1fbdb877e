#pragma once

// A line track of ten kans, 50 pixels each from x 100, on the recording canvas at 72 dpi and zoom
// 100 (one staff step is 6 pixels, one point one pixel, the staff's top line at y 100), for the
// tests of chords, rests and graces.

#include "document/track_queries.h"
#include "platform/native/recording_canvas.h"
#include "render/note_cvs.h"
#include "render/test_line.h"
#include "support/any_kind.h"
#include "support/canvases.h"
#include "support/score_builder.h"

#include <cstdlib>
#include <ostream>
#include <vector>

namespace nv::test {

using platform::CanvasOp;
using platform::RecordingCanvas;

constexpr std::int32_t Top = 100;
constexpr std::int32_t Bottom = 148;
constexpr std::int32_t LineLeft = 100;
constexpr std::int32_t KanWidth = 50;

// The cell top of a full-size glyph whose baseline sits on step s.
constexpr std::int32_t StepY(std::int32_t s)
{
    return Top + 6 * (29 - s);
}

// The y of step s itself (a head's middle).
constexpr std::int32_t StepLine(std::int32_t s)
{
    return Top + 6 * (38 - s);
}

constexpr std::int32_t KanX(std::int32_t k)
{
    return LineLeft + KanWidth * k;
}

// A sounding voice of normal size with its heads given highest first and 30-point stems.
inline TVoice MakeVoice(std::uint16_t duration, std::vector<std::uint8_t> const& steps, std::uint8_t stem = 2)
{
    TVoice v;
    v.Present = true;
    v.Sounding = 1;
    v.Duration = duration;
    v.StemDirection = stem;
    v.StemLength = 30;
    v.SizePercent = 100;
    v.NoteCount = static_cast<std::uint8_t>(steps.size());
    for (std::size_t n = 0; n < steps.size(); ++n)
        v.Notes[n].StaffStep = steps[n];
    return v;
}

struct Glyph {
    std::uint8_t code;
    std::int32_t x;
    std::int32_t y;
    bool operator==(Glyph const&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, Glyph const& g)
{
    return os << "{0x" << std::hex << int(g.code) << std::dec << ", " << g.x << ", " << g.y << "}";
}

struct Segment {
    Point from;
    Point to;
    bool operator==(Segment const&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, Segment const& s)
{
    return os << "(" << s.from.x << "," << s.from.y << ")-(" << s.to.x << "," << s.to.y << ")";
}

inline std::ostream& operator<<(std::ostream& os, Point const& p)
{
    return os << "(" << p.x << "," << p.y << ")";
}

// A tie as the page shows it: a closed outline from one end to the other and back, bowing to one
// side of the line between its ends.
enum class Bow { Above, Below, Neither };

struct TieDrawn {
    Point from;
    Point to;
    Bow bow;
    bool operator==(TieDrawn const&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, TieDrawn const& t)
{
    char const* const bows[] = { "above", "below", "neither" };
    return os << "{" << t.from << " to " << t.to << ", " << bows[static_cast<int>(t.bow)] << "}";
}

// The ends of a drawn outline (where it starts, and its point farthest from there) and the side
// its other points lie on, those on the line aside; an open outline, or one with points on both
// sides, bows to neither.
inline TieDrawn TieOf(std::vector<Point> const& outline)
{
    if (outline.size() < 3)
        return { {}, {}, Bow::Neither };
    Point const from = outline.front();
    Point to = from;
    for (Point const& p : outline) {
        if (std::abs(p.x - from.x) > std::abs(to.x - from.x))
            to = p;
    }
    int above = 0;
    int below = 0;
    for (Point const& p : outline) {
        if (p == from || p == to)
            continue;
        // Which side of the line from `from` to `to` the point lies on; y grows downwards.
        std::int64_t const cross
            = std::int64_t { to.x - from.x } * (p.y - from.y) - std::int64_t { to.y - from.y } * (p.x - from.x);
        above += cross < 0;
        below += cross > 0;
    }
    bool const closed = outline.back() == from;
    Bow const bow = !closed || (above > 0) == (below > 0) ? Bow::Neither : (above > 0 ? Bow::Above : Bow::Below);
    return { from, to, bow };
}

// One line track of ten kans, 50 pixels each, from x 100.
struct NotesFixture {
    RecordingCanvas canvas { nv::test::Canvases() };
    TNoteCvs cvs;
    test::TestLine laid { cvs };
    TNoteTrack* track { &laid.doc.AddTrack() };
    test::TrackBuilder events { *track };
    std::int32_t hw { 0 };

    NotesFixture()
    {
        cvs.canvas = &canvas;
        track->StaffTop = Top;
        track->StaffBottom = Bottom;
        cvs.UseMusicFont();
        cvs.StepSize = cvs.StepPx(1);
        cvs.HeadWidth = canvas.TextWidth("C") - 1;
        cvs.LedgerOverhang = cvs.HeadWidth < 4 ? 1 : cvs.HeadWidth / 4;
        cvs.LineBox = { LineLeft, 0, LineLeft + 10 * KanWidth, 300 };
        cvs.LineLeft = LineLeft;
        laid.doc.Kans.assign(10, TKanObject { KanWidth, 0 });
        hw = cvs.HeadWidth;
    }

    std::int32_t Add(test::AnyKind kind, std::int16_t kan, Bytes payload = {})
    {
        return events.kan(kan).add(kind, std::move(payload)).last();
    }

    std::int32_t AddChord(std::int16_t kan, std::vector<TVoice> const& voices, test::AnyKind kind = EventKind::Chord)
    {
        return events.kan(kan).voices_of(kind, voices).last();
    }

    void Draw(std::int32_t index)
    {
        std::int32_t const x = KanX(track->Event(index)->Kan);
        if (track->Event(index)->Kind == EventKind::Chord)
            cvs.DrawChord(0, index, x);
        else
            cvs.DrawGrace(0, index, x);
    }

    std::vector<Glyph> Glyphs() const
    {
        std::vector<Glyph> out;
        for (auto const& call : canvas.Calls()) {
            if (call.op == CanvasOp::Text && call.text.size() == 1)
                out.push_back({ static_cast<std::uint8_t>(call.text[0]), call.points.at(0).x, call.points.at(0).y });
        }
        return out;
    }

    std::vector<Segment> Lines() const
    {
        std::vector<Segment> out;
        for (auto const& call : canvas.Calls()) {
            if (call.op == CanvasOp::Line)
                out.push_back({ call.points.at(0), call.points.at(1) });
        }
        return out;
    }

    std::vector<std::vector<Point>> Shapes(CanvasOp op) const
    {
        std::vector<std::vector<Point>> out;
        for (auto const& call : canvas.Calls()) {
            if (call.op == op)
                out.push_back(call.points);
        }
        return out;
    }

    // The ties drawn, as the page shows them.
    std::vector<TieDrawn> Ties() const
    {
        std::vector<TieDrawn> out;
        for (auto const& outline : Shapes(CanvasOp::Bezier))
            out.push_back(TieOf(outline));
        return out;
    }
};

} // namespace nv::test
