/*
 * Works out how wide a single event is. EventWidth looks the event up and branches on its kind:
 * chords and grace notes are decoded and sized from their voices, a key signature from its change
 * against the key before it, time signatures and measure repeats from one glyph, and the remaining
 * kinds from fixed numbers. Glyphs are measured on the caller's canvas during the call, so the
 * font must be set beforehand; the fixed padding does not scale with it.
 */
#include "layout/event_width.h"

#include "document/event_payloads.h"
#include "document/music_glyphs.h"
#include "document/payload.h"
#include "document/track_queries.h"

#include <algorithm>
#include <cstdlib>

namespace nv {

namespace {

// Holds a reference to the canvas, which must outlive this object. Nothing is cached: each call
// measures again.
class GlyphWidths {
public:
    explicit GlyphWidths(Canvas& canvas)
        : m_canvas(canvas)
    {
    }

    std::int32_t operator()(MusicGlyph glyph) { return m_canvas.TextWidth(GlyphText(glyph)); }

private:
    Canvas& m_canvas;
};

std::int32_t dots_width(GlyphWidths& w, TVoice const& voice)
{
    // Dots are measured by the articulation cell, which is wider than the dot's own advance.
    return voice.Dots * (w(MusicGlyph::MarcatoOpen) + 2);
}

std::int32_t chord_width(GlyphWidths& w, TNoteWork const& work)
{
    std::int32_t width = 0;
    for (int v = 0; v < VoiceCount; ++v) {
        auto const& voice = work.Voice(v);
        if (!voice.Present || voice.NoteCount == 0)
            continue;
        std::int32_t voice_width = 0;
        // Room grows in steps with the duration, not in proportion to it. With noteheads 10 wide,
        // values up to an eighth (480) get 30, a quarter 2 * 10 + 20 = 40, a half 2 * (10 + 20) =
        // 60 and a whole 4 * (10 + 20) = 120.
        switch (voice.Duration) {
        case 30:
        case 60:
        case 120:
        case 240:
        case 480:
            voice_width = w(MusicGlyph::NoteheadBlack) + 20;
            break;
        case 960:
            voice_width = 2 * w(MusicGlyph::NoteheadBlack) + 20;
            break;
        case 1920:
            voice_width = 2 * (w(MusicGlyph::NoteheadHalf) + 20);
            break;
        case 3840:
            voice_width = 4 * (w(MusicGlyph::NoteheadWhole) + 20);
            break;
        // Another duration adds no notehead room, but its dots are still counted.
        default:
            break;
        }
        width = voice_width + dots_width(w, voice);
    }
    return width;
}

std::int32_t accidental_width(GlyphWidths& w, std::uint8_t accidental)
{
    // Values 1 to 5 select consecutive glyphs starting at the natural, so 1 is the natural itself.
    // The bounds are checked before the cast, as other values would land on a glyph outside that
    // run.
    if (accidental < 1 || accidental > 5)
        return 0;
    return w(static_cast<MusicGlyph>(GlyphCode(MusicGlyph::Natural, accidental - 1))) + 1;
}

std::int32_t grace_value_width(GlyphWidths& w, TVoice const& voice)
{
    std::uint16_t const d = voice.Duration;
    // A sounding voice takes the black notehead for any value from 30 to 960, while a rest needs
    // an exact duration because each one has its own glyph.
    if (voice.Sounding != 0) {
        if (d >= 30 && d <= 960)
            return w(MusicGlyph::NoteheadBlack) + 20;
        if (d == 1920)
            return w(MusicGlyph::NoteheadHalf) + 40;
        if (d == 3840)
            return w(MusicGlyph::NoteheadWhole) + 60;
        return 0;
    }
    switch (d) {
    case 30:
        return w(MusicGlyph::Rest128) + 20;
    case 60:
        return w(MusicGlyph::Rest64) + 20;
    case 120:
        return w(MusicGlyph::Rest32) + 20;
    case 240:
        return w(MusicGlyph::Rest16) + 20;
    case 480:
        return w(MusicGlyph::Rest8) + 20;
    case 960:
        return w(MusicGlyph::RestQuarter) + 20;
    case 1920:
        return w(MusicGlyph::RestHalf) + 40;
    case 3840:
        return w(MusicGlyph::RestWhole) + 60;
    default:
        return 0;
    }
}

// A grace note gets half the room of its accidental, value and dots together. The integer division
// drops an odd unit: 9 + 30 + 0 gives 19.
std::int32_t grace_width(GlyphWidths& w, TNoteWork const& work)
{
    std::int32_t width = 0;
    for (int v = 0; v < VoiceCount; ++v) {
        auto const& voice = work.Voice(v);
        if (!voice.Present || voice.NoteCount == 0)
            continue;
        for (auto const& note : voice.notes())
            width = (accidental_width(w, note.Accidental) + grace_value_width(w, voice) + dots_width(w, voice)) / 2;
    }
    return width;
}

std::int32_t key_signature_width(GlyphWidths& w, std::int64_t previous, std::int64_t key)
{
    // Keys are -7 to 7 in any score that was written by an editor; 64 bits keep whatever a damaged
    // file holds from overflowing.
    std::int64_t naturals = 0;
    // Naturals cancel only what the new key no longer holds. From 4 to 2 that is 2 naturals, from
    // -3 to -1 also 2, and from 3 to -2 all 3, as the sign changes. A key that grows on the same
    // side needs none.
    if (previous > 0 && key > 0 && key < previous)
        naturals = previous - key;
    else if (previous > 0 && key <= 0)
        naturals = previous;
    else if (previous < 0 && key > previous && key < 0)
        naturals = key - previous;
    else if (previous < 0 && key >= 0)
        naturals = -previous;
    // The new signature is counted in full after the naturals: 4 to 2 gives 2 naturals and 2
    // sharps, while 3 to 0 gives 3 naturals alone.
    std::int64_t width = naturals * (w(MusicGlyph::Natural) + 2);
    if (key < 0)
        width += -key * w(MusicGlyph::Flat);
    else if (key > 0)
        width += key * w(MusicGlyph::Sharp);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(width, INT32_MIN, INT32_MAX));
}

} // namespace

