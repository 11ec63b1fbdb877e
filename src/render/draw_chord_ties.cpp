// Ties of a chord's heads: to the next head on the same step, to a repeat end, to the end of the
// line when the tied note lies on a later line, and the ties that arrive from an earlier line or
// from before a repeat.

#include "document/track_queries.h"
#include "render/note_cvs.h"

#include <algorithm>
#include <climits>

namespace nv {

namespace {

// Tie 1 is above, 2 below; 3 (and any value this version does not know) follows the stem:
// above for stems down, below otherwise.
TNoteCvs::TieSide SideOf(std::uint8_t tie, std::uint8_t stem_direction)
{
    if (tie == 1)
        return TNoteCvs::TieSide::Above;
    if (tie == 2)
        return TNoteCvs::TieSide::Below;
    return stem_direction == 1 ? TNoteCvs::TieSide::Above : TNoteCvs::TieSide::Below;
}

bool HasNoteOnStep(TVoice const& voice, std::uint8_t step)
{
    if (!voice.Present || voice.Sounding == 0)
        return false;
    return std::any_of(
        voice.notes().begin(), voice.notes().end(), [step](TNote const& n) { return n.StaffStep == step; });
}

} // namespace

TNoteCvs::StepTable const& TNoteCvs::FirstOnStep(std::int32_t track_index, std::int32_t first)
{
    if (m_firstOnStep.size() < static_cast<std::size_t>(LineDoc().TrackCount()))
        m_firstOnStep.resize(static_cast<std::size_t>(LineDoc().TrackCount()));
    auto& cached = m_firstOnStep[static_cast<std::size_t>(track_index)];
    if (cached.serial == LineSerial)
        return cached.table;
    cached.serial = LineSerial;
    for (auto& steps : cached.table)
        steps.fill(INT32_MAX);
    TNoteTrack const& track = *LineDoc().Track(track_index);
    for (std::int32_t i = std::max(first, 0); i < track.EventCount(); ++i) {
        TNoteEvent const& e = *track.Event(i);
        if (!IsChordKind(e.Kind))
            continue;
        TNoteWork const& work = *LineChord(track_index, i);
        for (int v = 0; v < VoiceCount; ++v) {
            TVoice const& voice = work.Voice(v);
            if (!voice.Present || voice.Sounding == 0)
                continue;
            auto& steps = cached.table[static_cast<std::size_t>(v)];
            for (TNote const& n : voice.notes())
                steps[n.StaffStep] = std::min(steps[n.StaffStep], i);
        }
    }
    return cached.table;
}

void TNoteCvs::DrawTieCurve(Point from, Point to, TieSide side)
{
    std::int32_t const w = to.x - from.x;
    std::int32_t const e = w / 5;
    std::int32_t const g = w / 10;
    std::int32_t const t = PenWidth;
    std::int32_t const sign = side == TieSide::Above ? -1 : 1;
    Point const outline[] = {
        from,
        { from.x + e, from.y + sign * g },
        { to.x - e, to.y + sign * g },
        to,
        { to.x - e, to.y + sign * (g + t) },
        { from.x + e, from.y + sign * (g + t) },
        from,
    };
    Pen pen = canvas->GetPen();
    pen.width = t;
    canvas->SetPen(pen);
    canvas->PolyBezier(outline);
}

void TNoteCvs::DrawTie(int v, TNote const& note, Point head)
{
    if (note.Tie == 0)
        return;
    TNoteTrack const& track = *LineDoc().Track(chord.track);
    TieSide const side = SideOf(note.Tie, chord.work.Voice(v).StemDirection);
    std::int32_t const yt = head.y + StepPx(side == TieSide::Above ? 7 : 10);

    // The tie ends at the next head on the same step, or at a repeat end that comes first.
    std::int32_t end = -1;
    for (std::int32_t i = chord.index + 1; i < track.EventCount() && end < 0; ++i) {
        TNoteEvent const& e = *track.Event(i);
        if (IsRepeatEndKind(e.Kind)) {
            end = i;
        } else if (IsChordKind(e.Kind)) {
            TNoteWork const& work = *ChordAt(i);
            for (int w = 0; w < VoiceCount && end < 0; ++w) {
                if (HasNoteOnStep(work.Voice(w), note.StaffStep))
                    end = i;
            }
        }
    }
    if (end >= 0) {
        std::int32_t const x2 = KanX(track.Event(end)->Kan);
        DrawTieCurve({ head.x, yt }, { x2, yt }, side);
        return;
    }
    // The tied note lies on a later line: the tie runs out at the line's end, opening outward.
    if (LineDoc().Kans.size() > 1) {
        std::int32_t const x2 = KanX(static_cast<std::int32_t>(LineDoc().Kans.size()) - 1);
        std::int32_t const y2 = side == TieSide::Above ? yt - StepSize : yt + StepSize;
        DrawTieCurve({ head.x, yt }, { x2, y2 }, side);
    }
}

void TNoteCvs::DrawArrivingTies(int v, TNote const& note, Point head)
{
    TNoteTrack const& track = *LineDoc().Track(chord.track);

    // A tie that arrives after a repeat: from just after the barline before the note.
    if (note.TieIn == 1 || note.TieIn == 2) {
        TieSide const side = note.TieIn == 1 ? TieSide::Above : TieSide::Below;
        std::int32_t const yt = head.y + StepPx(side == TieSide::Above ? 7 : 10);
        std::int32_t const x2 = chord.x;
        std::int32_t const barline = PreviousBarline(track, chord.index);
        std::int32_t x1 = barline >= 0 ? KanX(track.Event(barline)->Kan) + PtToPx(20) : x2 - PtToPx(20);
        // A note standing closer than 20 points behind its barline would get a tie that runs
        // backwards (or has no length); it gets a short one that ends at its head instead.
        if (x1 >= x2)
            x1 = x2 - PtToPx(10);
        DrawTieCurve({ x1, yt }, { x2, yt }, side);
    }

    // A tie from the last note of an earlier line: only the line's first note of this voice on
    // the step receives it.
    if (!Document)
        return;
    std::int32_t first = 0;
    while (first < track.EventCount() && !IsChordKind(track.Event(first)->Kind))
        ++first;
    if (first >= track.EventCount() || first > chord.index)
        return;
    // Only a note that no earlier chord of the line has on its step, in its voice.
    if (FirstOnStep(chord.track, first)[static_cast<std::size_t>(v)][note.StaffStep] < chord.index)
        return;
    auto const* source = Document->Track(chord.track);
    if (!source)
        return;
    std::int32_t const at = Index().Position(*source, chord.track, track.Event(first)->EventId);
    if (at < 0)
        return;
    TNoteWork work;
    for (std::int32_t i = at - 1; i >= 0; --i) {
        TNoteEvent const& e = *source->Event(i);
        // A tie before a repeat end ends at that barline; it does not reach this line.
        if (IsRepeatEndKind(e.Kind))
            return;
        if (!IsChordKind(e.Kind))
            continue;
        work.Decode(e.payload());
        TVoice const& slot = work.Voice(v);
        if (!HasNoteOnStep(slot, note.StaffStep))
            continue;
        auto const tied = std::find_if(
            slot.notes().begin(), slot.notes().end(), [&](TNote const& n) { return n.StaffStep == note.StaffStep; });
        if (tied->Tie == 0)
            return;
        TieSide const side = SideOf(tied->Tie, slot.StemDirection);
        std::int32_t const yt = head.y + StepPx(side == TieSide::Above ? 7 : 10);
        std::int32_t const x1 = KanX(track.Event(first)->Kan) - HeadWidth;
        std::int32_t const y1 = side == TieSide::Above ? yt - StepSize / 2 : yt + StepSize;
        DrawTieCurve({ x1, y1 }, { head.x, yt }, side);
        return;
    }
}

} // namespace nv
