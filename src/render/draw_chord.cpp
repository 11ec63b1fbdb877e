// Chords and graces: the voices of a chord event with their accidentals, heads, dots, ledger
// lines and rests, the tremolo marks, and the placement queries that stems and marks share. Stems
// and beams, ties and tuplet brackets have files of their own.

#include "document/event_payloads.h"
#include "render/note_cvs.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace nv {

namespace {

// The staff step of a rest written without a head.
constexpr std::int32_t DefaultRestStep = 35;

// A voice of another size than 100 percent draws its accidentals, heads and rests in the music
// font scaled to that size. A smaller glyph would hang from the top of its cell, so it moves down
// by half of what its height lost plus the same part of a staff step, which keeps it centred on
// its line or space.
TFontDesc voice_size_font(TFontDesc font, std::int32_t percent)
{
    font.size = font.size * percent / 100;
    return font;
}

std::int32_t voice_size_drop(std::int32_t glyph_height, std::int32_t step_size, std::int32_t percent)
{
    double const shrink = 1.0 - percent / 100.0;
    return RoundEven(glyph_height * shrink / 2) + RoundEven(step_size * shrink);
}

// Highest and lowest step of a voice's heads; the stored order is highest first, but damaged
// or hand-written payloads may not keep it, and every placement below needs the true extremes.
struct StepRange {
    std::int32_t high { 0 };
    std::int32_t low { 0 };
    int highIndex { 0 };
    int lowIndex { 0 };
};

StepRange RangeOf(TVoice const& voice)
{
    StepRange r { -1, 256, 0, 0 };
    for (int n = 0; n < voice.NoteCount; ++n) {
        std::int32_t const s = voice.Notes[static_cast<std::size_t>(n)].StaffStep;
        if (s > r.high) {
            r.high = s;
            r.highIndex = n;
        }
        if (s < r.low) {
            r.low = s;
            r.lowIndex = n;
        }
    }
    return r;
}

// How far the marks of voice v move right past the earlier voices that collide with their next
// voice: unisons of different note values stand side by side.
std::int32_t CollisionShift(TNoteWork const& work, int v, std::int32_t head_width)
{
    std::int32_t shift = 0;
    for (int i = 0; i < v; ++i) {
        TVoice const& earlier = work.Voice(i);
        if (!earlier.Present || !work.SharesStepWithPrevious(i + 1))
            continue;
        shift += head_width;
        if (earlier.Dots == 1)
            shift += head_width;
        else if (earlier.Dots >= 2)
            shift += 2 * head_width;
        if (work.HasAdjacentSteps(i))
            shift += head_width;
    }
    return shift;
}

// Restores the canvas state and the renderer values that a grace changes, also when a drawer
// raises.
class ChordStateGuard {
public:
    ChordStateGuard(Canvas& canvas, TNoteCvs& cvs)
        : m_canvas(canvas)
        , m_cvs(cvs)
        , m_pen(canvas.GetPen())
        , m_brush(canvas.GetBrush())
        , m_font(canvas.Font())
        , m_head_width(cvs.HeadWidth)
        , m_overhang(cvs.LedgerOverhang)
        , m_beams(cvs.Beams)
    {
    }
    ChordStateGuard(ChordStateGuard const&) = delete;
    ChordStateGuard& operator=(ChordStateGuard const&) = delete;
    ~ChordStateGuard()
    {
        m_canvas.SetPen(m_pen);
        m_canvas.SetBrush(m_brush);
        m_canvas.SetFont(m_font);
        m_cvs.HeadWidth = m_head_width;
        m_cvs.LedgerOverhang = m_overhang;
        m_cvs.Beams = m_beams;
    }

private:
    Canvas& m_canvas;
    TNoteCvs& m_cvs;
    Pen m_pen;
    Brush m_brush;
    TFontDesc m_font;
    std::int32_t m_head_width;
    std::int32_t m_overhang;
    BeamSizes m_beams;
};

} // namespace

std::int32_t TNoteCvs::VoiceSize(TVoice const& voice)
{
    // Voices written by this version start with the byte at 0; only files converted from before
    // sizes existed carry 100. Both mean a voice of normal size.
    return voice.SizePercent == 0 ? 100 : voice.SizePercent;
}

