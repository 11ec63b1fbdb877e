// Tuplet brackets: drawn at the first chord of a tuplet group, over or under the notes up to the
// group's last chord, with the group's number in a break of the bracket.

#include "document/track_queries.h"
#include "render/note_cvs.h"

#include <algorithm>
#include <string>
#include <vector>

namespace nv {

namespace {

// What the bracket needs of one chord of the group.
struct TupletMember {
    std::int32_t kanX { 0 };
    std::int32_t highY { 0 };
    std::int32_t lowY { 0 };
    // Empty when StemEndY has no stem end to give; each use then falls back to the head height on
    // the same side.
    std::optional<std::int32_t> stemEnd;
    bool second { false };
    bool kanHasSeconds { false };
    bool beamed { false };
};

} // namespace

// Collects the group's chords, lays a line from the first to the last, shifts it until it clears
// them, and hands the x ends to DrawTupletOutline. It works on the chord held in the member chord,
// and draws nothing unless that chord opens a group in voice v.
void TNoteCvs::DrawTupletBracket(int v)
{
    TVoice const& voice = chord.work.Voice(v);
    if (voice.TupletPosition != 1 || voice.NoteCount == 0)
        return;
    TNoteTrack const& track = *LineDoc().Track(chord.track);
    std::int32_t const end = NextTupletEnd(track, chord.index, v);
    if (end < 0)
        return;
    bool const grace = chord.scale == ChordScale::Grace;
    StemHalf const half = grace ? StemHalf::Half : StemHalf::Full;
    // 1 is a stem pointing down and 2 one pointing up, so stem_side below is true when the bracket
    // lies where the stems end.
    std::int32_t const direction = voice.StemDirection;
    bool const above = voice.TupletSide == 1;
    // A voice without a stem has only a head side.
    bool const stem_side = (direction == 1 && !above) || (direction == 2 && above);

    std::vector<TupletMember> members;
    for (std::int32_t i = chord.index; i <= end; ++i) {
        TNoteEvent const& e = *track.Event(i);
        // Barlines, clefs and other events may stand inside the group; a grace group also passes
        // over full chords, and a chord group over graces.
        if (grace ? !IsGraceKind(e.Kind) : e.Kind != EventKind::Chord)
            continue;
        TNoteWork const& work = *ChordAt(i);
        TVoice const& slot = work.Voice(v);
        if (!slot.Present || slot.NoteCount == 0)
            continue;
        std::int32_t high = -1;
        std::int32_t low = 256;
        for (TNote const& n : slot.notes()) {
            high = std::max<std::int32_t>(high, n.StaffStep);
            low = std::min<std::int32_t>(low, n.StaffStep);
        }
        TupletMember m;
        m.kanX = KanX(e.Kan);
        // Step 38 is the top staff line and y grows downwards, so step 30 lands eight steps below
        // StaffTop.
        m.highY = track.StaffTop + StepPx(38 - high);
        m.lowY = track.StaffTop + StepPx(38 - low);
        m.stemEnd = StemEndY(i, v, half);
        m.second = work.HasAdjacentSteps(v);
        m.kanHasSeconds = e.Kan >= 0 && e.Kan < static_cast<std::int32_t>(LineDoc().Kans.size())
            && LineDoc().Kans[static_cast<std::size_t>(e.Kan)].HasSeconds != 0;
        m.beamed = DrawnBeamed(i, v);
        members.push_back(m);
    }
    if (members.empty())
        return;
    TupletMember const& first = members.front();
    TupletMember const& last = members.back();

    auto head_reference = [&](TupletMember const& m) { return above ? m.highY : m.lowY; };
    auto reference
        = [&](TupletMember const& m) { return stem_side ? m.stemEnd.value_or(head_reference(m)) : head_reference(m); };
    SlopedLine line;
    // Both ends at one x would divide by zero in the slope branch.
    if (last.kanX == first.kanX) {
        // One kan holds the whole group: a level bracket at the outer of the two heights.
        line.c = above ? std::min(reference(first), reference(last)) : std::max(reference(first), reference(last));
    } else {
        line.dy = reference(last) - reference(first);
        line.dx = last.kanX - first.kanX;
        // c is the line's height at x 0: ends at (100, 50) and (200, 70) give dy 20, dx 100 and c
        // = 50 - 100 * 20 / 100 = 30. The product is taken in 64 bits so that it cannot overflow
        // before the division.
        line.c
            = reference(first) - static_cast<std::int32_t>(static_cast<std::int64_t>(first.kanX) * line.dy / line.dx);
    }

    // Clear every chord of the group: the line moves parallel past the one reaching furthest.
    std::int32_t push = 0;
    for (TupletMember const& m : members) {
        if (above) {
            std::int32_t const y = direction == 2 ? m.stemEnd.value_or(m.highY) : m.highY;
            std::int32_t const b = line.At(m.kanX + HeadWidth);
            if (y < b)
                push = std::max(push, b - y);
        } else if (direction == 1) {
            std::int32_t const y = m.stemEnd.value_or(m.lowY);
            std::int32_t const b = line.At(m.kanX);
            if (y > b)
                push = std::max(push, y - b);
        } else {
            // One step is added, so even a level line through the lowest heads moves down by at
            // least a step.
            std::int32_t const y = m.lowY + StepSize;
            std::int32_t const b = line.At(m.kanX + HeadWidth);
            if (y > b)
                push = std::max(push, y - b);
        }
    }
    line.c += above ? -push : push;
    if (!stem_side)
        line.c += above ? -StepPx(2) : StepPx(2);

    std::int32_t const tk = BeamThickness(v);
    std::int32_t x1 = 0;
    std::int32_t x2 = 0;
    if (above && direction == 2) {
        x1 = first.kanX + HeadWidth;
        x2 = last.kanX + HeadWidth;
    } else if (above) {
        line.c -= PtToPx(3 * tk);
        x1 = first.kanX + (first.kanHasSeconds ? HeadWidth : HeadWidth / 2);
        // With HeadWidth 12 the right end lies 6 past the kan without seconds, 12 when this chord
        // has the second and 18 when only the kan does.
        x2 = last.kanX + (last.kanHasSeconds ? (last.second ? HeadWidth : HeadWidth + HeadWidth / 2) : HeadWidth / 2);
    } else if (direction == 1) {
        // The outline's hooks rise 3 * tk points above the line they are given, so this shift
        // brings their tips back to the height found above.
        line.c += PtToPx(3 * tk);
        x1 = first.kanX + (first.kanHasSeconds ? HeadWidth : 0);
        x2 = last.kanX + (last.kanHasSeconds ? HeadWidth : 0);
    } else {
        line.c += PtToPx(4 * tk);
        x1 = first.kanX + (first.second ? HeadWidth : HeadWidth / 2);
        x2 = last.kanX + HeadWidth - (!last.beamed && !last.second ? HeadWidth / 2 : 0);
    }
    // On the stem side a group whose members are all beamed shows the number alone; one unbeamed
    // member is enough to bring the bracket back.
    bool const hooks
        = !stem_side || std::any_of(members.begin(), members.end(), [](TupletMember const& m) { return !m.beamed; });
    DrawTupletOutline(x1, x2, line, above ? TieSide::Above : TieSide::Below, hooks, voice.TupletKind, v);
}

// Changes the canvas font, pen and brush and puts all three back at the end, so an early return
// added here has to restore them too.
void TNoteCvs::DrawTupletOutline(
    std::int32_t x1, std::int32_t x2, SlopedLine line, TieSide side, bool hooks, std::int32_t number, int voice)
{
    TFontDesc const music = canvas->Font();
    Pen const pen = canvas->GetPen();
    Brush const brush = canvas->GetBrush();
    TFontDesc font = Scaled(SymbolFont);
    font.size = font.size * VoiceSize(chord.work.Voice(voice)) / 100;
    font.color = pen.color;
    canvas->SetFont(font);
    std::string const text = std::to_string(number);
    std::int32_t const w = canvas->TextWidth(text);
    std::int32_t const h = canvas->TextHeight(text);
    std::int32_t const tk = BeamThickness(voice);
    std::int32_t const d = PtToPx(3 * tk);
    std::int32_t const e = PtToPx(tk);
    // With x1 100, x2 200 and w 10, m is 40: the arms cover 100 to 140 and 160 to 200, and the
    // number starts at 145, centred in a gap twice its width.
    std::int32_t const m = (x2 - x1 - 2 * w) / 2;
    std::int32_t const nx = x1 + m + w / 2;
    bool const up = side == TieSide::Above;

    if (hooks) {
        canvas->SetBrush({ pen.color, BrushStyle::Solid });
        canvas->SetPen({ pen.color, 1, PenStyle::Solid, pen.mode });
        auto piece = [&](std::int32_t a, std::int32_t b) {
            std::int32_t const ya = line.At(a);
            std::int32_t const yb = line.At(b);
            if (up) {
                // Above, the bar lies d over the line and the hooks come down from it; below, the
                // bar starts on the line and the hooks go up by d.
                Point const quad[] = { { a, ya - d - e }, { b, yb - d - e }, { b, yb - d }, { a, ya - d } };
                canvas->Polygon(quad);
            } else {
                Point const quad[] = { { a, ya }, { b, yb }, { b, yb + e }, { a, ya + e } };
                canvas->Polygon(quad);
            }
        };
        piece(x1, x1 + m);
        piece(x2 - m, x2);
        canvas->SetPen(pen);
        for (std::int32_t hx : { x1, x2 }) {
            std::int32_t const y = line.At(hx);
            if (up) {
                canvas->MoveTo(hx, y - d - e);
                canvas->LineTo(hx, y - e);
            } else {
                canvas->MoveTo(hx, y);
                canvas->LineTo(hx, y - d);
            }
        }
    }
    // The number's cell must not paint over the staff.
    canvas->SetBrush({ brush.color, BrushStyle::Clear });
    canvas->TextOut(nx, up ? line.At(nx) - h : line.At(nx) - d, text);
    canvas->SetBrush(brush);
    canvas->SetPen(pen);
    canvas->SetFont(music);
}

} // namespace nv