std::int32_t EventWidth(TNoteData const& document, Canvas& canvas, std::int32_t track_index, std::int32_t event_index)
{
    auto const* track = document.Track(track_index);
    // A track or event that is not found has width 0.
    auto const* event = track ? track->Event(event_index) : nullptr;
    if (!event)
        return 0;
    GlyphWidths w(canvas);
    EventKind const kind = event->Kind;
    switch (kind) {
    case EventKind::Chord: {
        TNoteWork work;
        work.Decode(event->payload());
        return chord_width(w, work);
    }
    case EventKind::Grace:
    case EventKind::GraceSecondKind: {
        TNoteWork work;
        work.Decode(event->payload());
        return grace_width(w, work);
    }
    case EventKind::MeasureRepeat:
        switch (MeasureRepeatPayload { event->payload() }.Sign()) {
        case 1:
            return w(MusicGlyph::RepeatSlash);
        case 2:
            return w(MusicGlyph::RepeatSlash2);
        case 3:
            return w(MusicGlyph::Repeat1Bar);
        case 4:
            return w(MusicGlyph::Repeat2Bars);
        default:
            return 0;
        }
    case EventKind::KeySignature: {
        std::int32_t const key = KeySignaturePayload { event->payload() }.Key();
        return key_signature_width(w, KeyBefore(*track, event_index), key);
    }
    case EventKind::TimeSignature:
        return w(MusicGlyph::TimeSig4) + 10;
    case EventKind::CommonTime:
        return w(MusicGlyph::TimeSigCommon) + 10;
    case EventKind::CutTime:
        return w(MusicGlyph::TimeSigCut) + 10;
    default:
        break;
    }
    // These kinds take no room. They are tested ahead of the final return, which would otherwise
    // give them 10.
    if (kind == EventKind::Empty || kind == EventKind::NotUsed33 || kind == EventKind::Navigation49
        || kind == EventKind::MultiMeasureRest || KindByte(kind) >= KindByte(EventKind::FirstUnused))
        return 0;
    if (IsClefKind(kind))
        return 35;
    if (kind == EventKind::SingleBarline || kind == EventKind::InvisibleBarline)
        return 20;
    if (kind == EventKind::DoubleBarline)
        return 26;
    if (kind == EventKind::HeavyLightBarline || kind == EventKind::FinalBarline || kind == EventKind::RepeatStart)
        return 30;
    if (KindInRange(kind, EventKind::RepeatEnd, EventKind::RepeatEndSecondStyle))
        return 40;
    if (kind == EventKind::RolledChord || kind == EventKind::TwoChordTremolo)
        return 20;
    // Dynamics, expression words, navigation marks, endings, signs, texts: 10.
    return 10;
}

} // namespace nv