std::int32_t TNoteCvs::VoiceOffsetX(TVoice const& voice)
{
    return VoiceKeptView { voice.kept }.OffsetX();
}

bool TNoteCvs::VoiceHidden(TVoice const& voice)
{
    return VoiceKeptView { voice.kept }.Hidden();
}

std::int32_t TNoteCvs::BeamCount(std::int32_t duration)
{
    switch (duration) {
    case 480:
        return 1;
    case 240:
        return 2;
    case 120:
        return 3;
    case 60:
        return 4;
    case 30:
        return 5;
    default:
        return 0;
    }
}

TNoteWork const* TNoteCvs::ChordAt(std::int32_t event) const
{
    return LineChord(chord.track, event);
}

TNoteWork const* TNoteCvs::LineChord(std::int32_t track_index, std::int32_t event) const
{
    if (TNoteWork const* decoded = Line->Chord(track_index, event))
        return decoded;
    auto const* track = LineDoc().Track(track_index);
    if (!track || event < 0 || event >= track->EventCount())
        return nullptr;
    TNoteEvent const& e = *track->Event(event);
    if (!IsChordKind(e.Kind))
        return nullptr;
    auto [at, added] = m_decodedHere.try_emplace({ track_index, event });
    if (added) {
        try {
            at->second.Decode(e.payload());
        } catch (...) {
            m_decodedHere.erase(at);
            throw;
        }
    }
    return &at->second;
}

TFontDesc TNoteCvs::ChordMusicFont() const
{
    TFontDesc font = Scaled(MusicFont);
    if (chord.scale == ChordScale::Grace)
        font.size /= 2;
    return font;
}

std::int32_t TNoteCvs::BeamThickness(int voice) const
{
    return std::max(1, Beams.height * VoiceSize(chord.work.Voice(voice)) / 100);
}

void TNoteCvs::DrawChord(std::int32_t track, std::int32_t index, std::int32_t x)
{
    DrawChordEvent(track, index, x, ChordScale::Full);
}

void TNoteCvs::DrawGrace(std::int32_t track, std::int32_t index, std::int32_t x)
{
    DrawChordEvent(track, index, x, ChordScale::Grace);
}

void TNoteCvs::DrawChordEvent(std::int32_t track_index, std::int32_t index, std::int32_t x, ChordScale scale)
{
    auto const* track = LineDoc().Track(track_index);
    if (!canvas || !track || index < 0 || index >= track->EventCount())
        return;
    TNoteEvent const& event = *track->Event(index);
    if (!IsChordKind(event.Kind))
        return;
    ChordStateGuard guard(*canvas, *this);
    chord.track = track_index;
    chord.index = index;
    chord.kan = event.Kan;
    chord.x = x;
    chord.scale = scale;
    chord.work = *LineChord(track_index, index);
    // Heads are kept highest first; a payload written in another order (as scores built outside
    // the editor may be) is put in that order so that columns and accidentals come out the same.
    for (int v = 0; v < VoiceCount; ++v) {
        auto notes = chord.work.Voice(v).notes();
        std::stable_sort(
            notes.begin(), notes.end(), [](TNote const& a, TNote const& b) { return a.StaffStep > b.StaffStep; });
    }
    chord.kanHasSeconds = event.Kan >= 0 && event.Kan < static_cast<std::int32_t>(LineDoc().Kans.size())
        && LineDoc().Kans[static_cast<std::size_t>(event.Kan)].HasSeconds != 0;
    // Graces are drawn at half size with half the head width and half the beams; their ledger
    // lines keep the overhang of a full-size head, so that they stay as readable as the others.
    if (scale == ChordScale::Grace) {
        HeadWidth /= 2;
        Beams.height /= 2;
        Beams.space /= 2;
        Beams.shortWidth /= 2;
    }
    // One table of accidental columns serves all voices, so that the accidentals of a lower voice
    // move left of those of a higher one.
    std::array<std::int32_t, 5> columns;
    columns.fill(100);
    for (int v = 0; v < VoiceCount; ++v) {
        TVoice const& voice = chord.work.Voice(v);
        if (voice.Present && !VoiceHidden(voice))
            DrawVoice(v, columns);
    }
}

