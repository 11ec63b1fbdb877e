// Stems, flags and beams of a chord voice: the beam-group neighbours of a note, the sloped line a
// group's beams follow, and the stem ends that the tremolo labels and tuplet brackets also use.

#include "document/track_queries.h"
#include "render/note_cvs.h"

#include <algorithm>

namespace nv {

namespace {

enum class Search : std::uint8_t { Backward, Forward };

// The nearest beam note before or after event `from` for a voice with the given stem direction.
// Graces beam only with graces next to them; chords look past graces, fermata signs, pedal marks
// and chords in which the voice rests or is absent. Any other event ends the group, and so does a
// note of the voice that cannot belong to it.
std::int32_t SearchBeamNote(TNoteTrack const& track, std::int32_t from, int voice, std::int32_t direction,
    Search search, TNoteCvs::ChordScale scale)
{
    bool const graces = scale == TNoteCvs::ChordScale::Grace;
    std::int32_t const delta = search == Search::Forward ? 1 : -1;
    TNoteWork work;
    for (std::int32_t i = from + delta; i >= 0 && i < track.EventCount(); i += delta) {
        TNoteEvent const& e = *track.Event(i);
        bool const candidate = graces ? IsGraceKind(e.Kind) : e.Kind == EventKind::Chord;
        if (!candidate) {
            if (!graces && (IsGraceKind(e.Kind) || e.Kind == EventKind::Fermata || IsPedalKind(e.Kind)))
                continue;
            return -1;
        }
        work.Decode(e.payload(), NoteEntries::Skip);
        TVoice const& slot = work.Voice(voice);
        if (!slot.Present || slot.Sounding == 0)
            continue;
        bool const state_fits
            = search == Search::Forward ? slot.BeamState != 0 : (slot.BeamState == 2 || slot.BeamState == 3);
        bool const fits = slot.Duration < 960 && slot.StemDirection == direction && state_fits;
        return fits ? i : -1;
    }
    return -1;
}

// What a line starts with before its first note: the spacer, clef, key and time signature.
bool IsLineOpening(EventKind kind)
{
    return kind == EventKind::Spacer || IsClefKind(kind) || kind == EventKind::KeySignature
        || IsTimeSignatureKind(kind);
}

// The stem's start moves by the shape of the head it leaves: triangles and the hand are taller
// than a round head, an x or an asterisk is entered at its corner. Graces draw only round and x
// heads (any other shape is drawn round), so only their x head moves the stem.
std::int32_t HeadStemAdjust(std::uint8_t kind, std::int32_t direction, std::int32_t s, bool grace)
{
    if (grace && kind != 1)
        return 0;
    bool const down = direction == 1;
    switch (kind) {
    case 1:
        return down ? s : -s;
    case 2:
        return down ? s / 2 : -(s / 2);
    case 3:
    case 5:
        return s;
    case 4:
    case 6:
        return -s;
    case 8:
        return down ? 2 * s : -2 * s;
    default:
        return 0;
    }
}

struct Extremes {
    std::int32_t high { -1 };
    std::int32_t low { 256 };
    std::uint8_t highKind { 0 };
    std::uint8_t lowKind { 0 };
};

Extremes ExtremesOf(TVoice const& voice)
{
    Extremes e;
    for (TNote const& note : voice.notes()) {
        if (note.StaffStep > e.high) {
            e.high = note.StaffStep;
            e.highKind = note.HeadKind;
        }
        if (note.StaffStep < e.low) {
            e.low = note.StaffStep;
            e.lowKind = note.HeadKind;
        }
    }
    return e;
}

} // namespace

std::int32_t TNoteCvs::PreviousBeamNote(std::int32_t event, int voice, std::int32_t direction) const
{
    auto const* track = LineDoc().Track(chord.track);
    if (!track || voice < 0 || voice >= VoiceCount)
        return -1;
    return SearchBeamNote(*track, event, voice, direction, Search::Backward, chord.scale);
}

std::int32_t TNoteCvs::NextBeamNote(std::int32_t event, int voice, std::int32_t direction) const
{
    auto const* track = LineDoc().Track(chord.track);
    if (!track || voice < 0 || voice >= VoiceCount)
        return -1;
    return SearchBeamNote(*track, event, voice, direction, Search::Forward, chord.scale);
}

std::optional<std::int32_t> TNoteCvs::StemEndY(std::int32_t event, int voice, StemHalf half) const
{
    auto const work = ChordAt(event);
    if (!work)
        return std::nullopt;
    TVoice const& slot = work->Voice(voice);
    if (!slot.Present || slot.NoteCount == 0)
        return std::nullopt;
    std::int32_t const length = PtToPx(half == StemHalf::Half ? slot.StemLength / 2 : slot.StemLength);
    Extremes const e = ExtremesOf(slot);
    std::int32_t const top = LineDoc().Track(chord.track)->StaffTop;
    if (slot.StemDirection == 1)
        return top + StepPx(38 - e.low) + length;
    if (slot.StemDirection == 2)
        return top + StepPx(38 - e.high) - length;
    return std::nullopt;
}

std::int32_t TNoteCvs::BeamedStemX(std::int32_t event, int voice) const
{
    auto const* track = LineDoc().Track(chord.track);
    if (event < 0)
        return LineBox.left;
    if (!track || event >= track->EventCount())
        return LineBox.right;
    std::int32_t x = KanX(track->Event(event)->Kan);
    auto const work = ChordAt(event);
    if (!work)
        return x;
    TVoice const& slot = work->Voice(voice);
    if (slot.StemDirection == 2 || (slot.StemDirection == 1 && work->HasAdjacentSteps(voice)))
        x += HeadWidth;
    return x + PtToPx(VoiceOffsetX(slot));
}

std::optional<TNoteCvs::SlopedLine> TNoteCvs::BeamLine(std::int32_t event, int voice, std::int32_t direction) const
{
    auto state_of = [&](std::int32_t e) {
        auto const work = ChordAt(e);
        return work ? work->Voice(voice).BeamState : std::uint8_t { 0 };
    };
    StemHalf const half = chord.scale == ChordScale::Grace ? StemHalf::Half : StemHalf::Full;
    // The group runs from its first note (state 2) to its last (state 1); a group that was not
    // closed, or whose start lies on an earlier line, ends where its neighbours end.
    std::int32_t first = event;
    while (state_of(first) != 2) {
        std::int32_t const p = PreviousBeamNote(first, voice, direction);
        if (p < 0)
            break;
        first = p;
    }
    std::int32_t last = event;
    while (state_of(last) != 1) {
        std::int32_t const n = NextBeamNote(last, voice, direction);
        if (n < 0 || state_of(n) == 2)
            break;
        last = n;
    }
    auto const g = StemEndY(first, voice, half);
    auto const h = StemEndY(last, voice, half);
    if (!g || !h)
        return std::nullopt;
    if (first == last)
        return SlopedLine { 0, 1, *h };
    auto const* track = LineDoc().Track(chord.track);
    auto stem_side_x = [&](std::int32_t e) {
        std::int32_t x = KanX(track->Event(e)->Kan);
        auto const work = ChordAt(e);
        if (work && (work->HasAdjacentSteps(voice) || work->Voice(voice).StemDirection == 2))
            x += HeadWidth;
        return x;
    };
    std::int32_t const l = stem_side_x(first);
    std::int32_t const m = stem_side_x(last);
    SlopedLine line { 0, 1, *h };
    if (m != l) {
        line.dy = *h - *g;
        line.dx = m - l;
        line.c = *g - static_cast<std::int32_t>(static_cast<std::int64_t>(l) * line.dy / line.dx);
    }
    // Every stem of the group keeps at least its own length: the line moves parallel until the
    // note whose stem end lies furthest beyond it is reached.
    std::int32_t push = 0;
    for (std::int32_t e = first;;) {
        if (auto const w = StemEndY(e, voice, half)) {
            std::int32_t const kx = KanX(track->Event(e)->Kan);
            if (direction == 1) {
                std::int32_t const b = line.At(kx);
                if (b < *w)
                    push = std::min(push, b - *w);
            } else {
                std::int32_t const b = line.At(kx + HeadWidth);
                if (*w < b)
                    push = std::max(push, b - *w);
            }
        }
        if (e == last)
            break;
        std::int32_t const n = NextBeamNote(e, voice, direction);
        if (n < 0 || n > last)
            break;
        e = n;
    }
    line.c -= push;
    return line;
}

bool TNoteCvs::DrawnBeamed(std::int32_t event, int voice) const
{
    auto const work = ChordAt(event);
    if (!work)
        return false;
    TVoice const& slot = work->Voice(voice);
    if (!slot.Present || slot.Sounding == 0)
        return false;
    std::uint8_t const state = slot.BeamState;
    if (state == 0)
        return false;
    // A note beams only with a partner of its own group: a first note needs a next one, a last
    // note a previous one. A lone last note followed by another group keeps its flag.
    bool const towards_next = (state == 2 || state == 3) && NextBeamNote(event, voice, slot.StemDirection) >= 0;
    bool const towards_previous = (state == 1 || state == 3)
        && (PreviousBeamNote(event, voice, slot.StemDirection) >= 0
            || PreviousBeamCountOnEarlierLine(event, voice, slot.StemDirection) > 0);
    return towards_next || towards_previous;
}

std::int32_t TNoteCvs::PreviousBeamCountOnEarlierLine(std::int32_t event, int voice, std::int32_t direction) const
{
    // Only a note that opens its line can continue a group from the line before; its neighbour
    // is then looked up in the score itself.
    auto const* track = LineDoc().Track(chord.track);
    if (!track || !Document || event < 0 || event >= track->EventCount())
        return 0;
    for (std::int32_t i = event - 1; i >= 0; --i) {
        EventKind const kind = track->Event(i)->Kind;
        if (!IsLineOpening(kind) && kind != EventKind::Fermata && !IsPedalKind(kind))
            return 0;
    }
    auto const* source = Document->Track(chord.track);
    if (!source)
        return 0;
    std::int32_t const at = IndexOfEventId(*source, track->Event(event)->EventId);
    if (at < 0)
        return 0;
    std::int32_t const p = SearchBeamNote(*source, at, voice, direction, Search::Backward, chord.scale);
    if (p < 0)
        return 0;
    TNoteWork work;
    work.Decode(source->Event(p)->payload(), NoteEntries::Skip);
    return BeamCount(work.Voice(voice).Duration);
}

void TNoteCvs::DrawStem(int v)
{
    TVoice const& voice = chord.work.Voice(v);
    std::int32_t const direction = voice.StemDirection;
    if ((direction != 1 && direction != 2) || voice.Duration >= 3840 || voice.NoteCount == 0)
        return;
    TNoteTrack const& track = *LineDoc().Track(chord.track);
    bool const grace = chord.scale == ChordScale::Grace;
    bool const second = chord.work.HasAdjacentSteps(v);
    std::int32_t const x0 = chord.x + PtToPx(VoiceOffsetX(voice));
    std::int32_t const length = PtToPx(grace ? voice.StemLength / 2 : voice.StemLength);
    Extremes const ex = ExtremesOf(voice);
    std::int32_t const yh = track.StaffTop + StepPx(38 - ex.high);
    std::int32_t const yl = track.StaffTop + StepPx(38 - ex.low);
    // A whole staff step for graces as well, although their heads are half size.
    std::int32_t const s = StepSize;
    std::int32_t const e_down = HeadStemAdjust(ex.highKind, 1, s, grace);
    std::int32_t const e_up = HeadStemAdjust(ex.lowKind, 2, s, grace);

    std::int32_t const previous = PreviousBeamNote(chord.index, v, direction);
    std::int32_t const next = NextBeamNote(chord.index, v, direction);
    std::int32_t stem_x = 0;
    std::int32_t stem_top = 0;
    std::int32_t stem_bottom = 0;
    if (!DrawnBeamed(chord.index, v)) {
        stem_x = second ? x0 + HeadWidth : (direction == 1 ? x0 : x0 + HeadWidth);
        if (direction == 1) {
            stem_top = yh + e_down;
            stem_bottom = yl + length;
        } else {
            stem_top = yh - length;
            stem_bottom = yl + e_up;
        }
        canvas->MoveTo(stem_x, stem_top);
        canvas->LineTo(stem_x, stem_bottom);
        std::int32_t const beams = BeamCount(voice.Duration);
        if (beams > 0) {
            TFontDesc const base = canvas->Font();
            TFontDesc font = base;
            std::int32_t shift = 0;
            std::int32_t const size = VoiceSize(voice);
            if (size != 100) {
                double const shrink = 1.0 - size / 100.0;
                shift = RoundEven(canvas->TextHeight(GlyphText(MusicGlyph::Natural)) * shrink / 2)
                    + RoundEven(StepSize * shrink);
                font.size = font.size * size / 100;
            }
            canvas->SetFont(font);
            if (direction == 1)
                Glyph(stem_x, stem_bottom + StepPx(grace ? -5 : -10) + shift,
                    GlyphCode(MusicGlyph::Flag8Down, beams - 1));
            else
                Glyph(stem_x, stem_top + StepPx(grace ? -4 : -8) + shift, GlyphCode(MusicGlyph::Flag8Up, beams - 1));
            canvas->SetFont(base);
        }
    } else {
        SlopedLine line { 0, 1, StemEndY(chord.index, v, grace ? StemHalf::Half : StemHalf::Full).value_or(yh) };
        if (auto const computed = BeamLine(chord.index, v, direction))
            line = *computed;
        stem_x = BeamedStemX(chord.index, v);
        if (direction == 1) {
            stem_top = yh + e_down;
            stem_bottom = line.At(stem_x) - PenWidth / 2;
        } else {
            stem_top = line.At(stem_x) + PenWidth / 2;
            stem_bottom = yl + e_up;
        }
        canvas->MoveTo(stem_x, stem_top);
        canvas->LineTo(stem_x, stem_bottom);
        DrawBeams(v, stem_x, previous, next, line);
    }

    if (grace && (voice.GraceStyle == 1 || voice.GraceStyle == 4)) {
        if (direction == 1)
            Glyph(stem_x - HeadWidth / 2, yh - PtToPx(voice.StemLength / 4), MusicGlyph::GraceSlash);
        else
            Glyph(stem_x + HeadWidth / 2, stem_top - PtToPx(voice.StemLength / 5), MusicGlyph::GraceSlash);
    }
}

void TNoteCvs::DrawBeams(int v, std::int32_t stem_x, std::int32_t previous, std::int32_t next, SlopedLine line)
{
    TVoice const& voice = chord.work.Voice(v);
    std::int32_t const direction = voice.StemDirection;
    std::uint8_t const state = voice.BeamState;
    auto count_at = [&](std::int32_t e) {
        auto const work = ChordAt(e);
        return work ? BeamCount(work->Voice(v).Duration) : 0;
    };
    bool const previous_on_earlier_line = previous < 0 && (state == 1 || state == 3);
    std::int32_t const current = BeamCount(voice.Duration);
    std::int32_t prev_count = 0;
    if (previous >= 0)
        prev_count = count_at(previous);
    else if (previous_on_earlier_line)
        prev_count = PreviousBeamCountOnEarlierLine(chord.index, v, direction);
    // The next note of a group's last note starts another group; it shares no beams with it.
    std::int32_t const next_count = next >= 0 && state != 1 ? count_at(next) : 0;
    prevBeams[v] = prev_count;
    currentBeams[v] = current;
    nextBeams[v] = next_count;

    std::int32_t const thickness = BeamThickness(v);
    std::int32_t const gap = std::max(1, Beams.space);
    std::int32_t const band = PtToPx(thickness);
    std::int32_t const spacing = PtToPx(thickness + gap);
    std::int32_t const short_length = PtToPx(Beams.shortWidth);
    // Further beams lie toward the heads: above the first one for stems down, below it for
    // stems up.
    std::int32_t const toward_heads = direction == 1 ? -spacing : spacing;

    Pen const pen = canvas->GetPen();
    Brush const brush = canvas->GetBrush();
    canvas->SetPen({ pen.color, 1, PenStyle::Solid, pen.mode });
    canvas->SetBrush({ pen.color, BrushStyle::Solid });
    auto beam = [&](std::int32_t x1, std::int32_t x2, std::int32_t offset) {
        std::int32_t const y1 = line.At(x1) + offset;
        std::int32_t const y2 = line.At(x2) + offset;
        if (direction == 1) {
            Point const quad[] = { { x1, y1 - band }, { x2, y2 - band }, { x2, y2 }, { x1, y1 } };
            canvas->Polygon(quad);
        } else {
            Point const quad[] = { { x1, y1 }, { x2, y2 }, { x2, y2 + band }, { x1, y1 + band } };
            canvas->Polygon(quad);
        }
    };

    if ((state == 2 || state == 3) && next >= 0) {
        std::int32_t const next_x = BeamedStemX(next, v);
        std::int32_t const shared = current - std::max(current - next_count, 0);
        std::int32_t offset = 0;
        for (std::int32_t b = 0; b < shared; ++b, offset += toward_heads)
            beam(stem_x, next_x, offset);
        if (next_count >= prev_count) {
            for (std::int32_t b = 0; b < current - next_count; ++b, offset += toward_heads)
                beam(stem_x, stem_x + short_length, offset);
        }
    }
    if ((state == 1 || state == 3) && (previous >= 0 || prev_count > 0)) {
        std::int32_t const previous_x = previous >= 0 ? BeamedStemX(previous, v) : LineLeft;
        std::int32_t const shared = current - std::max(current - prev_count, 0);
        std::int32_t offset = 0;
        for (std::int32_t b = 0; b < shared; ++b, offset += toward_heads)
            beam(previous_x, stem_x, offset);
        if (next_count < prev_count) {
            for (std::int32_t b = 0; b < current - prev_count; ++b, offset += toward_heads)
                beam(stem_x - short_length, stem_x, offset);
        }
    }
    canvas->SetPen(pen);
    canvas->SetBrush(brush);
}

} // namespace nv
