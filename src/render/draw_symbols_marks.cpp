// The annotation objects drawn at an event: breath marks, fermatas and dynamics on any event;
// note marks, turns, mordents, trills, tremolo texts and classic numbers on a chord. Each object
// sits at its own offset from the event's kan x and the staff's top line.

#include "document/note_work.h"
#include "document/track_queries.h"
#include "render/note_cvs.h"

#include <algorithm>
#include <array>
#include <string>

namespace nv {

namespace {

// The three glyphs of a turn or mordent: a small accidental above, the sign, a small accidental
// below; 0 where nothing is drawn.
std::array<std::uint8_t, 3> OrnamentGlyphs(std::uint8_t above, std::uint8_t sign, std::uint8_t below)
{
    std::array<std::uint8_t, 3> glyphs {};
    // The upper accidental can be a flat or a natural, the lower one a sharp or a natural. Codes
    // other than 1 and 2 leave the slot at 0, which the drawing loop skips.
    glyphs[0] = above == 1 ? GlyphCode(MusicGlyph::OrnamentFlatAbove)
        : above == 2       ? GlyphCode(MusicGlyph::OrnamentNaturalAbove)
                           : 0;
    glyphs[1] = sign;
    glyphs[2] = below == 1 ? GlyphCode(MusicGlyph::OrnamentSharpBelow)
        : below == 2       ? GlyphCode(MusicGlyph::OrnamentNaturalBelow)
                           : 0;
    return glyphs;
}

// A font described by an object's font text, at the device size.
TFontDesc ObjectFont(TFontDesc base, std::string const& font_text)
{
    // The base font arrives by value, so the object's stored font is not altered, and an empty
    // text returns it as it came. Scaling is left to the callers, which wrap the result in Scaled.
    if (!font_text.empty())
        TextToFont(font_text, base);
    return base;
}

} // namespace

void TNoteCvs::DrawEventAttachments(std::int32_t track, std::int32_t index, std::int32_t x)
{
    TNoteTrack const& t = *LineDoc().Track(track);
    // Attachments are tied to the event's identifier and not to its index. Each list is scanned to
    // the end, so one event may carry several of each sort.
    std::int32_t const id = t.Event(index)->EventId;
    auto at = [&](std::int32_t ox, std::int32_t oy) { return Point { x + PtToPx(ox), t.StaffTop + PtToPx(oy) }; };

    UseMusicFont();
    for (auto const& breath : t.Breaths) {
        if (breath.EventId != id)
            continue;
        Point const p = at(breath.X, breath.Y);
        Glyph(p.x, p.y, MusicGlyph::BreathMark);
    }
    UseMusicFont();
    for (auto const& fermata : t.Fermatas) {
        if (fermata.EventId != id)
            continue;
        Point const p = at(fermata.X, fermata.Y);
        // The value 1 selects the form for above; every other value gives the one for below.
        Glyph(p.x, p.y, fermata.int24 == 1 ? MusicGlyph::FermataAbove : MusicGlyph::FermataBelow);
    }
    UseMusicFont();
    bool symbol_font = false;
    for (auto const& dynamic : t.Dynamics) {
        if (dynamic.EventId != id)
            continue;
        // The symbol font is selected at the first matching dynamic, which spares events without
        // dynamics a font change and those with several a repeated one.
        if (!symbol_font) {
            UseSymbolFont();
            symbol_font = true;
        }
        Point const p = at(dynamic.X, dynamic.Y);
        canvas->TextOut(p.x, p.y, dynamic.Text);
    }
    UseMusicFont();
}

void TNoteCvs::DrawChordMarks(std::int32_t track, std::int32_t index, std::int32_t x)
{
    TNoteTrack const& t = *LineDoc().Track(track);
    TNoteEvent const& event = *t.Event(index);
    auto at = [&](std::int32_t ox, std::int32_t oy) { return Point { x + PtToPx(ox), t.StaffTop + PtToPx(oy) }; };

    // Without a decoded chord nothing is drawn, and that includes the trills, tremolo texts and
    // numbers that are matched by event and not by voice.
    TNoteWork const* const decoded = LineChord(track, index);
    if (!decoded)
        return;
    TNoteWork const& work = *decoded;
    // The voice slot (0 to 3) of a present voice with this identifier, or -1.
    auto voice_of = [&](std::int32_t id) {
        // Checks that the slot is present before comparing, so an identifier in an absent slot
        // does not count. If two present voices share an identifier, the lower slot wins and gives
        // the ornament its colour.
        for (int v = 0; v < VoiceCount; ++v) {
            if (work.Voice(v).Present && work.Voice(v).VoiceId == id)
                return v;
        }
        return -1;
    };

    // The places of the marks of this chord's voices and of this event in each list, in list
    // order; every place when the line was not laid out with its marks found.
    auto const* const source = Document ? Document->Track(track) : nullptr;
    // The index is used only when the line's marks came from the document and the document has
    // this track. Otherwise this stays null, which makes the lookup below return every position.
    auto const* const owned = Line->marksOfDocument && source ? &Index().MarksOf(*source, track) : nullptr;
    std::vector<std::int32_t> voice_ids;
    for (int v = 0; v < VoiceCount; ++v) {
        if (work.Voice(v).Present)
            voice_ids.push_back(work.Voice(v).VoiceId);
    }
    std::vector<std::int32_t> const event_id { event.EventId };
    // Gives the positions to visit in one mark list. The member pointer chooses which index table
    // to search, and ids holds voice or event identifiers to suit that table.
    auto places = [&](DrawnDocumentIndex::OwnedMarks::Places DrawnDocumentIndex::OwnedMarks::*list, std::int32_t count,
                      std::vector<std::int32_t> const& ids) {
        std::vector<std::int32_t> found;
        // Without the index all positions from 0 to count - 1 are returned, and the identifier
        // tests in the drawing loops do the selecting. Those tests must therefore stay, although
        // indexed results are already narrowed.
        if (!owned) {
            for (std::int32_t i = 0; i < count; ++i)
                found.push_back(i);
            return found;
        }
        for (std::int32_t id : ids) {
            auto const at = (owned->*list).find(id);
            if (at != (owned->*list).end())
                found.insert(found.end(), at->second.begin(), at->second.end());
        }
        // Results are appended one identifier at a time, so sorting restores list order and with
        // it the drawing order. It must precede unique, which removes only adjacent repeats: 4, 9
        // followed by 2, 4 becomes 2, 4, 9.
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
        return found;
    };
    using Owned = DrawnDocumentIndex::OwnedMarks;

    UseMusicFont();
    for (std::int32_t place : places(&Owned::noteMarks, t.NoteMarks.Count(), voice_ids)) {
        auto const& mark = t.NoteMarks.Item(place);
        if (voice_of(mark.VoiceId) < 0)
            continue;
        Point const p = at(mark.X, mark.Y);
        canvas->TextOut(p.x, p.y, mark.Text);
    }

    // Turns and mordents take the colour of their voice, like its notes.
    auto draw_ornament = [&](Point p, int voice, std::array<std::uint8_t, 3> const& glyphs) {
        // Sign and accidentals share one origin. The font colour stays changed after the call,
        // which is why the music font is selected again after each ornament loop.
        TFontDesc font = Scaled(MusicFont);
        font.color = LineDoc().VoiceColors[static_cast<std::size_t>(voice)];
        canvas->SetFont(font);
        for (std::uint8_t code : glyphs) {
            if (code != 0)
                Glyph(p.x, p.y, code);
        }
    };
    for (std::int32_t place : places(&Owned::turns, t.Turns.Count(), voice_ids)) {
        auto const& turn = t.Turns.Item(place);
        int const voice = voice_of(turn.VoiceId);
        if (voice < 0)
            continue;
        // A kind other than 0 or 1 has no sign, yet its accidentals are still drawn.
        std::uint8_t const sign = turn.TurnKind == 0 ? GlyphCode(MusicGlyph::Turn)
            : turn.TurnKind == 1                     ? GlyphCode(MusicGlyph::TurnInverted)
                                                     : 0;
        draw_ornament(at(turn.X, turn.Y), voice, OrnamentGlyphs(turn.byte16, sign, turn.byte18));
    }
    UseMusicFont();
    for (std::int32_t place : places(&Owned::mordents, t.Mordents.Count(), voice_ids)) {
        auto const& mordent = t.Mordents.Item(place);
        int const voice = voice_of(mordent.VoiceId);
        if (voice < 0)
            continue;
        // Mordents take their sign from byte17 and share the accidental codes of the turns.
        std::uint8_t const sign = mordent.byte17 == 0 ? GlyphCode(MusicGlyph::Mordent)
            : mordent.byte17 == 1                     ? GlyphCode(MusicGlyph::MordentStroke)
                                                      : 0;
        draw_ornament(at(mordent.X, mordent.Y), voice, OrnamentGlyphs(mordent.byte16, sign, mordent.byte18));
    }
    UseMusicFont();

    for (std::int32_t place : places(&Owned::trills, t.Trills.Count(), event_id)) {
        auto const& trill = t.Trills.Item(place);
        if (trill.StartEventId != event.EventId)
            continue;
        Point p = at(trill.X, trill.Y);
        // The sign and the wavy line are decided separately: a trill with another value in byte24
        // shows no sign but can still have its line.
        if (trill.byte24 == 0 || trill.byte24 == 1)
            Glyph(p.x, p.y, trill.byte24 == 0 ? MusicGlyph::Trill : MusicGlyph::TrillFlat);
        if (trill.byte25 != 1)
            continue;
        // Added in 64 bits and limited before narrowing, so a large span cannot overflow. The
        // limits reach one past either end of the track, and EventKanX brings those back to the
        // first or last event.
        std::int64_t const end_index = static_cast<std::int64_t>(index) + trill.SpanEvents;
        std::int32_t const xe
            = EventKanX(track, static_cast<std::int32_t>(std::clamp<std::int64_t>(end_index, -1, t.EventCount())))
            + PtToPx(trill.int20);
        // The line starts one plain trill sign's width to the right, whichever sign was drawn, if
        // any.
        p.x += canvas->TextWidth(GlyphText(MusicGlyph::Trill));
        std::int32_t const wave = canvas->TextWidth(GlyphText(MusicGlyph::WavyLine));
        // A width of zero would leave p.x standing still and the loop below would not end.
        if (wave <= 0)
            continue;
        // Only whole segments that end before xe are drawn: from 100 to 135 with a width of 10
        // they start at 100, 110 and 120, and the rest stays empty.
        while (p.x + wave < xe) {
            Glyph(p.x, p.y, MusicGlyph::WavyLine);
            p.x += wave;
        }
    }
    UseMusicFont();

    for (std::int32_t place : places(&Owned::tremolos, t.Tremolos.Count(), event_id)) {
        auto const& tremolo = t.Tremolos.Item(place);
        if (tremolo.EventId != event.EventId)
            continue;
        // Each tremolo text carries its own font, so it is selected anew for each object and the
        // music font returns after the loop.
        canvas->SetFont(Scaled(ObjectFont(tremolo.Font, tremolo.FontText)));
        Point const p = at(tremolo.X, tremolo.Y);
        canvas->TextOut(p.x, p.y, tremolo.Text);
    }
    UseMusicFont();
    for (std::int32_t place : places(&Owned::classicNums, t.ClassicNums.Count(), event_id)) {
        auto const& number = t.ClassicNums.Item(place);
        if (number.EventId != event.EventId)
            continue;
        // Works as for the tremolo texts: the object's font text, where there is one, is applied
        // over its stored font, and the result is then scaled.
        canvas->SetFont(Scaled(ObjectFont(number.Font, number.FontText)));
        Point const p = at(number.X, number.Y);
        canvas->TextOut(p.x, p.y, number.Text);
    }
    UseMusicFont();
}

} // namespace nv