void TNoteCvs::DrawVoice(int v, std::array<std::int32_t, 5>& columns)
{
    TVoice const& voice = chord.work.Voice(v);
    Color const colour = LineDoc().VoiceColors[static_cast<std::size_t>(v)];
    canvas->SetPen({ colour, PenWidth, PenStyle::Solid });
    TFontDesc font = ChordMusicFont();
    font.color = colour;
    canvas->SetFont(font);
    if (voice.Sounding != 0) {
        DrawAccidentals(v, columns);
        std::int32_t const last_column = DrawHeads(v);
        if (voice.TremoloStrokes > 0 && voice.NoteCount > 0)
            DrawTremolo(v, last_column);
        DrawStem(v);
    } else {
        DrawRest(v);
    }
    DrawTupletBracket(v);
    canvas->SetFont(font);
}

void TNoteCvs::DrawAccidentals(int v, std::array<std::int32_t, 5>& columns)
{
    TVoice const& voice = chord.work.Voice(v);
    TNoteTrack const& track = *LineDoc().Track(chord.track);
    bool const grace = chord.scale == ChordScale::Grace;
    std::int32_t const s = VoiceSize(voice);
    TFontDesc const base = canvas->Font();
    std::int32_t shift = 0;
    if (s != 100) {
        shift = voice_size_drop(canvas->TextHeight(GlyphText(MusicGlyph::Sharp)), StepSize, s);
        canvas->SetFont(voice_size_font(base, s));
    }
    std::int32_t const column_width
        = canvas->TextWidth(GlyphText(grace ? MusicGlyph::Natural : MusicGlyph::Sharp)) + PtToPx(1);
    for (TNote const& note : voice.notes()) {
        if (note.Accidental == 0)
            continue;
        std::int32_t const step = note.StaffStep;
        // A half-size glyph has its baseline half as far below its cell top; graces place their
        // accidentals like their heads so that both stay on the step.
        std::int32_t const y = track.StaffTop + (grace ? StepPx(33 - step) + StepSize / 2 : StepPx(29 - step)) + shift;
        std::int32_t xa = chord.x;
        for (std::size_t c = 0; c < columns.size(); ++c) {
            xa -= column_width;
            if (columns[c] - step > 4) {
                columns[c] = step;
                if (note.Accidental == 3) {
                    // A double flat is as wide as two columns.
                    if (c + 1 < columns.size())
                        columns[c + 1] = step;
                    xa -= column_width;
                }
                break;
            }
        }
        if (note.Accidental >= 1 && note.Accidental <= 5)
            Glyph(xa, y, GlyphCode(MusicGlyph::Natural, note.Accidental - 1));
    }
    canvas->SetFont(base);
}

