/*
 * Turns the events of one score track at a time into timed MIDI entries: a chord is decoded into
 * its voices, and each sounding note is then played as a tremolo, dropped as the continuation of a
 * tie, ornamented or played as written. InitialEvents leaves no track selected, so BeginTrack has
 * to run before the methods that play an event, which use the track without a check. Tempo, grace
 * debt and octave line carry over from event to event, so events have to arrive in play order.
 * Lengths are worked out in 64 bits, and the final times wrap to 32 when an entry is added.
 */
#include "playback/midi_generation.h"

#include "document/event_payloads.h"
#include "document/note_work.h"
#include "document/payload.h"
#include "document/track_queries.h"

#include <algorithm>
#include <string>

namespace nv::playback {

namespace {

constexpr std::uint8_t NoteOn = 0x90;
constexpr std::uint8_t NoteOff = 0x80;
constexpr std::uint8_t Controller = 0xB0;
constexpr std::uint8_t ProgramChangeStatus = 0xC0;
constexpr std::uint8_t TempoStatus = 0x51;
constexpr std::uint8_t VolumeController = 7;
constexpr std::uint8_t SustainController = 64;
constexpr std::uint8_t ReverbController = 91;
constexpr std::uint8_t ChorusController = 93;
constexpr std::int32_t OrnamentNote = 120;
constexpr std::int32_t TrillNote = 184;
constexpr std::int32_t RollStep = 120;
constexpr std::size_t TempoTextLength = 10;

// Score times and offsets are 32-bit values that a damaged file may push to the limits; sums
// wrap as the stored times do.
std::int32_t wrap32(std::int64_t value)
{
    // The unsigned steps keep the low 32 bits, so 2147483648 comes back as -2147483648.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

std::int32_t performance_time(TNoteEvent const& event, std::int32_t offset)
{
    return wrap32(static_cast<std::int64_t>(event.StartTime) + offset);
}

std::uint8_t key_plus(std::uint8_t key, std::int32_t add)
{
    // Unsigned arithmetic makes a negative add work modulo 256: key 60 with -12 gives 48, while
    // key 5 with -12 gives 249, as nothing is clamped here.
    return static_cast<std::uint8_t>((static_cast<std::uint32_t>(key) + static_cast<std::uint32_t>(add)) & 0xff);
}

// A written value with one or two dots; three or more dots leave it as written.
std::int64_t dotted(std::int64_t d, std::uint8_t dots)
{
    // Each half is rounded down on its own: 15 with two dots gives 15 + 7 + 3 = 25.
    if (dots == 1)
        return d + d / 2;
    if (dots == 2)
        return d + d / 2 + d / 4;
    return d;
}

// The style of a grace chord as the start times take it: the last voice slot whose style is set.
std::uint8_t last_grace_style(TNoteWork const& work)
{
    // The scan does not stop at the first hit, because a later style replaces an earlier one:
    // styles 1, 0, 3 in that order give 3.
    std::uint8_t style = 0;
    for (int v = 0; v < VoiceCount; ++v) {
        if (work.Voice(v).GraceStyle != 0)
            style = work.Voice(v).GraceStyle;
    }
    return style;
}

std::uint8_t first_present_grace_style(TNoteWork const& work)
{
    // Unlike last_grace_style, the first voice that is present decides even when its style is 0; a
    // style set in a later voice then has no effect on the written length.
    for (int v = 0; v < VoiceCount; ++v) {
        if (work.Voice(v).Present)
            return work.Voice(v).GraceStyle;
    }
    return 0;
}

bool voice_sounds(TVoice const& voice)
{
    return voice.Present && voice.Sounding != 0;
}

// The plain note's written length: dots, then the tuplet rule of the voice.
std::int64_t written_length(TVoice const& voice)
{
    // Only a copy is changed, since later steps still read the decoded voice. More than two dots
    // count as none, as in dotted, and Sounding is set to 1 whatever the voice holds.
    TVoice copy = voice;
    if (copy.Dots > 2)
        copy.Dots = 0;
    copy.Sounding = 1;
    return SoundingDuration(copy, WholeNote);
}

std::int32_t tremolo_note_length(TVoice const& voice)
{
    // Each stroke after the first halves the note: 1 to 4 strokes give 960, 480, 240 and 120. The
    // caller has to check that range first, because a shift by a negative count is undefined.
    std::int32_t c = 960 >> (voice.TremoloStrokes - 1);
    // The division comes before the multiplication and drops its remainder: for 7, a length of 960
    // becomes 137 * 4 = 548.
    switch (voice.TremoloTuplet) {
    case 3:
    case 23:
        return c / 3 * 2;
    case 5:
    case 25:
        return c / 5 * 4;
    case 6:
    case 26:
        return c / 6 * 4;
    case 7:
    case 27:
        return c / 7 * 4;
    default:
        return c;
    }
}

} // namespace

std::int32_t QuarterTempo(std::uint8_t unit, std::int32_t value)
{
    // The products are formed in 64 bits and wrapped afterwards, so a large value cannot overflow
    // on the way. A value of 60 gives 240 for unit 0 and 90 for unit 3. An unknown unit ignores
    // the value and gives 100, which is also what m_tempo starts with.
    std::int64_t const v = value;
    switch (unit) {
    case 0:
        return wrap32(4 * v);
    case 1:
        return wrap32(3 * v);
    case 2:
        return wrap32(2 * v);
    case 3:
        return wrap32(3 * v / 2);
    case 4:
        return value;
    case 5:
        return wrap32(3 * v / 4);
    case 6:
        return value / 2;
    case 7:
        // Seven, not eight: the dotted thirty-second unit has always been read this way, and
        // scores that use it are tuned to it.
        return wrap32(3 * v / 7);
    case 8:
        return value / 4;
    default:
        return 100;
    }
}

TMidiGenerator::TMidiGenerator(TNoteData const& document, TPlayState& state, TMidiEventList& list)
    : m_document(document)
    , m_state(state)
    , m_list(list)
{
}

std::uint8_t TMidiGenerator::Status(std::uint8_t base) const
{
    // A channel outside 0 to 15 (-1 for "no channel") makes every message of the track 0xFF,
    // which the port drops; or-ing a larger value would turn one message into another.
    std::int32_t const channel = m_track ? m_track->Channel : -1;
    if (channel < 0 || channel > 15)
        return 0xFF;
    return static_cast<std::uint8_t>(base | channel);
}

// Writes whatever m_tempo holds, so callers update it first. The value travels as decimal text,
// and the entry has -1 where a note has its track, event index and Kan.
void TMidiGenerator::AddTempo(std::int64_t time)
{
    std::string text = std::to_string(m_tempo);
    // Ten characters hold every non-negative 32-bit value, so only a negative number of ten digits
    // is cut.
    if (text.size() > TempoTextLength)
        text.resize(TempoTextLength);
    m_list.Add(
        { MidiEntryKind::Tempo, -1, -1, -1, std::move(text), Report::Listener, wrap32(time), TempoStatus, 0, 0 });
}

// Both entries get the same key, channel and velocity, so that the note-off matches its note-on.
// The times are compared before they wrap. A length of 0 passes the test and gives two entries at
// the same time.
void TMidiGenerator::AddNote(
    Source source, std::int64_t on, std::int64_t off, std::uint8_t key, std::uint8_t velocity, Report report)
{
    // A note that would end before it starts is not played at all: its note-off would come
    // first and leave the note hanging.
    if (off < on)
        return;
    m_list.Add({ MidiEntryKind::Note, m_track_index, source.index, source.kan, {}, report, wrap32(on), Status(NoteOn),
        key, velocity });
    m_list.Add({ MidiEntryKind::Note, m_track_index, source.index, source.kan, {}, report, wrap32(off), Status(NoteOff),
        key, velocity });
}

void TMidiGenerator::InitialEvents()
{
    m_tempo = QuarterTempo(m_document.TempoUnit, m_document.Tempo);
    for (std::int32_t t = 0; t < m_document.TrackCount(); ++t) {
        m_track_index = t;
        // Status reads the channel from m_track, so the track has to be set before its entries are
        // built.
        m_track = m_document.Track(t);
        // Only the low byte is kept: a volume of 300 goes out as 44.
        auto const volume = static_cast<std::uint8_t>(m_track->Volume & 0xff);
        auto const program = static_cast<std::uint8_t>(m_track->Program & 0xff);
        m_list.Add({ MidiEntryKind::Channel, t, -1, -1, {}, Report::Listener, 0, Status(Controller), VolumeController,
            volume });
        m_list.Add(
            { MidiEntryKind::Channel, t, -1, -1, {}, Report::Listener, 0, Status(ProgramChangeStatus), program, 0 });
    }
    // With no track selected, Status answers 0xFF until BeginTrack picks one.
    m_track_index = -1;
    m_track = nullptr;
    AddTempo(0);
}

void TMidiGenerator::BeginTrack(std::int32_t track_index)
{
    m_track_index = track_index;
    m_track = m_document.Track(track_index);
    // These two entries carry -1 as their track although their channel comes from the track just
    // selected.
    m_list.Add(
        { MidiEntryKind::Channel, -1, -1, -1, {}, Report::Listener, 0, Status(Controller), ReverbController, 100 });
    m_list.Add(
        { MidiEntryKind::Channel, -1, -1, -1, {}, Report::Listener, 0, Status(Controller), ChorusController, 30 });

    std::int32_t const count = m_track->EventCount();
    for (int v = 0; v < VoiceCount; ++v) {
        auto& previous = m_previous_sounding[static_cast<std::size_t>(v)];
        // Refilling with -1 also removes the values of the track before, whose event count may
        // differ.
        previous.assign(static_cast<std::size_t>(count), -1);
        std::int32_t last = -1;
        for (std::int32_t i = 0; i < count; ++i) {
            // The value is stored before the event itself is tested, so no event is its own
            // predecessor. When a slot sounds at events 2 and 5, events 3 to 5 hold 2 and event 6
            // holds 5.
            previous[static_cast<std::size_t>(i)] = last;
            if (IsSoundingChord(*m_track->Event(i), Graces::Excluded, v))
                last = i;
        }
    }
}

// A fermata takes two calls, with the caller keeping the state in between: the event that carries
// it halves the tempo, and the next one doubles it again, so 90 goes out as 45 and then as 90.
// Since the pending state is tested first, that next event only restores the tempo, even if it has
// a fermata of its own.
void TMidiGenerator::ApplyFermataRule(std::int32_t index, std::int32_t offset, Fermata& fermata)
{
    auto const& event = *m_track->Event(index);
    if (fermata == Fermata::Pending) {
        m_tempo = wrap32(static_cast<std::int64_t>(m_tempo) * 2);
        AddTempo(performance_time(event, offset));
        fermata = Fermata::Off;
    } else if (m_track->Fermatas.IndexOfOwner(event.EventId) >= 0) {
        m_tempo /= 2;
        AddTempo(performance_time(event, offset));
        fermata = Fermata::Pending;
    }
}

// Asks only the nearest earlier chord in which the same slot sounds, using the lookup BeginTrack
// built; a tie from an older chord does not reach past it.
bool TMidiGenerator::ContinuesTie(std::int32_t index, int slot, std::uint8_t step) const
{
    std::int32_t const previous = m_previous_sounding[static_cast<std::size_t>(slot)][static_cast<std::size_t>(index)];
    return previous >= 0 && ChordHasTiedStep(*m_track, previous, step);
}

// Follows the staff step from chord to chord for as long as the tie goes on. Each link measures
// anew from the first chord's start to the link's own end, so the time between chords is included:
// a first chord at 0 and a continuation at 960 lasting 480 give 1440. If no continuation is found,
// the length passed in comes back unchanged.
std::int64_t TMidiGenerator::TieSpan(std::int32_t index, std::uint8_t step, int slot, std::int64_t length)
{
    std::int64_t const start = m_track->Event(index)->StartTime;
    TNoteWork work;
    std::int32_t current = index;
    while (true) {
        NoteLocation const found = NextChordWithStep(*m_track, current, step);
        if (!found.found())
            break;
        auto const& event = *m_track->Event(found.event);
        work.Decode(event.payload());
        // holder refers into work, so it is good only until the next Decode; everything needed
        // from it is read before the loop goes round.
        TVoice const& holder = work.Voice(found.voice);
        // Chord looks this record up when it reaches the continuation and drops the note there, so
        // the key is not struck a second time.
        m_state.Ties.Add(found.event, step, holder.VoiceId);
        TVoice const& measured = slot >= 0 ? work.Voice(slot) : holder;
        length = static_cast<std::int64_t>(event.StartTime) - start + dotted(measured.Duration, measured.Dots);
        // The chain goes on when the continuation voice holds any tied note on the step, not only
        // the first one found there: a voice may hold the step twice (a unison), with only the
        // second note tied on.
        bool const tied_on = std::any_of(holder.notes().begin(), holder.notes().end(),
            [step](TNote const& note) { return note.StaffStep == step && note.Tie != 0; });
        if (!tied_on)
            break;
        current = found.event;
    }
    return length;
}

// The two chords take turns within the duration of the first; the second one's own start and
// duration are not used. With c as the length of one stroke, the first sounds at 0, 2c, 4c and the
// second at c, 3c, 5c. A duration of 960 with 3 strokes gives c = 120, and each chord is struck
// four times.
void TMidiGenerator::TwoChordTremolo(std::int32_t a, std::int32_t sign, std::int32_t b, int slot, std::int32_t offset)
{
    auto const& first = *m_track->Event(a);
    auto const& second = *m_track->Event(b);
    TNoteWork work_a;
    TNoteWork work_b;
    work_a.Decode(first.payload());
    work_b.Decode(second.payload());
    TVoice const& voice_a = work_a.Voice(slot);
    TVoice const& voice_b = work_b.Voice(slot);

    std::int64_t const start = performance_time(first, offset);
    std::int64_t const duration = voice_a.Duration;
    std::int64_t const end = start + duration;
    std::int32_t const strokes = TwoChordTremoloPayload { m_track->Event(sign)->payload() }.Strokes();
    std::int64_t c = 0;
    // From 960 up the strokes set a fixed pace. A shorter value is split in two: 480 gives c =
    // 240, with the first chord at 0 and the second at 240.
    if (duration >= 960) {
        c = strokes == 2 ? 240 : strokes == 3 ? 120 : 480;
    } else {
        // Without strokes the data does not say how fast to alternate; half the value, as with
        // strokes, keeps the two chords audible.
        c = duration / 2;
    }
    // A duration of 1 has 0 as its half, and the loops below would never move on.
    if (c <= 0)
        c = 1;
    // As a byte, a transposition of -12 reads 244. key_plus works modulo 256, so it still lowers
    // the key: 60 + 244 = 304 is kept as 48.
    std::int32_t const t = m_track->PlayTranspose & 0xff;

    Source const source_a { a, first.Kan };
    Source const source_b { b, second.Kan };
    if (voice_sounds(voice_a)) {
        for (std::int64_t on = start; on < end; on += 2 * c) {
            for (auto const& note : voice_a.notes())
                AddNote(source_a, on, on + c, key_plus(note.SoundingKey, t), voice_a.Velocity);
        }
    }
    if (voice_sounds(voice_b)) {
        for (std::int64_t on = start + c; on < end; on += 2 * c) {
            for (auto const& note : voice_b.notes())
                AddNote(source_b, on, on + c, key_plus(note.SoundingKey, t), voice_b.Velocity);
        }
    }
}

std::int32_t TMidiGenerator::TwoChordTremoloPartner(std::int32_t index, std::int32_t& sign) const
{
    sign = -1;
    for (std::int32_t j = index + 1; j < m_track->EventCount(); ++j) {
        EventKind const kind = m_track->Event(j)->Kind;
        if (kind == EventKind::Chord || IsBarlineKind(kind))
            break;
        if (kind == EventKind::TwoChordTremolo) {
            sign = j;
            break;
        }
    }
    // This search passes over barlines, so the partner may stand in a later measure. If no chord
    // follows, sign stays set although the result is -1.
    if (sign >= 0) {
        for (std::int32_t j = sign + 1; j < m_track->EventCount(); ++j) {
            if (m_track->Event(j)->Kind == EventKind::Chord)
                return j;
        }
    }
    return -1;
}

bool TMidiGenerator::PlayTremolo(ChordNote const& n)
{
    TVoice const& voice = n.voice;
    // The annotation is tested first and so wins over the voice's own strokes. The last repeat
    // keeps its full 120: a duration of 300 gives notes at 0, 120 and 240, the last one ending at
    // 360.
    if (m_track->Tremolos.IndexOfOwner(n.event.EventId) >= 0) {
        for (std::int64_t o = 0; o < voice.Duration; o += OrnamentNote)
            AddNote(n.source, n.start + o, n.start + o + OrnamentNote, n.key, voice.Velocity);
        return true;
    }
    if (voice.TremoloStrokes >= 1 && voice.TremoloStrokes <= 4) {
        std::int64_t const c = tremolo_note_length(voice);
        std::int64_t const d = voice.Duration;
        // Three or more dots count as two here: 960 with one dot ends after 1440, with two or more
        // after 1680.
        std::int64_t const end = n.start + d + (voice.Dots >= 1 ? d / 2 : 0) + (voice.Dots >= 2 ? d / 4 : 0);
        if (c > 0) {
            for (std::int64_t on = n.start; on < end; on += c)
                AddNote(n.source, on, on + c, n.key, voice.Velocity);
        }
        return true;
    }
    return false;
}

void TMidiGenerator::PlayTurn(ChordNote const& n, std::int32_t turn)
{
    auto const& object = m_track->Turns.Item(turn);
    TVoice const& voice = n.voice;
    std::uint8_t const key = n.key;
    // Places 0, 2 and 4 stay on the main note. Places 1 and 3 get the neighbours, upper first for
    // kinds up to 3 and lower first for 4 to 7; a higher kind leaves all five on the main note.
    std::array<std::uint8_t, 5> keys { key, key, key, key, key };
    if (object.TurnKind <= 3) {
        keys[1] = key_plus(n.note.SoundingKey, object.UpperInterval + n.transpose);
        keys[3] = key_plus(n.note.SoundingKey, object.LowerInterval + n.transpose);
    } else if (object.TurnKind <= 7) {
        keys[1] = key_plus(n.note.SoundingKey, object.LowerInterval + n.transpose);
        keys[3] = key_plus(n.note.SoundingKey, object.UpperInterval + n.transpose);
    }
    std::int64_t const r = voice.Duration;
    std::int64_t const start = n.start;
    if (object.TurnStyle == 0) {
        // Four notes of 120 come first and the fifth takes the rest: a duration of 960 gives 120
        // four times and then 480.
        std::int64_t o = 0;
        int i = 0;
        for (; i < 4 && r - o > OrnamentNote; ++i, o += OrnamentNote)
            AddNote(n.source, start + o, start + o + OrnamentNote, keys[i], voice.Velocity);
        if (i == 4 && r - o > 0)
            AddNote(n.source, start + o, start + r, keys[4], voice.Velocity);
    } else if (object.TurnStyle == 1) {
        // The main note is held first and the other four fill the last 480: a duration of 960
        // holds it for 480. The quotient exceeds 4 only from 600 up; below that the held note has
        // length 0 and the other four begin at once.
        std::int64_t const first = r / OrnamentNote > 4 ? r - 4 * OrnamentNote : 0;
        AddNote(n.source, start, start + first, keys[0], voice.Velocity);
        for (int i = 1; i < 5; ++i) {
            std::int64_t const on = start + first + (i - 1) * OrnamentNote;
            AddNote(n.source, on, on + OrnamentNote, keys[i], voice.Velocity);
        }
    }
}

// Trills are looked up by event and so reach the notes of all its voices, while mordents and turns
// are looked up by voice and affect only the notes of that voice.
bool TMidiGenerator::PlayOrnaments(ChordNote const& n)
{
    TVoice const& voice = n.voice;
    std::int32_t const index = n.source.index;
    std::uint8_t const step = n.note.StaffStep;
    bool played = false;
    std::int32_t const trill = m_track->Trills.IndexOfOwner(n.event.EventId);
    if (trill >= 0) {
        played = true;
        std::int64_t length = voice.Duration;
        // A tied trill runs on over the whole chain. Slot -1 has each continuation measured by the
        // voice in which it was found.
        if (n.note.Tie != 0)
            length = TieSpan(index, step, -1, length);
        std::uint8_t const upper = key_plus(n.note.SoundingKey, m_track->Trills.Item(trill).Interval + n.transpose);
        int i = 0;
        // The main note and the upper one alternate, starting with the main note, and the last
        // keeps its full 184: a length of 480 gives starts at 0, 184 and 368 and an end at 552.
        // Only the first is marked for the listener.
        for (std::int64_t o = 0; o < length; o += TrillNote, ++i) {
            AddNote(n.source, n.start + o, n.start + o + TrillNote, i % 2 == 0 ? n.key : upper, voice.Velocity,
                i == 0 ? Report::Listener : Report::Silent);
        }
    }
    std::int32_t const mordent = m_track->Mordents.IndexOfOwner(voice.VoiceId);
    if (mordent >= 0) {
        played = true;
        std::uint8_t const other = key_plus(n.note.SoundingKey, m_track->Mordents.Item(mordent).Interval + n.transpose);
        AddNote(n.source, n.start, n.start + OrnamentNote, n.key, voice.Velocity);
        AddNote(n.source, n.start + OrnamentNote, n.start + 2 * OrnamentNote, other, voice.Velocity);
        // The third note takes what is left: a duration of 960 splits into 120, 120 and 720. Below
        // 240 it would end before it starts, and AddNote leaves it out.
        AddNote(n.source, n.start + 2 * OrnamentNote, n.start + voice.Duration, n.key, voice.Velocity);
    }
    std::int32_t const turn = m_track->Turns.IndexOfOwner(voice.VoiceId);
    // A turn's notes sound over the written note, which is played as well.
    if (turn >= 0)
        PlayTurn(n, turn);
    return played;
}

// The order of the steps matters: the grace share comes off first, the note mark then takes its
// percentage of the remainder, and a tie with a continuation replaces the result altogether. A
// length of 960 with a debt of 240 and a mark of 50 percent gives 360.
void TMidiGenerator::PlayWritten(ChordNote const& n, std::uint8_t grace_style, std::int64_t debt)
{
    TVoice const& voice = n.voice;
    std::int64_t length = written_length(voice);
    if (n.event.Kind == EventKind::Chord) {
        // A debt greater than the length makes it negative, and AddNote then drops the note unless
        // a tie has replaced the length.
        length -= debt;
    } else if (n.event.Kind == EventKind::Grace) {
        if (grace_style == 1 || grace_style == 3)
            length /= 4;
    } else if (grace_style == 4 || grace_style == 6) {
        length /= 4;
    }
    std::int32_t const mark = m_track->NoteMarks.IndexOfOwner(voice.VoiceId);
    if (mark >= 0)
        length = static_cast<std::int64_t>(m_track->NoteMarks.Item(mark).LengthPercent) * length / 100;
    if (n.note.Tie != 0)
        length = TieSpan(n.source.index, n.note.StaffStep, n.slot, length);

    // Under an octave line the note sounds an octave away, or doubled by it.
    std::int64_t const end = n.start + length;
    std::uint8_t const key = n.key;
    if (m_octave_last < 0) {
        AddNote(n.source, n.start, end, key, voice.Velocity);
        return;
    }
    // Styles 0 and 1 replace the note by the one 12 keys above or below, and 2 and 3 add that note
    // to the written one. Key 60 becomes 72 or 48, or sounds as 60 with 72 or 60 with 48.
    switch (m_octave_style) {
    case 0:
        AddNote(n.source, n.start, end, key_plus(key, 12), voice.Velocity);
        break;
    case 1:
        AddNote(n.source, n.start, end, key_plus(key, -12), voice.Velocity);
        break;
    case 2:
        AddNote(n.source, n.start, end, key, voice.Velocity);
        AddNote(n.source, n.start, end, key_plus(key, 12), voice.Velocity);
        break;
    case 3:
        AddNote(n.source, n.start, end, key, voice.Velocity);
        AddNote(n.source, n.start, end, key_plus(key, -12), voice.Velocity);
        break;
    default:
        break;
    }
}

// Graces add up until a chord clears the total. Styles 1 and 3 owe a quarter of their duration and
// style 2 all of it: two graces of 240 in style 1 owe 60 each, so the next chord is 120 shorter.
// As a chord sets the debt to 0, Chord calls this only after its notes are played.
void TMidiGenerator::AddGraceDebt(std::int32_t index, TNoteWork const& work)
{
    EventKind const kind = m_track->Event(index)->Kind;
    if (kind == EventKind::Chord) {
        m_grace_debt = 0;
    } else if (kind == EventKind::Grace) {
        std::uint8_t const style = last_grace_style(work);
        std::int64_t const duration = work.ChordDuration(MeasureLengthAt(*m_track, index));
        if (style == 1 || style == 3)
            m_grace_debt += duration / 4;
        else if (style == 2)
            m_grace_debt += duration;
    }
}

std::int32_t TMidiGenerator::Chord(std::int32_t index, std::int32_t offset)
{
    auto const& event = *m_track->Event(index);
    // The line ends by event index: the first chord behind its last one switches it off before any
    // note is added.
    if (m_octave_last >= 0 && index > m_octave_last)
        m_octave_last = -1;

    TNoteWork work;
    work.Decode(event.payload());
    std::int32_t sign = -1;
    std::int32_t const partner = TwoChordTremoloPartner(index, sign);
    // The pair is played here as a whole, in all voice slots, so the walk goes on behind the
    // partner and does not strike it again.
    if (partner >= 0) {
        for (int v = 0; v < VoiceCount; ++v)
            TwoChordTremolo(index, sign, partner, v, offset);
        AddGraceDebt(index, work);
        return partner + 1;
    }

    std::int32_t const t = m_track->PlayTranspose & 0xff;
    std::int64_t const start = performance_time(event, offset);
    std::uint8_t const grace_style = first_present_grace_style(work);
    std::int64_t const debt = m_grace_debt;
    for (int v = 0; v < VoiceCount; ++v) {
        TVoice const& voice = work.Voice(v);
        if (!voice_sounds(voice) || voice.NoteCount == 0)
            continue;
        for (auto const& note : voice.notes()) {
            ChordNote const n { { index, event.Kan }, event, voice, note, v, start, t, key_plus(note.SoundingKey, t) };
            // A tremolo comes before the tie checks, so its repeats are played even on a note that
            // continues a tie.
            if (PlayTremolo(n))
                continue;
            // TieSpan has already included this note in the length of an earlier one. The record
            // is deleted once used, so it cannot silence the note when the walk comes by again.
            std::int32_t const tied = m_state.Ties.Find(index, note.StaffStep, voice.VoiceId);
            if (tied >= 0) {
                m_state.Ties.Delete(tied);
                continue;
            }
            // Catches a continuation that has no record, for instance after a tremolo, which is
            // played without calling TieSpan.
            if (ContinuesTie(index, v, note.StaffStep))
                continue;
            if (!PlayOrnaments(n))
                PlayWritten(n, grace_style, debt);
        }
    }

    // The grace debt: the time the graces before a chord took from it, as the start times
    // count it once per grace event.
    AddGraceDebt(index, work);
    return index + 1;
}

std::int32_t TMidiGenerator::RolledChord(std::int32_t index, std::int32_t offset)
{
    // Only voice slot 0 is searched and played. When it has no further chord, the walk simply
    // moves on to the next event.
    std::int32_t const rolled = NextSoundingChord(*m_track, index, Graces::Excluded, 0);
    if (rolled < 0)
        return index + 1;
    auto const& sign = *m_track->Event(index);
    auto const& event = *m_track->Event(rolled);
    TNoteWork work;
    work.Decode(event.payload());
    TVoice const& voice = work.Voice(0);
    std::int64_t const start = performance_time(event, offset);
    std::int64_t const end = start + voice.Duration;
    std::int32_t const t = m_track->PlayTranspose & 0xff;
    bool const stored_order = RolledChordPayload { sign.payload() }.Arrow() != 0;
    auto const notes = voice.notes();
    // The notes enter 120 apart and end together: three notes of a chord lasting 960 start at 0,
    // 120 and 240. Without an arrow they are taken in reverse of the stored order. A note whose
    // turn comes after the end is dropped by AddNote.
    for (std::size_t i = 0; i < notes.size(); ++i) {
        auto const& note = stored_order ? notes[i] : notes[notes.size() - 1 - i];
        AddNote({ rolled, event.Kan }, start + RollStep * static_cast<std::int64_t>(i), end,
            key_plus(note.SoundingKey, t), voice.Velocity);
    }
    // The chord has been played here, so the walk continues behind it.
    return rolled + 1;
}

namespace {

// The nearest barline at or before index, or -1 when there is none.
std::int32_t barline_at_or_before(TNoteTrack const& track, std::int32_t index)
{
    // An index past the end starts at the last event; on an empty track the loop does not run and
    // the result is -1.
    for (std::int32_t i = std::min(index, track.EventCount() - 1); i >= 0; --i) {
        if (IsBarlineKind(track.Event(i)->Kind))
            return i;
    }
    return -1;
}

} // namespace

// Reads the repeated events from the track again and adds them at their stored times plus a shift,
// the summed length from the first copied event to the place of the copy. Copies are plain notes,
// without the tremolo, ornament and tie steps of Chord.
void TMidiGenerator::MeasureRepeat(std::int32_t index, std::int32_t offset)
{
    auto const& sign = *m_track->Event(index);
    std::uint8_t const style = MeasureRepeatPayload { sign.payload() }.Sign();
    std::int32_t const own_barline = barline_at_or_before(*m_track, index);
    std::int32_t first = 0;
    std::int32_t last = -1;
    std::int64_t shift = 0;
    if (style == 1 || style == 2) {
        // The stretch between the barline and the sign is repeated: if its chords add up to 1920,
        // each note returns 1920 later. Without a barline, -1 + 1 starts at the first event.
        first = own_barline + 1;
        last = index - 1;
        shift = SummedChordDurations(*m_track, first, last);
    } else if (style == 3) {
        // Back measure by measure from the one before the sign's, past measures that are
        // themselves repeats of others.
        std::int32_t end_barline = own_barline;
        while (true) {
            // No barline is left to step back over, so there is no measure to copy.
            if (end_barline < 0)
                return;
            std::int32_t const start_barline = barline_at_or_before(*m_track, end_barline - 1);
            first = start_barline + 1;
            last = end_barline - 1;
            // The first event alone tells whether a measure is itself a repeat.
            if (m_track->Event(first)->Kind != EventKind::MeasureRepeat)
                break;
            end_barline = start_barline;
        }
        // The sum runs up to the sign's own barline, not just to the end of the copied measure.
        shift = SummedChordDurations(*m_track, first, own_barline - 1);
    } else {
        return;
    }

    TNoteWork work;
    for (std::int32_t i = std::max(first, 0); i <= last && i < m_track->EventCount(); ++i) {
        auto const& event = *m_track->Event(i);
        if (event.Kind != EventKind::Chord && !IsGraceKind(event.Kind))
            continue;
        work.Decode(event.payload());
        std::int64_t const start = static_cast<std::int64_t>(event.StartTime) + shift + offset;
        for (int v = 0; v < VoiceCount; ++v) {
            TVoice const& voice = work.Voice(v);
            if (!voice_sounds(voice))
                continue;
            std::int64_t length = voice.Duration;
            // Both reductions can apply in turn: 480 in a tuplet becomes 320, and LengthStyle 3
            // then leaves 240.
            if (voice.TupletPosition != 0)
                length = length / 3 * 2;
            if (voice.LengthStyle == 1)
                length = length / 4;
            else if (voice.LengthStyle == 2)
                length = length / 4 * 2;
            else if (voice.LengthStyle == 3)
                length = length / 4 * 3;
            for (auto const& note : voice.notes())
                AddNote({ i, event.Kan }, start, start + length, note.SoundingKey, voice.Velocity);
        }
    }
}

void TMidiGenerator::TempoMark(std::int32_t index, std::int32_t offset)
{
    auto const& event = *m_track->Event(index);
    TempoPayload const tempo { event.payload() };
    // The tempo is kept as well as sent, since ApplyFermataRule later halves and doubles the kept
    // value.
    m_tempo = QuarterTempo(tempo.Unit(), tempo.BeatsPerMinute());
    AddTempo(performance_time(event, offset));
}

void TMidiGenerator::Pedal(std::int32_t index, std::int32_t offset, std::uint8_t value)
{
    auto const& event = *m_track->Event(index);
    // The entry names the track but no event; ProgramChange also passes the event index and Kan.
    m_list.Add({ MidiEntryKind::Channel, m_track_index, -1, -1, {}, Report::Listener, performance_time(event, offset),
        Status(Controller), SustainController, value });
}

void TMidiGenerator::ProgramChange(std::int32_t index, std::int32_t offset)
{
    auto const& event = *m_track->Event(index);
    m_list.Add({ MidiEntryKind::Channel, m_track_index, index, event.Kan, {}, Report::Listener,
        performance_time(event, offset), Status(ProgramChangeStatus),
        ProgramChangePayload { event.payload() }.Program(), 0 });
}

// Adds no entry itself. It notes the style and the index of the last chord covered, which
// PlayWritten and Chord read; a later line replaces one still in force, and a negative index means
// that none is.
void TMidiGenerator::OctaveLine(std::int32_t index)
{
    auto const& event = *m_track->Event(index);
    OctaveLinePayload const line { event.payload() };
    m_octave_style = line.Style();
    m_octave_last = NthNextSoundingChord(*m_track, index, line.ChordCount());
}

} // namespace nv::playback
