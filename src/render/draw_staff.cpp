// One staff of a line: its position in the track area, the track name, the staff lines and the
// walk over the line's kans that hands every event to its drawer. The staff-structure events
// (clefs, key and time signatures, barlines, measure repeats, multi-measure rests) are drawn here.

#include "document/event_payloads.h"
#include "document/payload.h"
#include "document/track_queries.h"
#include "render/note_cvs.h"

#include <algorithm>
#include <array>
#include <string>

namespace nv {

namespace {

struct ClefGlyph {
    std::uint8_t code;
    std::int32_t offset; // staff steps from the top line to the cell top
};

ClefGlyph ClefOf(EventKind kind)
{
    // The entries follow the order of the clef kinds from TrebleClef on, since the kind's distance
    // from it is the index. A clef kind added or moved in the enum needs the same change here.
    static constexpr std::array<ClefGlyph, 17> table { { { GlyphCode(MusicGlyph::GClef), -3 },
        { GlyphCode(MusicGlyph::CClef), -5 }, { GlyphCode(MusicGlyph::CClef), -7 },
        { GlyphCode(MusicGlyph::FClef), -7 }, { GlyphCode(MusicGlyph::PercussionClefBox), -5 },
        { GlyphCode(MusicGlyph::GClef8vb), -3 }, { GlyphCode(MusicGlyph::FClef8vb), -7 },
        { GlyphCode(MusicGlyph::FClef), -5 }, { GlyphCode(MusicGlyph::GClef), -1 },
        { GlyphCode(MusicGlyph::CClef), -9 }, { GlyphCode(MusicGlyph::CClef), -3 },
        { GlyphCode(MusicGlyph::CClef), -1 }, { GlyphCode(MusicGlyph::PercussionClefBars), -5 },
        { GlyphCode(MusicGlyph::GClef8va), -3 }, { GlyphCode(MusicGlyph::FClef8va), -7 },
        { GlyphCode(MusicGlyph::TabClef), -5 }, { GlyphCode(MusicGlyph::GClef), -3 } } };
    if (!IsClefKind(kind))
        return { 0, 0 };
    return table[static_cast<std::size_t>(KindByte(kind) - KindByte(EventKind::TrebleClef))];
}

struct AccidentalStart {
    std::int32_t flat;
    std::int32_t sharp;
};

// Steps count upwards with 38 on the top staff line. In the default case, which the treble clef
// takes, the first flat is on 34, the middle line, and the first sharp on 38.
AccidentalStart FirstAccidentalSteps(EventKind clef)
{
    switch (clef) {
    case EventKind::AltoClef:
        return { 33, 37 };
    case EventKind::TenorClef:
        return { 35, 32 };
    case EventKind::BassClef:
    case EventKind::BassOctaveDownClef:
    case EventKind::FrenchViolinClef:
    case EventKind::BassOctaveUpClef:
        return { 32, 36 };
    case EventKind::BaritoneFClef:
    case EventKind::BaritoneCClef:
        return { 37, 34 };
    case EventKind::MezzoSopranoClef:
        return { 38, 35 };
    case EventKind::SopranoClef:
        return { 36, 33 };
    case EventKind::TabClef:
        return { 30, 38 };
    default:
        return { 34, 38 };
    }
}

struct Bounds {
    std::int32_t low;
    std::int32_t high;
};

// The bounds that keep a flat or sharp sequence on the staff, by its first step. A TAB staff's
// flats start at step 30, which no clef of notation uses; they get the bounds 30 to 36 so that
// the seven flats stay between the staff's lines.
Bounds SequenceBounds(std::int32_t first, bool flats)
{
    // Each range spans seven steps with both ends included, so each of the seven note letters has
    // exactly one place in it.
    switch (first) {
    case 30:
        return { 30, 36 };
    case 32:
        return flats ? Bounds { 29, 35 } : Bounds { 32, 38 };
    case 33:
        return { 30, 36 };
    case 34:
        return { 31, 37 };
    case 35:
        return { 32, 38 };
    case 36:
        return flats ? Bounds { 30, 36 } : Bounds { 31, 37 };
    case 37:
        return flats ? Bounds { 31, 37 } : Bounds { 32, 38 };
    case 38:
        return flats ? Bounds { 32, 38 } : Bounds { 33, 39 };
    default:
        return { first, first + 6 };
    }
}

// The next flat lies four steps down or, where that leaves the range, three steps up, which is the
// same letter an octave higher. From 34 within 31 to 37 this gives 34, 37, 33, 36, 32, 35, 31.
std::int32_t NextFlatStep(std::int32_t s, Bounds b)
{
    std::int32_t next = s - 4;
    if (next < b.low)
        next = s + 3;
    if (next > b.high)
        next -= 7;
    return next;
}

// The next sharp lies four steps up or, past the top of the range, three steps down. From 38
// within 33 to 39 this gives 38, 35, 39, 36, 33, 37, 34.
std::int32_t NextSharpStep(std::int32_t s, Bounds b)
{
    std::int32_t next = s + 4;
    if (next < b.low)
        next = s + 11;
    if (next > b.high)
        next -= 7;
    return next;
}

// The kinds the symbol drawer draws; navigation mark 49 is passed over.
bool IsDrawnSymbolKind(EventKind kind)
{
    return IsDynamicWordKind(kind) || IsExpressionWordKind(kind) || IsHairpinKind(kind)
        || (IsNavigationKind(kind) && kind != EventKind::Navigation49) || kind == EventKind::Ending
        || kind == EventKind::RolledChord || kind == EventKind::TwoChordTremolo || IsExpressionTextKind(kind)
        || kind == EventKind::TempoMark || kind == EventKind::BreathMark || kind == EventKind::Fermata
        || IsTempoWordKind(kind) || IsPedalKind(kind) || kind == EventKind::OctaveLine;
}

// Splits at semicolons and keeps empty parts: "a;;b" gives "a", an empty line and "b". An empty
// text gives one empty line, so the result has at least one entry.
std::vector<std::string> SplitLines(std::string const& text)
{
    std::vector<std::string> lines;
    std::string rest = text;
    while (true) {
        std::size_t const at = rest.find(';');
        lines.push_back(rest.substr(0, at));
        if (at == std::string::npos)
            break;
        rest.erase(0, at + 1);
    }
    return lines;
}

} // namespace

// Looks at the nearest shown track above, so hidden tracks do not break a group. It is true for
// the lower track of a brace pair, and for a track of a bracket group whose neighbour has the same
// group number.
bool TNoteCvs::JoinedFromAbove(std::int32_t track) const
{
    auto const* t = LineDoc().Track(track);
    if (!t)
        return false;
    std::int32_t j = track - 1;
    while (j >= 0 && !TrackShown(j))
        --j;
    if (j < 0)
        return false;
    auto const* above = LineDoc().Track(j);
    return (t->GroupKind == 2 && above->GroupKind == 1)
        || (t->GroupKind == 3 && above->GroupKind == 3 && above->GroupNumber == t->GroupNumber);
}

// The mirror of JoinedFromAbove: where two neighbouring shown tracks are joined, the upper one
// answers true here and the lower one there, and DrawBarline needs both answers to make the
// strokes meet.
bool TNoteCvs::JoinedBelow(std::int32_t track) const
{
    auto const* t = LineDoc().Track(track);
    if (!t)
        return false;
    std::int32_t j = track + 1;
    while (j < LineDoc().TrackCount() && !TrackShown(j))
        ++j;
    if (j >= LineDoc().TrackCount())
        return false;
    auto const* below = LineDoc().Track(j);
    return (t->GroupKind == 1 && below->GroupKind == 2)
        || (t->GroupKind == 3 && below->GroupKind == 3 && below->GroupNumber == t->GroupNumber);
}

// The code is written as a one-byte text in the font now selected, so the music font has to be set
// before; y is the top of the glyph's cell.
void TNoteCvs::Glyph(std::int32_t x, std::int32_t y, std::uint8_t code)
{
    canvas->TextOut(x, y, std::string(1, static_cast<char>(code)));
}

// Finds where the staff lines end, draws the name and the lines, and then walks the events over
// them. PlaceStaves must have set the track's StaffTop and StaffBottom first, since the lines and
// the drawers called here measure from them.
void TNoteCvs::DrawStaff(std::int32_t track_index, std::int32_t bottom, std::int32_t top)
{
    TNoteTrack const& track = *LineDoc().Track(track_index);
    Pen pen = canvas->GetPen();
    pen.width = PenWidth;
    canvas->SetPen(pen);
    UseMusicFont();

    std::int32_t end = 0;
    if (track.EventCount() == 0) {
        std::int32_t const k = EventKan(track_index, 0);
        end = KanX(k) + KanWidth(k);
    } else {
        TNoteEvent const& last = *track.Event(track.EventCount() - 1);
        end = KanX(last.Kan);
        // A compound barline reaches to the right of its kan, so the staff lines run on under it;
        // the double barline's 6 points are where DrawBarline sets its second stroke.
        switch (last.Kind) {
        case EventKind::DoubleBarline:
            end += PtToPx(6);
            break;
        case EventKind::HeavyLightBarline:
        case EventKind::FinalBarline:
        case EventKind::RepeatStart:
        case EventKind::RepeatEnd:
            end += PtToPx(12);
            break;
        case EventKind::RepeatStartSecondStyle:
        case EventKind::RepeatEndSecondStyle:
            end += PtToPx(16);
            break;
        default:
            break;
        }
    }

    DrawTrackName(track_index);

    // DrawTrackName may have left the name's font selected.
    UseMusicFont();
    // A track on the staff above has the same StaffTop as that staff and would draw its lines a
    // second time; a stretch of 12 points or less gets no lines either.
    if (PtToPx(12) < end - LineLeft && !track.OnPreviousStaff) {
        canvas->SetPen({ InkColour, PenWidth, PenStyle::Solid });
        if (track.StaffLines == 5) {
            for (std::int32_t k = 0; k <= 4; ++k) {
                std::int32_t const y = track.StaffTop + (k == 0 ? 0 : StepPx(2 * k));
                canvas->MoveTo(LineLeft, y);
                canvas->LineTo(end, y);
            }
        } else if (track.StaffLines == 1) {
            std::int32_t const y = track.StaffTop + StepPx(4);
            canvas->MoveTo(LineLeft, y);
            canvas->LineTo(end, y);
        }
    }

    std::int32_t i = 0;
    // Events with a negative kan at the track's start have no place in the walk, which counts kans
    // from 0.
    while (i < track.EventCount() && track.Event(i)->Kan < 0)
        ++i;
    std::int32_t x = LineLeft;
    // k counts kans and x is the left edge of kan k. An event waits until k reaches its kan: with
    // widths of 20 and 30, events on kans 0 and 2 are drawn at LineLeft and LineLeft + 50. This
    // needs events in rising kan order, as one pass draws one event at most.
    for (std::int32_t k = 0; x <= LineBox.right && i < track.EventCount(); ++k) {
        Pen ink = canvas->GetPen();
        ink.color = InkColour;
        canvas->SetPen(ink);
        TFontDesc font = canvas->Font();
        font.color = InkColour;
        canvas->SetFont(font);
        if (track.Event(i)->Kan > k) {
            x += KanWidth(k);
            continue;
        }
        // BeginItem and EndItem have to stay paired around both calls, so that the attachments and
        // the event belong to the same item.
        canvas->BeginItem(ItemOf(track_index, i, track.Event(i)->Kan));
        DrawEventAttachments(track_index, i, x);
        DrawEvent(track_index, i, x, top, bottom);
        canvas->EndItem();
        x += KanWidth(k);
        ++i;
    }
    DrawLineStartNumber(track_index, LineLeft);
}

// The tests run in order and the first match wins; an event that matches none draws nothing. Only
// barlines use top and bottom, which are the edges of the track area rather than of the staff.
void TNoteCvs::DrawEvent(
    std::int32_t track_index, std::int32_t index, std::int32_t x, std::int32_t top, std::int32_t bottom)
{
    TNoteTrack const& track = *LineDoc().Track(track_index);
    TNoteEvent const& event = *track.Event(index);
    EventKind const kind = event.Kind;
    if (kind == EventKind::Chord) {
        DrawChord(track_index, index, x);
        DrawSlurs(track_index, index, x);
        DrawChordSymbols(track_index, index, x);
        DrawLyrics(track_index, index, x);
        DrawChordMarks(track_index, index, x);
    } else if (IsGraceKind(kind)) {
        DrawGrace(track_index, index, x);
        DrawSlurs(track_index, index, x);
    } else if (IsClefKind(kind)) {
        DrawClef(track, event, x);
    } else if (IsBarlineKind(kind)) {
        DrawBarline(track_index, index, x, top, bottom);
    } else if (kind == EventKind::KeySignature) {
        DrawKeySignature(track, index, x);
    } else if (IsTimeSignatureKind(kind)) {
        DrawTimeSignature(track, event, x);
    } else if (kind == EventKind::MeasureRepeat) {
        DrawMeasureRepeat(track, event, x);
    } else if (kind == EventKind::MultiMeasureRest) {
        DrawMultiRest(track_index, index, x);
    } else if (IsFontTextKind(kind)) {
        DrawPlacedText(track_index, index, x);
    } else if (IsDrawnSymbolKind(kind)) {
        DrawSymbolEvent(track_index, index, x);
    }
}

// A track name holds the text, a tab and a font description, and nothing is drawn if one of them
// is lacking. In a brace group with a shared name the top track draws none; the lower track draws
// the top track's name, centred over both staves.
void TNoteCvs::DrawTrackName(std::int32_t track_index)
{
    TNoteTrack const& track = *LineDoc().Track(track_index);
    std::string source;
    TNoteTrack const* group_top = nullptr;
    bool own = false;
    switch (track.GroupKind) {
    case 0:
    case 3:
        own = true;
        break;
    case 1:
        own = !track.SharedName;
        break;
    case 2:
        if (!track.SharedName) {
            own = true;
        } else {
            // The first track of the run of brace tops directly above names the group.
            std::int32_t j = track_index - 1;
            while (j >= 0 && !TrackShown(j))
                --j;
            // Each shown brace top found on the way up replaces the one before, so the topmost
            // wins. If the nearest shown track above is no brace top, group_top stays null and no
            // name is drawn.
            while (j >= 0 && (!TrackShown(j) || LineDoc().Track(j)->GroupKind == 1)) {
                if (TrackShown(j))
                    group_top = LineDoc().Track(j);
                --j;
            }
        }
        break;
    default:
        break;
    }
    if (own)
        source = track.TrackName;
    else if (group_top)
        source = group_top->TrackName;
    else
        return;
    std::size_t const tab = source.find('\t');
    if (tab == std::string::npos)
        return;
    std::string const name = source.substr(0, tab);
    std::string const font_text = source.substr(tab + 1);
    if (name.empty() || font_text.empty())
        return;
    TFontDesc font = make_font("Times New Roman", 12);
    TextToFont(font_text, font);
    canvas->SetFont(Scaled(font));
    std::vector<std::string> const lines = SplitLines(name);
    std::int32_t w = 0;
    std::int32_t h = 0;
    std::vector<std::int32_t> heights;
    for (auto const& line : lines) {
        w = std::max(w, canvas->TextWidth(line));
        // An empty line is measured as a space, so that it takes up the height of a line of text.
        std::int32_t const lh = canvas->TextHeight(line.empty() ? std::string(" ") : line);
        heights.push_back(lh);
        h += lh;
    }
    std::int32_t x = 0;
    std::int32_t y = 0;
    if (own) {
        // The widest line ends 15 points left of the staff, and shorter lines start at the same x.
        // A text 30 high on a staff of 80 starts 25 below StaffTop.
        x = LineLeft - w - PtToPx(15);
        y = track.StaffTop + (track.StaffBottom - track.StaffTop - h) / 2;
    } else {
        x = LineLeft - w - PtToPx(20);
        y = group_top->StaffTop + (track.StaffBottom - group_top->StaffTop) / 2 - h / 2;
    }
    for (std::size_t n = 0; n < lines.size(); ++n) {
        canvas->TextOut(x, y, lines[n]);
        y += heights[n];
    }
}

void TNoteCvs::DrawClef(TNoteTrack const& track, TNoteEvent const& event, std::int32_t x)
{
    ClefGlyph const glyph = ClefOf(event.Kind);
    if (glyph.code != 0)
        Glyph(x, track.StaffTop + StepPx(glyph.offset), glyph.code);
}

// Draws naturals for the cancelled accidentals, then the new signature to the right of them,
// placed by the clef in force at the event. Keys are signed counts, flats negative, held to seven
// because there are seven note letters.
void TNoteCvs::DrawKeySignature(TNoteTrack const& track, std::int32_t index, std::int32_t x)
{
    std::int32_t const key = std::clamp(KeySignaturePayload { track.Event(index)->payload() }.Key(), -7, 7);
    std::int32_t const previous = std::clamp(KeyBefore(track, index), -7, 7);
    AccidentalStart const first = FirstAccidentalSteps(ClefAt(track, index));
    Bounds const flat_bounds = SequenceBounds(first.flat, true);
    Bounds const sharp_bounds = SequenceBounds(first.sharp, false);

    // The range of old accidentals that the new key cancels, as signed indices (flats negative).
    std::int32_t from = 0;
    std::int32_t to = -1;
    // From 4 sharps to 2 the range is 3 to 4, from 5 flats to 2 it is -5 to -3, and from 3 sharps
    // to 2 flats it is 1 to 3. An equal or longer signature of the same sign leaves from at 0,
    // which draws no natural.
    if (previous > 0 && key > 0 && key < previous) {
        from = key + 1;
        to = previous;
    } else if (previous > 0 && key <= 0) {
        from = 1;
        to = previous;
    } else if (previous < 0 && previous < key && key < 0) {
        from = previous;
        to = key - 1;
    } else if (previous < 0 && key >= 0) {
        from = previous;
        to = -1;
    }
    // The glyph's cell starts nine steps above its staff step: step 38, on the top line, gives 29
    // - 38 = -9.
    auto at_step = [&](std::int32_t step) { return track.StaffTop + StepPx(29 - step); };

    std::int32_t const natural_advance = canvas->TextWidth(GlyphText(MusicGlyph::Natural)) + PtToPx(2);
    if (from < 0) {
        std::int32_t s = first.flat;
        // The walk starts at the first flat even when that one stays, because each step follows
        // from the one before. For -5 to -3 on a treble staff it passes 34 and 37 and draws on 33,
        // 36 and 32.
        for (std::int32_t i = -1; i >= -7; --i) {
            if (i >= from && i <= to) {
                Glyph(x, at_step(s), MusicGlyph::Natural);
                x += natural_advance;
            }
            s = NextFlatStep(s, flat_bounds);
        }
    } else if (from > 0) {
        std::int32_t s = first.sharp;
        for (std::int32_t i = 1; i <= 7; ++i) {
            if (i >= from && i <= to) {
                Glyph(x, at_step(s), MusicGlyph::Natural);
                x += natural_advance;
            }
            s = NextSharpStep(s, sharp_bounds);
        }
    }
    if (key < 0) {
        std::int32_t const advance = canvas->TextWidth(GlyphText(MusicGlyph::Flat));
        std::int32_t s = first.flat;
        for (std::int32_t i = 0; i < -key; ++i) {
            Glyph(x, at_step(s), MusicGlyph::Flat);
            x += advance;
            s = NextFlatStep(s, flat_bounds);
        }
    } else if (key > 0) {
        std::int32_t const advance = canvas->TextWidth(GlyphText(MusicGlyph::Sharp));
        std::int32_t s = first.sharp;
        for (std::int32_t i = 0; i < key; ++i) {
            Glyph(x, at_step(s), MusicGlyph::Sharp);
            x += advance;
            s = NextSharpStep(s, sharp_bounds);
        }
    }
}

void TNoteCvs::DrawTimeSignature(TNoteTrack const& track, TNoteEvent const& event, std::int32_t x)
{
    // The staves of the two tracks coincide, so a second signature would land at the same heights
    // on the same staff.
    if (track.OnPreviousStaff)
        return;
    if (event.Kind == EventKind::TimeSignature) {
        TimeSignaturePayload const time { event.payload() };
        canvas->TextOut(x, track.StaffTop + StepPx(-7), std::to_string(time.Numerator()));
        canvas->TextOut(x, track.StaffTop + StepPx(-3), std::to_string(time.Denominator()));
    } else {
        Glyph(x, track.StaffTop + StepPx(-3),
            event.Kind == EventKind::CommonTime ? MusicGlyph::TimeSigCommon : MusicGlyph::TimeSigCut);
    }
}

void TNoteCvs::ThinStroke(std::int32_t x, std::int32_t top, std::int32_t bottom)
{
    canvas->MoveTo(x, top);
    canvas->LineTo(x, bottom);
}

// Leaves the brush clear, whatever style it had before, so that text drawn later does not fill its
// cell.
void TNoteCvs::ThickStroke(std::int32_t left, std::int32_t right, std::int32_t top, std::int32_t bottom)
{
    Brush const brush = canvas->GetBrush();
    canvas->SetBrush({ canvas->GetPen().color, BrushStyle::Solid });
    canvas->Rectangle({ left, top, right, bottom });
    canvas->SetBrush({ brush.color, BrushStyle::Clear });
}

void TNoteCvs::DrawBarline(
    std::int32_t track_index, std::int32_t index, std::int32_t x, std::int32_t area_top, std::int32_t area_bottom)
{
    TNoteTrack const& track = *LineDoc().Track(track_index);
    EventKind const kind = track.Event(index)->Kind;
    if (kind == EventKind::InvisibleBarline)
        return;
    if ((kind == EventKind::HeavyLightBarline || kind == EventKind::FinalBarline) && track.OnPreviousStaff)
        return;
    std::int32_t top = track.StaffTop;
    std::int32_t bottom = track.StaffBottom;
    // Joined staves close the gap between them: the upper stroke runs to its area's bottom and the
    // lower one starts at its area's top, which PlaceStaves puts at the same height. The outer
    // ends of the group stay on the staff.
    if (!track.SeparateBarlines) {
        if (JoinedFromAbove(track_index))
            top = area_top;
        if (JoinedBelow(track_index))
            bottom = area_bottom;
    }
    std::int32_t const dots_y = track.StaffTop + StepPx(-5);
    switch (kind) {
    case EventKind::SingleBarline:
        ThinStroke(x, top, bottom);
        break;
    case EventKind::DoubleBarline:
        ThinStroke(x, top, bottom);
        ThinStroke(x + PtToPx(6), top, bottom);
        break;
    case EventKind::HeavyLightBarline:
        // This barline and the final one mirror each other over 12 points: heavy from 0 to 8 and
        // thin at 12 here, thin at 0 and heavy from 4 to 12 there.
        ThickStroke(x, x + PtToPx(8) + PenWidth, top, bottom);
        ThinStroke(x + PtToPx(12), top, bottom);
        break;
    case EventKind::FinalBarline:
        ThinStroke(x, top, bottom);
        ThickStroke(x + PtToPx(4), x + PtToPx(12) + PenWidth, top, bottom);
        break;
    case EventKind::RepeatStart:
        ThinStroke(x, top, bottom);
        ThinStroke(x + PtToPx(6), top, bottom);
        Glyph(x + PtToPx(9), dots_y, MusicGlyph::RepeatDots);
        break;
    case EventKind::RepeatEnd:
        Glyph(x, dots_y, MusicGlyph::RepeatDots);
        ThinStroke(x + PtToPx(9), top, bottom);
        ThinStroke(x + PtToPx(15), top, bottom);
        break;
    case EventKind::RepeatStartSecondStyle:
        ThickStroke(x, x + PtToPx(6) + PenWidth, top, bottom);
        ThinStroke(x + PtToPx(9), top, bottom);
        Glyph(x + PtToPx(15), dots_y, MusicGlyph::RepeatDots);
        break;
    case EventKind::RepeatEndSecondStyle:
        Glyph(x, dots_y, MusicGlyph::RepeatDots);
        ThinStroke(x + PtToPx(9), top, bottom);
        ThickStroke(x + PtToPx(12), x + PtToPx(18) + PenWidth, top, bottom);
        break;
    default:
        break;
    }
    DrawMeasureNumber(track_index, index, x);
}

void TNoteCvs::DrawMeasureRepeat(TNoteTrack const& track, TNoteEvent const& event, std::int32_t x)
{
    MeasureRepeatPayload const repeat { event.payload() };
    std::uint8_t const sign = repeat.Sign();
    std::int32_t const step = repeat.Step();
    if (sign < 1 || sign > 4)
        return;
    static constexpr std::array<MusicGlyph, 4> glyphs { MusicGlyph::RepeatSlash, MusicGlyph::RepeatSlash2,
        MusicGlyph::Repeat1Bar, MusicGlyph::Repeat2Bars };
    // Step 34, the middle line, gives 4 - 4, so the cell starts at the top staff line.
    Glyph(x, track.StaffTop + StepPx(38 - step) + StepPx(-4), glyphs[sign - 1]);
}

void TNoteCvs::DrawMultiRest(std::int32_t track_index, std::int32_t index, std::int32_t x)
{
    TNoteTrack const& track = *LineDoc().Track(track_index);
    auto const payload = track.Event(index)->payload();
    MultiRestPayload const rest { payload };
    std::uint8_t const style = rest.Style();
    std::int32_t const x1 = x + PtToPx(rest.StartOffset());
    // The rest ends at the kan of the barline that closes it, taken from that barline itself: at
    // the line's end the closing barline is the track's last event, and the event position there
    // answers the column after it, which would carry the bar past the line's final barline. A
    // track that has no barline after the rest ends at its last event.
    std::int32_t next = index + 1;
    while (next < track.EventCount() && !IsBarlineKind(track.Event(next)->Kind))
        ++next;
    // If no barline follows, next has run to the event count and is pulled back to the last event,
    // which may be the rest itself.
    std::int32_t const closing = std::min(next, track.EventCount() - 1);
    std::int32_t const x2 = KanX(track.Event(closing)->Kan) + PtToPx(rest.EndOffset());
    std::int32_t const s = StepPx(1);
    std::int32_t const st = track.StaffTop;
    std::int32_t const sb = track.StaffBottom;
    canvas->SetBrush({ MusicFont.color, BrushStyle::Solid });
    if (style == 0) {
        canvas->Rectangle({ x1, st + 3 * s, x1 + PtToPx(2), sb - 3 * s });
        canvas->Rectangle({ x1, st + 3 * s + 2, x2, sb - 3 * s - 2 });
        canvas->Rectangle({ x2 - PtToPx(2), st + 3 * s, x2, sb - 3 * s });
    } else if (style == 1) {
        // The points go down the left side and up the right side, so the edges do not cross. Each
        // bar is one step thick and rises one step to the right; the single bar of style 2 rises
        // three.
        std::array<Point, 4> const a { { { x1, st + 3 * s }, { x1, st + 4 * s }, { x2, st + 3 * s },
            { x2, st + 2 * s } } };
        std::array<Point, 4> const b { { { x1, st + 5 * s }, { x1, st + 6 * s }, { x2, st + 5 * s },
            { x2, st + 4 * s } } };
        canvas->Polygon(a);
        canvas->Polygon(b);
    } else if (style == 2) {
        std::array<Point, 4> const a { { { x1, st + 5 * s }, { x1, st + 6 * s }, { x2, st + 3 * s },
            { x2, st + 2 * s } } };
        canvas->Polygon(a);
    }
    canvas->SetBrush({ MusicFont.color, BrushStyle::Clear });

    // The number of measures, centred over the rest.
    std::int32_t const length = std::clamp(rest.FontTextLength(), 0,
        std::max(
            0, static_cast<std::int32_t>(payload.size()) - static_cast<std::int32_t>(MultiRestFields::FontText.at)));
    // The stored length is held to the bytes the payload has from FontText on: 10 bytes there and
    // a length of 50 give 10. A payload that ends before FontText gives an empty text, and the
    // default font stays.
    std::string const font_text(
        reinterpret_cast<char const*>(payload.data()) + std::min(MultiRestFields::FontText.at, payload.size()),
        static_cast<std::size_t>(length));
    TFontDesc font = make_font("Times New Roman", 14);
    if (!font_text.empty())
        TextToFont(font_text, font);
    canvas->SetFont(Scaled(font));
    std::string const number = std::to_string(rest.MeasureCount());
    std::int32_t const w = canvas->TextWidth(number);
    canvas->TextOut(x1 + (x2 - x1 - w) / 2, st - canvas->TextHeight(number), number);
    // The walk in DrawStaff goes on with whatever font is selected, and the next event's glyphs
    // need the music font.
    UseMusicFont();
}

} // namespace nv