std::int32_t TNoteCvs::DrawHeads(int v)
{
    TVoice const& voice = chord.work.Voice(v);
    TNoteTrack const& track = *LineDoc().Track(chord.track);
    bool const grace = chord.scale == ChordScale::Grace;
    bool const second = chord.work.HasAdjacentSteps(v);
    std::int32_t const x0 = chord.x + PtToPx(VoiceOffsetX(voice));
    std::int32_t const s = VoiceSize(voice);
    double const r = s / 100.0;
    // Smaller heads keep their stem side: with the stem on the right they move right; with the
    // stem on the left only when the stem stands between two columns.
    bool const align_right = voice.StemDirection != 1 || second;
    TFontDesc const base = canvas->Font();
    std::int32_t const filled_height = canvas->TextHeight(GlyphText(MusicGlyph::NoteheadBlack));
    std::int32_t const natural_height = canvas->TextHeight(GlyphText(MusicGlyph::Natural));
    std::int32_t const dot_advance_extra = PtToPx(2);

    int const count = voice.NoteCount;
    bool right_side = false;
    std::int32_t previous = -1;
    std::int32_t last_column = x0;
    for (int k = 0; k < count; ++k) {
        // From the stem's far end: stems down start at the highest head, others at the lowest.
        int const n = voice.StemDirection == 1 ? k : count - 1 - k;
        TNote const& note = voice.Notes[static_cast<std::size_t>(n)];
        std::int32_t const step = note.StaffStep;
        std::int32_t column = x0;
        if (previous >= 0 && std::abs(step - previous) == 1) {
            column = right_side ? x0 : x0 + HeadWidth;
            right_side = !right_side;
        } else if (chord.kanHasSeconds && voice.StemDirection == 1 && second) {
            column = x0 + HeadWidth;
            right_side = true;
        } else {
            right_side = false;
        }
        bool const left_column = column == x0;
        last_column = column;

        TFontDesc font = base;
        std::int32_t dx = 0;
        std::int32_t dy = 0;
        double head_scale = 1.0;
        bool const scaled_head = note.byte9 != 0 && note.byte9 != 100;
        if (scaled_head) {
            head_scale = note.byte9 / 100.0;
            font.size = RoundEven(font.size * head_scale);
            dy += RoundEven(filled_height * (1 - head_scale) / 2) + RoundEven(StepSize * (1 - head_scale));
            if (left_column && align_right)
                dx += RoundEven(HeadWidth * (1 - head_scale));
        }
        std::int32_t voice_dx = 0;
        if (s != 100) {
            dy += voice_size_drop(natural_height, StepSize, s);
            font = voice_size_font(font, s);
            if (left_column && align_right)
                voice_dx = HeadWidth - RoundEven(HeadWidth * r);
            dx += voice_dx;
        }
        canvas->SetFont(font);
        std::int32_t const cell_top = track.StaffTop + (grace ? StepPx(33 - step) + StepSize / 2 : StepPx(29 - step));
        std::int32_t const hx = column + dx;
        std::int32_t const hy = cell_top + dy;

        std::uint8_t const kind = note.HeadKind;
        std::uint8_t glyph = GlyphCode(voice.Duration >= 3840
                ? MusicGlyph::NoteheadWhole
                : (voice.Duration >= 1920 ? MusicGlyph::NoteheadHalf : MusicGlyph::NoteheadBlack));
        if (grace) {
            if (kind == 1)
                glyph = GlyphCode(MusicGlyph::NoteheadX);
        } else if (kind >= 1 && kind <= 9) {
            glyph = GlyphCode(MusicGlyph::NoteheadXSmall, kind - 1);
        }
        if (!grace && kind >= 50) {
            std::string digits;
            for (char c : std::to_string(kind - 50))
                digits.push_back(static_cast<char>(GlyphCode(MusicGlyph::Fret0, c - '0')));
            canvas->TextOut(hx + (HeadWidth - canvas->TextWidth(digits)) / 2, hy, digits);
        } else {
            Glyph(hx, hy, glyph);
        }

        if (voice.Dots > 0) {
            std::int32_t dot_x = column + HeadWidth + PtToPx(4);
            if (scaled_head)
                dot_x = RoundEven((HeadWidth + PtToPx(4)) * head_scale) + column + dx;
            else if (s != 100)
                dot_x = column + voice_dx + RoundEven(HeadWidth * r) + PtToPx(4);
            std::int32_t const advance = canvas->TextWidth(GlyphText(MusicGlyph::AugmentationDot)) + dot_advance_extra;
            for (int d = 0; d < voice.Dots; ++d, dot_x += advance)
                Glyph(dot_x, hy, MusicGlyph::AugmentationDot);
        }

        // Ledger lines on every even step between the staff and the head.
        double const lr = s != 100 ? r : 1.0;
        std::int32_t const overhang = std::max(1, RoundEven(LedgerOverhang * lr));
        std::int32_t const ledger_left = column - overhang;
        std::int32_t ledger_right = column + RoundEven(HeadWidth * lr) + overhang;
        if (voice.Duration >= 3840)
            ledger_right += RoundEven(PtToPx(4) * lr);
        for (std::int32_t ls = 40; ls <= step; ls += 2) {
            std::int32_t const y = track.StaffTop + StepPx(38 - ls);
            canvas->MoveTo(ledger_left, y);
            canvas->LineTo(ledger_right, y);
        }
        for (std::int32_t ls = 28; ls >= step; ls -= 2) {
            std::int32_t const y = track.StaffBottom + StepPx(30 - ls);
            canvas->MoveTo(ledger_left, y);
            canvas->LineTo(ledger_right, y);
        }

        // Ties sit on the full-size cell of the step also for graces, whose half-size cell top
        // lies lower.
        Point const tie_head { column + HeadWidth / 2, grace ? track.StaffTop + StepPx(29 - step) + dy : hy };
        DrawTie(v, note, tie_head);
        DrawArrivingTies(v, note, tie_head);

        previous = step;
        canvas->SetFont(base);
    }
    return last_column;
}

