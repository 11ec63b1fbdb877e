/*
 * Writes the notes and rests of a track in two stages. PlanExtras first walks all events of the
 * track and collects in the TrackPlan what a chord cannot know by itself: incoming ties, slur
 * numbers, ornaments, tremolo timing and the ends of spans. WriteVoice then turns one voice of one
 * event into note elements, looking up the plan by event index, or by event id for lyrics. It
 * carries open tuplets and beams per voice slot, as well as the time cursor, from call to call, so
 * the plan must be complete first and events must be written in order.
 */
#include "document/event_payloads.h"
#include "document/music_glyphs.h"
#include "document/track_queries.h"
#include "fileio/musicxml_parts.h"

#include <algorithm>

namespace nv::musicxml {

namespace {

// StepNames and ScaleSemitones share one index, the degree counted from C, and must keep the same
// order.
constexpr std::array<char const*, 7> StepNames = { "C", "D", "E", "F", "G", "A", "B" };
constexpr std::array<std::int32_t, 7> ScaleSemitones = { 0, 2, 4, 5, 7, 9, 11 };
// Note heads from this kind on are fret numbers (the kind minus this) on a tablature staff.
constexpr std::uint8_t FretHeadBase = 50;
// The staff step of a tablature staff's top line, the first string.
constexpr std::int32_t TopStringStep = 40;

std::int32_t FloorDiv(std::int32_t a, std::int32_t b)
{
    // Rounds down where plain division rounds towards zero. For step -1, -1 / 7 would be 0 and
    // leave degree -1, an index before the step tables; here it gives octave -1 and degree 6.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

// The note type of a written duration: the longest value that does not exceed it.
char const* TypeName(std::int32_t duration)
{
    struct Value {
        std::int32_t ticks;
        char const* name;
    };
    // The order from longest to shortest matters, since the loop takes the first value that fits:
    // 720 ticks gives an eighth. Anything under 30 falls through to 256th.
    static constexpr std::array<Value, 9> Values = { { { 7680, "breve" }, { 3840, "whole" }, { 1920, "half" },
        { 960, "quarter" }, { 480, "eighth" }, { 240, "16th" }, { 120, "32nd" }, { 60, "64th" }, { 30, "128th" } } };
    for (auto const& value : Values) {
        if (duration >= value.ticks)
            return value.name;
    }
    return "256th";
}

// The notes a tuplet's notes are played in the time of, from the group's kind and written value;
// these are the proportions of the sounding durations.
std::int32_t TupletNormalNotes(std::int32_t kind, std::int32_t base, std::int32_t& actual)
{
    actual = kind;
    // Plain means an undotted value from 60 to 3840 ticks. Those groups are played in the time of
    // 2, 4 or 8 notes, others in the time of 3, 6 or 12: a group of five is 5 to 4 on a base of
    // 960 but 5 to 3 on 1440.
    bool const plain
        = base == 60 || base == 120 || base == 240 || base == 480 || base == 960 || base == 1920 || base == 3840;
    if (plain) {
        if (kind <= 3)
            return 2;
        return kind <= 7 ? 4 : 8;
    }
    if (kind == 2) {
        // A pair is written as four in the time of three, so each note lasts three quarters of its
        // written value: two quarters of 960 take 720 each and fill 1440 ticks.
        actual = 4;
        return 3;
    }
    if (kind <= 5)
        return 3;
    return kind <= 11 ? 6 : 12;
}

// Returns null for a code that prints no accidental, and WriteVoice then leaves the element out.
char const* AccidentalName(std::uint8_t accidental)
{
    switch (accidental) {
    case 1:
        return "natural";
    case 2:
        return "flat";
    case 3:
        return "flat-flat";
    case 4:
        return "sharp";
    case 5:
        return "double-sharp";
    default:
        return nullptr;
    }
}

// The articulations a note mark's glyphs show.
void AddArticulations(std::string const& glyphs, std::vector<std::string>& out)
{
    // Each byte of the text is compared with the known glyph codes, and a byte that matches none
    // adds nothing. Tenuto with staccato has its own MusicXML name, detached-legato, while an
    // accent joined with either of them has none and becomes two entries.
    for (char const c : glyphs) {
        auto const code = static_cast<std::uint8_t>(c);
        auto is = [code](MusicGlyph glyph) { return code == GlyphCode(glyph); };
        if (is(MusicGlyph::Staccato)) {
            out.push_back("staccato");
        } else if (is(MusicGlyph::Tenuto)) {
            out.push_back("tenuto");
        } else if (is(MusicGlyph::Accent)) {
            out.push_back("accent");
        } else if (is(MusicGlyph::MarcatoBelow) || is(MusicGlyph::MarcatoOpen) || is(MusicGlyph::MarcatoHeavyDown)
            || is(MusicGlyph::MarcatoHeavyUp)) {
            out.push_back("strong-accent");
        } else if (is(MusicGlyph::StaccatissimoDown) || is(MusicGlyph::StaccatissimoUp)) {
            out.push_back("staccatissimo");
        } else if (is(MusicGlyph::TenutoOverStaccato) || is(MusicGlyph::StaccatoOverTenuto)) {
            out.push_back("detached-legato");
        } else if (is(MusicGlyph::AccentStaccatoBelow) || is(MusicGlyph::AccentStaccatoAbove)) {
            out.push_back("accent");
            out.push_back("staccato");
        } else if (is(MusicGlyph::AccentTenutoBelow) || is(MusicGlyph::AccentTenutoAbove)) {
            out.push_back("accent");
            out.push_back("tenuto");
        }
    }
}

} // namespace

// A duration set by PlanSignEvent for a two-chord tremolo wins over the voice's own, so PlanExtras
// has to run first. The floor of 1 keeps a voice from being written with no length, which MusicXML
// does not allow for a duration.
std::int32_t Exporter::VoiceDuration(
    TrackPlan const& plan, std::int32_t index, TVoice const& voice, std::int32_t measure_length) const
{
    if (auto found = plan.extras.find(index); found != plan.extras.end() && found->second.durationOverride)
        return *found->second.durationOverride;
    return std::max(SoundingDuration(voice, measure_length), 1);
}

namespace {

using EventIndex = std::unordered_map<std::int32_t, std::int32_t>;

// A tied note ties into the next chord that has a note on its staff step, across barlines: the
// ties into this chord end here before the chord's own ties start.
void PlanTies(TrackPlan& plan, std::int32_t index, TNoteWork const& work, std::array<bool, 256>& tied)
{
    // The starts are collected aside and applied last. If they were set in tied at once, the
    // clearing pass below would wipe them, and a chord tied on both sides would lose its outgoing
    // tie.
    std::array<std::uint8_t, VoiceCount * MaxNotesPerVoice> starts {};
    std::size_t start_count = 0;
    for (int v = 0; v < VoiceCount; ++v) {
        auto const& voice = work.Voice(v);
        if (!voice.Present || voice.Sounding == 0)
            continue;
        for (auto const& note : voice.notes()) {
            // The key packs event index and staff step into one number, event 5 and step 40 giving
            // 1320; WriteVoice builds the same key. The array is shared by all voices, so a tie
            // begun in one voice can end in another.
            if (tied[note.StaffStep])
                plan.tieStops.insert(std::int64_t { index } * 256 + note.StaffStep);
            if (note.Tie != 0)
                starts[start_count++] = note.StaffStep;
        }
    }
    for (int v = 0; v < VoiceCount; ++v) {
        if (work.Voice(v).Present && work.Voice(v).Sounding != 0) {
            // Only the steps sounded here are cleared; a tie on another step stays open until a
            // later chord has a note there.
            for (auto const& note : work.Voice(v).notes())
                tied[note.StaffStep] = false;
        }
    }
    for (std::size_t s = 0; s < start_count; ++s)
        tied[starts[s]] = true;
}

// The chord each voice slot belongs to, and the percussion sounds a drum track uses.
void PlanVoices(TrackPlan& plan, std::int32_t index, TNoteWork const& work, EventIndex& voice_event)
{
    for (int v = 0; v < VoiceCount; ++v) {
        auto const& voice = work.Voice(v);
        if (!voice.Present)
            continue;
        // Voices that rest are entered too, so that a mark naming one still finds its chord. If an
        // id occurs twice, emplace keeps the first event.
        voice_event.emplace(voice.VoiceId, index);
        if (plan.track->Percussion == 1 && voice.Sounding != 0) {
            for (auto const& note : voice.notes()) {
                // WritePitch treats key 48 as C of octave 4, so adding 12 gives the MIDI number,
                // 60 for middle C. WritePitch looks the instrument up by the same sum, and both
                // places must change together. A key used again keeps its one entry.
                std::int32_t const key = note.SoundingKey + 12;
                plan.drums.emplace(key, plan.id + "-I" + std::to_string(key));
            }
        }
    }
}

// What a sign between the chords adds to the chords around it, or the span it ends.
void PlanSignEvent(TrackPlan& plan, std::int32_t i, std::int32_t length)
{
    // Signs are resolved here by index, looking backwards or forwards from event i. A sign that
    // finds no chord to attach to is dropped.
    auto const& track = *plan.track;
    auto const& event = *track.Event(i);
    switch (event.Kind) {
    case EventKind::RolledChord: {
        std::int32_t const next = NextSoundingChord(track, i, Graces::Excluded);
        if (next >= 0) {
            plan.extras[next].arpeggio = true;
            plan.extras[next].arpeggioDown = RolledChordPayload { event.payload() }.Arrow() == 1;
        }
        break;
    }
    case EventKind::TwoChordTremolo: {
        std::int32_t const before = PreviousSoundingChord(track, i, Graces::Excluded);
        std::int32_t const after = NextSoundingChord(track, i, Graces::Excluded);
        if (before < 0 || after < 0)
            break;
        // The two chords alternate through the first chord's time: each is written as half of it.
        std::int32_t const whole = EventDuration(track, before, length);
        // An odd length gives the extra tick to the first half: 961 splits into 481 and 480. The
        // second chord starts at the first one's start plus 481, so the two meet without a gap.
        std::int32_t const first_half = whole - whole / 2;
        auto& first = plan.extras[before];
        // At least one stroke is stored because WriteVoice and the ornaments take a count above 0
        // as the sign that the chord belongs to a tremolo.
        first.twoChordTremolo = std::max<std::int32_t>(TwoChordTremoloPayload { event.payload() }.Strokes(), 1);
        first.durationOverride = first_half;
        // The reference first is still read after this lookup may have added an entry, so extras
        // must be a container whose references survive insertion, as std::map and
        // std::unordered_map do.
        auto& second = plan.extras[after];
        second.twoChordStop = true;
        second.twoChordTremolo = first.twoChordTremolo;
        second.startOverride = track.Event(before)->StartTime + first_half;
        second.durationOverride = std::max(whole / 2, 1);
        break;
    }
    case EventKind::BreathMark:
    case EventKind::Fermata: {
        std::int32_t const before = PreviousSoundingChord(track, i, Graces::Excluded);
        if (before < 0)
            break;
        if (event.Kind == EventKind::BreathMark) {
            plan.extras[before].breath = true;
        } else {
            plan.extras[before].fermata = true;
            plan.extras[before].fermataBelow = !BreathFermataPayload { event.payload() }.Above();
        }
        break;
    }
    case EventKind::OctaveLine: {
        OctaveLinePayload const line { event.payload() };
        std::int32_t const last = NthNextSoundingChord(track, i, line.ChordCount());
        // The shift is in octaves and is added to the written octave by WritePitch; styles other
        // than 0 and 1 move nothing but still get their stop.
        std::int32_t const shift = line.Style() == 0 ? 1 : line.Style() == 1 ? -1 : 0;
        if (last < 0)
            break;
        for (std::int32_t j = i + 1; j <= last; ++j) {
            if (IsChordKind(track.Event(j)->Kind) && shift != 0)
                plan.extras[j].octaveShift = shift;
        }
        // Stops are filed under the event after the last one covered, so the index can equal
        // EventCount, one past the final event.
        plan.stops[last + 1].push_back(SpanStop::OctaveShift);
        break;
    }
    case EventKind::CrescendoHairpin:
    case EventKind::DecrescendoHairpin: {
        std::int32_t const span = HairpinPayload { event.payload() }.Span();
        // A hairpin at event 10 with span 4 stops at 14. With no span it covers the next chord: a
        // chord at 11 gives a stop at 12. If there is no such chord, the clamp still puts the stop
        // at i + 1, after the hairpin's own event.
        std::int32_t end = span > 0 ? i + span : NextSoundingChord(track, i, Graces::Excluded) + 1;
        end = std::clamp(end, i + 1, track.EventCount());
        plan.stops[end].push_back(SpanStop::Wedge);
        break;
    }
    default:
        break;
    }
}

// Slurs take the lowest number that no open slur holds, as MusicXML numbers overlapping slurs.
void PlanSlurs(TrackPlan& plan, EventIndex const& event_index)
{
    auto const& track = *plan.track;
    struct Slur {
        std::int32_t start;
        std::int32_t end;
    };
    std::vector<Slur> slurs;
    for (auto const& slur : track.Slurs) {
        auto start = event_index.find(slur.StartEventId);
        auto end = event_index.find(slur.EndEventId);
        // Slurs whose ends are unknown, coincide or run backwards are left out, so each slur kept
        // has its start before its stop.
        if (start == event_index.end() || end == event_index.end() || end->second <= start->second)
            continue;
        if (!IsChordKind(track.Event(start->second)->Kind) || !IsChordKind(track.Event(end->second)->Kind))
            continue;
        slurs.push_back({ start->second, end->second });
    }
    // Numbers are handed out in one sweep from left to right, which needs the slurs ordered by
    // start; slurs with the same start keep their stored order.
    std::stable_sort(slurs.begin(), slurs.end(), [](Slur const& a, Slur const& b) { return a.start < b.start; });
    std::vector<std::pair<std::int32_t, std::int32_t>> open; // end index, number
    for (auto const& slur : slurs) {
        // A slur ending on the chord where the next begins frees its number: 3 to 7 and 7 to 9
        // both get 1, whereas 3 to 9 and 5 to 7 get 1 and 2.
        std::erase_if(open, [&](auto const& entry) { return entry.first <= slur.start; });
        std::int32_t number = 1;
        // MusicXML numbers run from 1 to 16, so the search stops there and any further overlapping
        // slur shares 16.
        while (number < 16 && std::any_of(open.begin(), open.end(), [&](auto const& e) { return e.second == number; }))
            ++number;
        open.emplace_back(slur.end, number);
        plan.extras[slur.start].slurStarts.push_back(number);
        plan.extras[slur.end].slurStops.push_back(number);
    }
}

// A trill on a chord, and the wavy line that runs to the last chord of its span.
void PlanTrills(TrackPlan& plan, EventIndex const& event_index)
{
    auto const& track = *plan.track;
    for (auto const& trill : track.Trills) {
        auto found = event_index.find(trill.StartEventId);
        if (found == event_index.end() || !IsChordKind(track.Event(found->second)->Kind))
            continue;
        auto& extras = plan.extras[found->second];
        extras.trill = true;
        if (trill.SpanEvents > 0) {
            // The span is cut at the last event and then walked back to a chord. A trill at 10
            // with span 3 whose event 13 is a barline ends its line on a chord at 12. If only the
            // starting chord is left, the trill stands without a line.
            std::int32_t end = std::min(found->second + trill.SpanEvents, track.EventCount() - 1);
            while (end > found->second && !IsChordKind(track.Event(end)->Kind))
                --end;
            if (end > found->second) {
                extras.wavyStart = true;
                plan.extras[end].wavyStop = true;
            }
        }
    }
}

// The annotations a track keeps beside its events: fermatas, breaths, dynamics, ornaments, note
// marks, chord symbols and lyrics, each on the chord (or voice slot) it names.
void PlanAnnotations(TrackPlan& plan, EventIndex const& event_index, EventIndex const& voice_event)
{
    auto const& track = *plan.track;
    // Gives null when the id is unknown or names something other than a chord; otherwise it
    // creates the chord's entry if there is none yet.
    auto on_event = [&](std::int32_t id) -> ChordExtras* {
        auto found = event_index.find(id);
        if (found == event_index.end() || !IsChordKind(track.Event(found->second)->Kind))
            return nullptr;
        return &plan.extras[found->second];
    };
    // No check of the event kind is needed here, because PlanVoices is called for chord events
    // only.
    auto on_voice = [&](std::int32_t id) -> ChordExtras* {
        auto found = voice_event.find(id);
        return found == voice_event.end() ? nullptr : &plan.extras[found->second];
    };

    for (auto const& fermata : track.Fermatas) {
        if (auto* extras = on_event(fermata.EventId)) {
            extras->fermata = true;
            extras->fermataBelow = fermata.int24 != 1;
        }
    }
    // Dynamics, chord symbols and lyrics are filed by event id, while extras are filed by event
    // index; a lookup with the wrong one would find another event's data or none.
    for (auto const& dynamic : track.Dynamics)
        plan.dynamicMarks[dynamic.EventId].emplace_back(dynamic.Text, dynamic.Velocity);
    for (auto const& breath : track.Breaths) {
        if (auto* extras = on_event(breath.EventId))
            extras->breath = true;
    }
    PlanTrills(plan, event_index);
    for (auto const& mordent : track.Mordents) {
        if (auto* extras = on_voice(mordent.VoiceId)) {
            // An auxiliary note above is the inverted mordent (no stroke), one below the mordent.
            if (static_cast<std::int8_t>(mordent.Interval) >= 0 && mordent.byte17 == 0)
                extras->invertedMordent = true;
            else
                extras->mordent = true;
        }
    }
    for (auto const& turn : track.Turns) {
        if (auto* extras = on_voice(turn.VoiceId)) {
            if (turn.TurnKind >= 4)
                extras->invertedTurn = true;
            else
                extras->turn = true;
        }
    }
    for (auto const& mark : track.NoteMarks) {
        if (auto* extras = on_voice(mark.VoiceId))
            AddArticulations(mark.Text, extras->articulations);
    }
    for (auto const& symbol : track.Chords) {
        if (!symbol.Text.empty())
            plan.chordSymbols[symbol.EventId].push_back(symbol.Text);
    }
    // Going verse by verse leaves each event's syllables in verse order, the order in which
    // WriteLyrics writes them.
    for (std::int32_t verse = 0; verse < LyricVerseCount; ++verse) {
        for (auto const& syllable : track.Lyrics[static_cast<std::size_t>(verse)])
            plan.lyrics[syllable.EventId].emplace_back(verse, syllable.Text);
    }
}

// Lyrics go with the first voice slot that sounds, and so do the marks that belong to the whole
// chord (slurs, ornaments, articulations, fermatas): each is written once.
struct ChordLeads {
    // A value of -1 means no such voice, which matches no slot when WriteVoice compares.
    int lyricVoice { -1 };
    int leadVoice { -1 };
};

ChordLeads FindChordLeads(TNoteWork const& work)
{
    ChordLeads leads;
    // The loop ends at the first sounding voice, which also takes over the lead: with a rest in
    // slot 0 and notes in slot 1, both leads are 1. If all present voices rest, the first of them
    // leads, so a fermata still has a place, and no voice takes the lyrics.
    for (int u = 0; u < VoiceCount && leads.lyricVoice < 0; ++u) {
        auto const& other = work.Voice(u);
        if (other.Present && leads.leadVoice < 0)
            leads.leadVoice = u;
        if (other.Present && other.Sounding != 0 && other.NoteCount > 0)
            leads.lyricVoice = u;
    }
    if (leads.lyricVoice >= 0)
        leads.leadVoice = leads.lyricVoice;
    return leads;
}

// Where a voice's tuplet bracket opens and closes, and the proportion its notes are written with
// (none when normal is 0).
struct TupletMarks {
    bool start { false };
    bool stop { false };
    std::int32_t actual { 0 };
    std::int32_t normal { 0 };
};

// Tuplet brackets open on the first chord of a group and close on the one marked last; `open`
// carries the voice slot's open bracket from chord to chord.
TupletMarks FollowTuplet(TVoice const& voice, bool grace, bool& open)
{
    TupletMarks marks;
    // A triplet's first chord finds the bracket closed and starts it, the second changes nothing,
    // and the third, at position 3, stops it. A grace chord skips both branches, so one inside the
    // group does not break the bracket.
    if (!grace && voice.TupletPosition != 0 && voice.TupletKind >= 2 && voice.TupletKind <= 12) {
        marks.normal = TupletNormalNotes(voice.TupletKind, voice.TupletBase, marks.actual);
        marks.start = !open;
        marks.stop = voice.TupletPosition == 3;
        open = !marks.stop;
    } else if (!grace) {
        // A chord outside any tuplet ends a group that had no last chord, so that the next group
        // opens a bracket of its own.
        open = false;
    }
    return marks;
}

// The written pitch of a note (unpitched on a drum track); returns the drum's instrument id.
std::string WritePitch(
    XmlWriter& xml, TrackPlan const& plan, TNote const& note, std::int32_t clef_offset, std::int32_t octave_shift)
{
    // The sum counts scale steps up from the C of octave 0: 30 gives octave 4 and degree 2, the E
    // with base key 52. A sounding key of 53 then makes it E sharp.
    std::int32_t const f = note.StaffStep + clef_offset;
    std::int32_t octave = FloorDiv(f, 7);
    std::int32_t const degree = f - octave * 7;
    if (plan.track->Percussion == 1) {
        xml.Open("unpitched");
        xml.Element("display-step", StepNames[static_cast<std::size_t>(degree)]);
        xml.Element("display-octave", std::clamp(octave, 0, 9));
        xml.Close();
        // An empty result, here or for a pitched note, tells WriteVoice to write no instrument
        // element.
        if (auto drum = plan.drums.find(note.SoundingKey + 12); drum != plan.drums.end())
            return drum->second;
        return {};
    }
    std::int32_t const base = 12 * octave + ScaleSemitones[static_cast<std::size_t>(degree)];
    std::int32_t alter = note.SoundingKey - base;
    std::size_t step = static_cast<std::size_t>(degree);
    if (alter < -2 || alter > 2) {
        // A key the written step cannot reach: spelled from the key itself.
        std::int32_t const key = note.SoundingKey;
        // Maps the twelve semitones to letters using sharps only: key 61 has remainder 1, so it
        // becomes C with alter 1 in octave 5. The remainder serves as an index, so the key must
        // not be negative.
        static constexpr std::array<std::int32_t, 12> Letters = { 0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6 };
        step = static_cast<std::size_t>(Letters[static_cast<std::size_t>(key % 12)]);
        octave = key / 12;
        alter = key % 12 - ScaleSemitones[step];
    }
    // The shift comes after the alteration has been found, so an octave line changes the octave
    // number and leaves the spelling alone. MusicXML octaves run from 0 to 9, hence the clamp.
    octave += octave_shift;
    xml.Open("pitch");
    xml.Element("step", StepNames[step]);
    if (alter != 0)
        xml.Element("alter", alter);
    xml.Element("octave", std::clamp(octave, 0, 9));
    xml.Close();
    return {};
}

// A beam continued or ended without a begin starts where it is found; `open` carries the voice
// slot's open beam from chord to chord.
void WriteBeam(XmlWriter& xml, TVoice const& voice, bool& open)
{
    char const* beam = voice.BeamState == 2 ? "begin" : voice.BeamState == 3 ? "continue" : "end";
    // With no beam open, a continue becomes a begin, while an end writes nothing, since a beam of
    // one note has no partner to join.
    if (!open && voice.BeamState != 2)
        beam = voice.BeamState == 3 ? "begin" : nullptr;
    if (beam) {
        xml.Element("beam", beam, { { "number", "1" } });
        open = voice.BeamState != 1;
    }
}

// What the notations of one written note hold: ties, slurs, tuplets, ornaments, articulations,
// fermatas and arpeggios.
struct NoteNotations {
    // The voice and extras are held by reference, so they must outlive this object. The note is
    // null for a rest.
    TVoice const& voice;
    TNote const* note;
    ChordExtras const& extras;
    TupletMarks tuplet;
    bool first { false };
    bool lead { false };
    bool tieStop { false };
    bool chordOrnaments { false };
    bool ornaments { false };
    bool articulations { false };
    bool fretted { false };

    NoteNotations(TVoice const& voice_, TNote const* note_, ChordExtras const& extras_, TupletMarks tuplet_,
        bool first_, bool lead_, bool tie_stop)
        : voice(voice_)
        , note(note_)
        , extras(extras_)
        , tuplet(tuplet_)
        , first(first_)
        , lead(lead_)
        , tieStop(tie_stop)
    {
        // Ornaments of the whole chord go on the lead note alone, while single-note tremolo
        // strokes belong to each voice and go on its first note.
        chordOrnaments = lead
            && (extras.trill || extras.wavyStart || extras.wavyStop || extras.mordent || extras.invertedMordent
                || extras.turn || extras.invertedTurn || extras.twoChordTremolo > 0);
        ornaments = chordOrnaments || (first && voice.TremoloStrokes > 0);
        articulations = lead && (!extras.articulations.empty() || extras.breath);
        // A fret number sits on its string's line: the top line is the first string, two staff steps
        // apart each, and the line of step 40 is the top one.
        fretted = note && note->HeadKind >= FretHeadBase;
    }

    bool Any() const
    {
        // This test must cover everything WriteNotations can write: a mark added there but not
        // here would be lost on notes that carry nothing else. In return, no empty notations
        // element is written.
        return fretted || (note && (note->Tie != 0 || tieStop)) || (first && (tuplet.start || tuplet.stop))
            || (lead && (!extras.slurStarts.empty() || !extras.slurStops.empty() || extras.fermata)) || ornaments
            || articulations || (note && extras.arpeggio);
    }
};

void WriteOrnaments(XmlWriter& xml, NoteNotations const& marks)
{
    auto const& extras = marks.extras;
    // False when a voice other than the lead comes here for its own tremolo strokes; the chord's
    // ornaments must then stay out, or they would appear twice.
    bool const chord = marks.chordOrnaments;
    xml.Open("ornaments");
    if (chord && extras.trill)
        xml.Element("trill-mark");
    if (chord && extras.turn)
        xml.Element("turn");
    if (chord && extras.invertedTurn)
        xml.Element("inverted-turn");
    if (chord && extras.mordent)
        xml.Element("mordent");
    if (chord && extras.invertedMordent)
        xml.Element("inverted-mordent");
    if (chord && extras.wavyStart)
        xml.Element("wavy-line", {}, { { "type", "start" } });
    if (chord && extras.wavyStop)
        xml.Element("wavy-line", {}, { { "type", "stop" } });
    // A two-chord tremolo takes the place of the voice's own strokes. MusicXML allows at most 8
    // marks, hence the limit.
    if (chord && extras.twoChordTremolo > 0)
        xml.Element("tremolo", std::to_string(std::min(extras.twoChordTremolo, 8)),
            { { "type", extras.twoChordStop ? "stop" : "start" } });
    else if (marks.voice.TremoloStrokes > 0)
        xml.Element("tremolo", std::to_string(std::min<int>(marks.voice.TremoloStrokes, 8)), { { "type", "single" } });
    xml.Close();
}

void WriteNotations(XmlWriter& xml, NoteNotations const& marks)
{
    auto const& extras = marks.extras;
    TNote const* note = marks.note;
    xml.Open("notations");
    if (marks.tieStop)
        xml.Element("tied", {}, { { "type", "stop" } });
    if (note && note->Tie != 0)
        xml.Element("tied", {}, { { "type", "start" } });
    if (marks.lead) {
        // Stops go before starts because PlanSlurs can give the same number to a slur ending and
        // one beginning on this chord.
        for (std::int32_t number : extras.slurStops)
            xml.Element("slur", {}, { { "type", "stop" }, { "number", std::to_string(number) } });
        for (std::int32_t number : extras.slurStarts)
            xml.Element("slur", {}, { { "type", "start" }, { "number", std::to_string(number) } });
    }
    if (marks.first) {
        if (marks.tuplet.start)
            xml.Element("tuplet", {},
                { { "type", "start" }, { "bracket", "yes" },
                    { "placement", marks.voice.TupletSide == 1 ? "above" : "below" } });
        if (marks.tuplet.stop)
            xml.Element("tuplet", {}, { { "type", "stop" } });
    }
    if (marks.ornaments)
        WriteOrnaments(xml, marks);
    if (marks.articulations) {
        xml.Open("articulations");
        for (auto const& name : extras.articulations)
            xml.Element(name);
        if (extras.breath)
            xml.Element("breath-mark");
        xml.Close();
    }
    if (marks.fretted) {
        xml.Open("technical");
        // Strings lie two staff steps apart: step 40 is string 1, 38 is string 2 and 30 is string
        // 6. A step above the top line is held at string 1.
        xml.Element("string", std::max(1, (TopStringStep - note->StaffStep) / 2 + 1));
        xml.Element("fret", note->HeadKind - FretHeadBase);
        xml.Close();
    }
    if (marks.lead && extras.fermata)
        xml.Element("fermata", {}, { { "type", extras.fermataBelow ? "inverted" : "upright" } });
    // MusicXML marks an arpeggio on every note it includes, so unlike the fermata this is not
    // limited to the lead note.
    if (note && extras.arpeggio)
        xml.Element("arpeggiate", {},
            extras.arpeggioDown ? std::vector<XmlAttribute> { { "direction", "down" } } : std::vector<XmlAttribute> {});
    xml.Close();
}

} // namespace

void Exporter::PlanExtras(TrackPlan& plan)
{
    auto const& track = *plan.track;
    EventIndex event_index;
    EventIndex voice_event;
    event_index.reserve(static_cast<std::size_t>(track.EventCount()));
    TNoteWork work;
    std::int32_t length = track.DefaultMeasureLength;
    // Lives across the whole walk, one flag per staff step, so that a tie can reach over barlines
    // and other events.
    std::array<bool, 256> tied {};
    for (std::int32_t i = 0; i < track.EventCount(); ++i) {
        auto const& event = *track.Event(i);
        // The length is brought up to date before the event is used, as PlanSignEvent needs the
        // current measure's length to split a tremolo.
        length = MeasureLengthAfter(event, length);
        event_index.emplace(event.EventId, i);
        if (IsChordKind(event.Kind)) {
            work.Decode(event.payload());
            // Grace chords are passed over, so a tie runs across them to the next full chord.
            if (event.Kind == EventKind::Chord)
                PlanTies(plan, i, work, tied);
            PlanVoices(plan, i, work, voice_event);
        } else {
            PlanSignEvent(plan, i, length);
        }
    }
    // Slurs, trills and marks may name events anywhere in the track, so they wait until both id
    // maps are complete.
    PlanSlurs(plan, event_index);
    PlanAnnotations(plan, event_index, voice_event);
}

void Exporter::WriteVoice(TrackPlan const& plan, std::int32_t index, TNoteWork const& work, int v,
    std::int32_t measure_length, std::int32_t duration)
{
    auto const& track = *plan.track;
    auto const& event = *track.Event(index);
    TVoice const& voice = work.Voice(v);
    bool const grace = IsGraceKind(event.Kind);
    bool const rest = voice.Sounding == 0 || voice.NoteCount == 0;
    // Stands in for a chord without an entry, since the plan is const and cannot gain one here. It
    // must live as long as the extras reference.
    ChordExtras const none;
    auto const found = plan.extras.find(index);
    ChordExtras const& extras = found == plan.extras.end() ? none : found->second;
    // An undotted rest of 3840 ticks outside a tuplet is written as a measure rest, and its type
    // is then left out.
    bool const whole_rest = rest && voice.Duration == 3840 && voice.TupletPosition == 0 && voice.Dots == 0;
    ChordLeads const leads = FindChordLeads(work);
    // Called once per voice and not once per note, because it changes the open flag: a second call
    // for the same chord would see the bracket it had just opened.
    TupletMarks const tuplet = FollowTuplet(voice, grace, m_tupletOpen[static_cast<std::size_t>(v)]);
    char const* const type = TypeName(voice.Duration);
    bool const beamable = voice.Duration < 960 && !rest;

    std::int32_t const count = rest ? 1 : voice.NoteCount;
    for (std::int32_t n = 0; n < count; ++n) {
        TNote const* note = rest ? nullptr : &voice.Notes[static_cast<std::size_t>(n)];
        // The schema fixes the order of a note's children, from grace and chord through pitch,
        // duration, tie, voice and type to beam, notations and lyric. A new element has to go in
        // at its own place.
        m_xml.Open("note");
        if (grace) {
            bool const slash = voice.GraceStyle == 1 || voice.GraceStyle == 4;
            m_xml.Element(
                "grace", {}, slash ? std::vector<XmlAttribute> { { "slash", "yes" } } : std::vector<XmlAttribute> {});
        }
        if (n > 0)
            m_xml.Element("chord");
        std::string instrument;
        if (rest) {
            m_xml.Element("rest", {},
                whole_rest ? std::vector<XmlAttribute> { { "measure", "yes" } } : std::vector<XmlAttribute> {});
        } else {
            instrument = WritePitch(m_xml, plan, *note, m_clefOffset, extras.octaveShift);
        }
        // Grace notes take no time: they have no duration here and do not move the cursor at the
        // end.
        if (!grace)
            m_xml.Element("duration", duration);
        bool const tie_stop = note && plan.tieStops.contains(std::int64_t { index } * 256 + note->StaffStep);
        // The tie element carries the sound and the tied element in the notations carries the
        // drawn curve, so both are written from the same test.
        if (tie_stop)
            m_xml.Element("tie", {}, { { "type", "stop" } });
        if (note && note->Tie != 0)
            m_xml.Element("tie", {}, { { "type", "start" } });
        if (!instrument.empty())
            m_xml.Element("instrument", {}, { { "id", instrument } });
        m_xml.Element("voice", v + 1);
        if (!whole_rest) {
            m_xml.Element("type", type);
            for (int d = 0; d < std::min<int>(voice.Dots, 4); ++d)
                m_xml.Element("dot");
        }
        if (note) {
            if (char const* accidental = AccidentalName(note->Accidental))
                m_xml.Element("accidental", accidental);
        }
        if (tuplet.normal > 0 || extras.twoChordTremolo > 0) {
            // Each chord of a two-chord tremolo shows the full written value but lasts half of it,
            // hence 2 in the time of 1. A tuplet's own proportion comes first if both apply.
            m_xml.Open("time-modification");
            m_xml.Element("actual-notes", tuplet.normal > 0 ? tuplet.actual : 2);
            m_xml.Element("normal-notes", tuplet.normal > 0 ? tuplet.normal : 1);
            m_xml.Close();
        }
        if (!rest && voice.Duration < 3840) {
            char const* stem = voice.StemDirection == 1 ? "down" : voice.StemDirection == 2 ? "up" : "none";
            m_xml.Element("stem", stem);
        }
        if (note && track.Percussion == 1 && note->HeadKind == 1)
            m_xml.Element("notehead", "x");
        // The beam goes on the first note only, as the other notes of the chord share its stem.
        // Rests and values of a quarter or longer get none and leave the open flag as it was.
        if (n == 0 && beamable && voice.BeamState != 0)
            WriteBeam(m_xml, voice, m_beamOpen[static_cast<std::size_t>(v)]);

        bool const first = n == 0;
        NoteNotations const marks { voice, note, extras, tuplet, first, first && v == leads.leadVoice, tie_stop };
        if (marks.Any())
            WriteNotations(m_xml, marks);
        if (first && v == leads.lyricVoice && !grace)
            WriteLyrics(plan, event.EventId);
        m_xml.Close();
    }
    (void)measure_length;
    // Advances once per voice and not per note, since the notes of a chord share one duration;
    // rests advance it too.
    if (!grace)
        m_cursor += duration;
}

} // namespace nv::musicxml