void TNoteCvs::DrawRest(int v)
{
    TVoice const& voice = chord.work.Voice(v);
    TNoteTrack const& track = *LineDoc().Track(chord.track);
    if (track.OnPreviousStaff)
        return;
    bool const grace = chord.scale == ChordScale::Grace;
    std::int32_t const s = VoiceSize(voice);
    TFontDesc const base = canvas->Font();
    std::int32_t shift = 0;
    if (s != 100) {
        shift = voice_size_drop(canvas->TextHeight(GlyphText(MusicGlyph::RestQuarter)), StepSize, s);
        canvas->SetFont(voice_size_font(base, s));
    }
    std::int32_t const d = voice.Duration;
    // A rest's heads only give its height. A rest written without one stands where rests
    // usually stand: a half rest on the middle line, a whole rest hanging from the line above it,
    // the others across the middle of the staff.
    std::vector<std::int32_t> steps;
    for (TNote const& note : voice.notes())
        steps.push_back(note.StaffStep);
    if (steps.empty())
        steps.push_back(DefaultRestStep);
    for (std::int32_t const step : steps) {
        std::int32_t const y = track.StaffTop + (grace ? StepPx(34 - step) + StepSize / 2 : StepPx(30 - step)) + shift;
        std::int32_t x = chord.x;
        std::uint8_t glyph = 0;
        if (d >= 3840) {
            // A whole-measure rest stands in the middle of its measure, whatever its kan.
            std::int32_t before = -1;
            for (std::int32_t i = chord.index - 1; i >= 0; --i) {
                if (IsBarlineKind(track.Event(i)->Kind)) {
                    before = i;
                    break;
                }
            }
            std::int32_t left = x;
            if (before > 0)
                left = KanX(track.Event(before)->Kan);
            else if (chord.index > 0)
                left = KanX(track.Event(chord.index - 1)->Kan);
            // A clef, key or time signature at the start of the measure keeps its room; the
            // rest is centred in what is left.
            for (std::int32_t i = std::max(before, 0); i < chord.index; ++i) {
                EventKind const kind = track.Event(i)->Kind;
                if (IsClefKind(kind) || kind == EventKind::KeySignature || IsTimeSignatureKind(kind))
                    left = std::max(left, KanX(track.Event(i)->Kan + 1));
            }
            std::int32_t right = -1;
            for (std::int32_t i = chord.index + 1; i < track.EventCount(); ++i) {
                if (IsBarlineKind(track.Event(i)->Kind)) {
                    right = KanX(track.Event(i)->Kan);
                    break;
                }
            }
            if (right < 0) {
                std::int32_t const last_kan = track.Event(track.EventCount() - 1)->Kan;
                right = std::min(LineBox.right, KanX(last_kan) + KanWidth(last_kan));
            }
            x = left + (right - left - canvas->TextWidth(GlyphText(MusicGlyph::RestWhole))) / 2;
            Glyph(x, y - StepPx(2), MusicGlyph::RestWhole);
            glyph = GlyphCode(MusicGlyph::RestWhole);
        } else {
            if (d >= 1920)
                glyph = GlyphCode(MusicGlyph::RestHalf);
            else if (d >= 960)
                glyph = GlyphCode(MusicGlyph::RestQuarter);
            else if (d >= 480)
                glyph = GlyphCode(MusicGlyph::Rest8);
            else if (d >= 240)
                glyph = GlyphCode(MusicGlyph::Rest16);
            else if (d >= 120)
                glyph = GlyphCode(MusicGlyph::Rest32);
            else if (d >= 60)
                glyph = GlyphCode(MusicGlyph::Rest64);
            else if (d >= 30)
                glyph = GlyphCode(MusicGlyph::Rest128);
            if (glyph != 0)
                Glyph(x, y, glyph);
        }
        if (glyph != 0 && voice.Dots > 0) {
            std::int32_t dot_x = x + HeadWidth + PtToPx(4);
            std::int32_t const advance = canvas->TextWidth(GlyphText(MusicGlyph::AugmentationDot)) + PtToPx(2);
            for (int n = 0; n < voice.Dots; ++n, dot_x += advance)
                Glyph(dot_x, y - StepSize, MusicGlyph::AugmentationDot);
        }
    }
    canvas->SetFont(base);
}

std::int32_t TNoteCvs::StemX(int v) const
{
    TVoice const& voice = chord.work.Voice(v);
    std::int32_t x = chord.x;
    if (chord.kanHasSeconds || voice.StemDirection == 2 || chord.work.HasAdjacentSteps(v))
        x += HeadWidth;
    return x + CollisionShift(chord.work, v, HeadWidth) + PtToPx(VoiceOffsetX(voice));
}

std::int32_t TNoteCvs::VoiceCentreX(int v) const
{
    TVoice const& voice = chord.work.Voice(v);
    std::int32_t x = chord.x;
    if (chord.work.HasAdjacentSteps(v))
        x += HeadWidth;
    else if (chord.kanHasSeconds)
        x += voice.StemDirection == 2 ? HeadWidth / 2 : HeadWidth + HeadWidth / 2;
    else
        x += HeadWidth / 2;
    return x + CollisionShift(chord.work, v, HeadWidth) + PtToPx(VoiceOffsetX(voice));
}

void TNoteCvs::DrawTremolo(int v, std::int32_t last_column)
{
    TVoice const& voice = chord.work.Voice(v);
    TNoteTrack const& track = *LineDoc().Track(chord.track);
    std::int32_t const direction = voice.StemDirection;
    if (direction != 1 && direction != 2)
        return;
    StepRange const range = RangeOf(voice);
    std::int32_t const top = track.StaffTop;
    std::int32_t const sx = StemX(v);
    std::int32_t const cx = VoiceCentreX(v);
    bool const whole = voice.Duration >= 3840;
    std::int32_t const mark_x = whole ? last_column + HeadWidth / 4 : sx - HeadWidth / 2;
    std::int32_t const dots_x = cx - PtToPx(whole ? 7 : 9);
    std::int32_t y = 0;
    std::int32_t dots_y = 0;
    if (direction == 1) {
        y = top + StepPx(29 - range.low) + StepPx(6);
        dots_y = top + StepPx(38 - range.high) - StepPx(9);
    } else {
        y = top + StepPx(28 - range.high) - StepPx(1);
        dots_y = top + StepPx(38 - range.low) - StepPx(5);
    }
    std::int32_t const strokes = voice.TremoloStrokes;
    if (strokes == 1) {
        Glyph(dots_x, dots_y, MusicGlyph::TwoDots);
        Glyph(dots_x + canvas->TextWidth(GlyphText(MusicGlyph::TwoDots)), dots_y, MusicGlyph::TwoDots);
    } else if (strokes >= 2 && strokes <= 4) {
        Glyph(mark_x, y, GlyphCode(MusicGlyph::Tremolo1, strokes - 2));
    }

    std::int32_t const tuplet = voice.TremoloTuplet;
    bool const above = tuplet >= 3 && tuplet <= 7;
    bool const below = tuplet >= 23 && tuplet <= 27;
    if (!above && !below)
        return;
    TFontDesc const music = canvas->Font();
    TFontDesc font = SymbolFont;
    if (direction == 1)
        font.size -= 1;
    font = Scaled(font);
    font.color = music.color;
    canvas->SetFont(font);
    std::string const label = std::to_string(above ? tuplet : tuplet - 20);
    std::int32_t const on_stem = sx - HeadWidth / 2;
    std::int32_t const on_centre = cx - canvas->TextWidth("3") / 2;
    std::int32_t lx = 0;
    std::int32_t ly = 0;
    if (direction == 1) {
        if (above) {
            lx = on_centre;
            ly = top + StepPx(38 - range.high) - StepPx(1);
            if (strokes == 1)
                ly -= StepPx(1);
        } else {
            lx = on_stem;
            StemHalf const half = chord.scale == ChordScale::Grace ? StemHalf::Half : StemHalf::Full;
            ly = StemEndY(chord.index, v, half).value_or(top);
        }
    } else if (above) {
        lx = on_stem;
        ly = top + StepPx(38 - range.high) - PtToPx(voice.StemLength);
    } else {
        lx = on_centre;
        ly = top + StepPx(38 - range.low) + StepPx(1);
    }
    if (above)
        ly -= canvas->TextHeight("1");
    canvas->TextOut(lx, ly, label);
    canvas->SetFont(music);
}

} // namespace nv
