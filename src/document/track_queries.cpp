/*
 * Answers questions about one track by walking its event list and reading event payloads on
 * demand, and builds new events for insertion. No answer is kept between calls, so a query that
 * depends on earlier events, such as the measure length, clef or key in force, scans the list
 * again. Chord questions check the event kind first and then go through one decoding record per
 * thread, while the other kinds are read through small payload views. Durations build on the
 * measure length, and measure repeats build on barline searches and summed chords. The insert
 * functions all end in one helper, and an insertion can make indices obtained earlier out of date.
 */
#include "document/track_queries.h"

#include "document/event_payloads.h"

#include <algorithm>
#include <limits>

namespace nv {

namespace {

// Chord queries run over every chord of a score; one decoding record per thread is reused
// instead of building a new one for every question. No query holds on to it across another.
TNoteWork& decoded(TNoteEvent const& event, NoteEntries entries)
{
    // Each call overwrites what earlier calls on this thread returned, so a caller must take the
    // values it needs before anything else here decodes. Callers that look at notes or steps ask
    // for Read; those that pass Skip use only voice values and durations.
    thread_local TNoteWork work;
    work.Decode(event.payload(), entries);
    return work;
}

// A present voice with Sounding 0 is a rest: it takes time but does not count as sounding.
bool voice_sounds(TVoice const& voice)
{
    return voice.Present && voice.Sounding != 0;
}

std::int32_t chord_duration_at(TNoteEvent const& event, std::int32_t measure_length)
{
    return decoded(event, NoteEntries::Skip).ChordDuration(measure_length);
}

// Sums are gathered in 64 bits and brought back here, so that a huge total stops at the 32-bit
// limit instead of wrapping to the other sign.
std::int32_t clamp32(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

} // namespace

bool IsSoundingChord(TNoteEvent const& event, Graces graces, int voice)
{
    // The kind is tested before decoding, so the payload of another kind of event is not read as a
    // chord.
    if (event.Kind != EventKind::Chord && !(graces == Graces::Included && IsGraceKind(event.Kind)))
        return false;
    TNoteWork const& work = decoded(event, NoteEntries::Skip);
    // A voice number outside the slots, other than AnyVoice, gives false and does not index the
    // voices.
    if (voice != AnyVoice)
        return voice >= 0 && voice < VoiceCount && voice_sounds(work.Voice(voice));
    for (int v = 0; v < VoiceCount; ++v) {
        if (voice_sounds(work.Voice(v)))
            return true;
    }
    return false;
}

std::int32_t MeasureLengthAfter(TNoteEvent const& event, std::int32_t length_before)
{
    if (event.Kind == EventKind::CommonTime || event.Kind == EventKind::CutTime)
        return WholeNote;
    if (event.Kind != EventKind::TimeSignature)
        return length_before;
    // A whole note divided by the denominator gives the beat, and the numerator multiplies it: 6/8
    // gives 3840 / 8 = 480, times 6 = 2880. The accepted denominators all divide 3840 exactly,
    // down to 30 ticks for 128. Any other denominator, including 0, leaves the length unchanged.
    TimeSignaturePayload const time { event.payload() };
    std::int32_t const denominator = time.Denominator();
    std::int32_t const numerator = time.Numerator();
    switch (denominator) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 16:
    case 32:
    case 64:
    case 128:
        // Wrapping multiplication: a numerator read from a file may be anything.
        return static_cast<std::int32_t>(
            static_cast<std::uint32_t>(numerator) * static_cast<std::uint32_t>(WholeNote / denominator));
    default:
        return length_before;
    }
}

// Replays the time signatures from the start of the track up to and including index, so the cost
// grows with index. An index of -1 skips the loop and gives the track's default length, which
// callers asking for the length before event 0 rely on.
std::int32_t MeasureLengthAt(TNoteTrack const& track, std::int32_t index)
{
    std::int32_t length = track.DefaultMeasureLength;
    std::int32_t const last = std::min(index, track.EventCount() - 1);
    for (std::int32_t i = 0; i <= last; ++i)
        length = MeasureLengthAfter(*track.Event(i), length);
    return length;
}

std::int32_t MultiRestCount(TNoteEvent const& event)
{
    return MultiRestPayload { event.payload() }.MeasureCount();
}

// Adds up the chords from first to last, both included, after clipping the range to the track. The
// measure length is looked up once for the event before the range and then carried forward, which
// avoids a rescan for each chord.
std::int32_t SummedChordDurations(TNoteTrack const& track, std::int32_t first, std::int32_t last)
{
    std::int64_t sum = 0;
    first = std::max(first, 0);
    last = std::min(last, track.EventCount() - 1);
    std::int32_t length = MeasureLengthAt(track, first - 1);
    for (std::int32_t i = first; i <= last; ++i) {
        auto const& event = *track.Event(i);
        length = MeasureLengthAfter(event, length);
        // An Empty event discards what was summed so far, so only the chords after the last one in
        // the range count.
        if (event.Kind == EventKind::Empty) {
            sum = 0;
            continue;
        }
        if (event.Kind != EventKind::Chord)
            continue;
        // A chord directly after a two-chord tremolo event adds nothing to the sum. At i = 0 this
        // asks for index -1, hence the null test.
        auto const* before = track.Event(i - 1);
        if (before && before->Kind == EventKind::TwoChordTremolo)
            continue;
        sum += chord_duration_at(event, length);
    }
    return clamp32(sum);
}

// The sign takes its length from chords elsewhere in the track. With barlines at 4 and 9 and the
// sign at 12, styles 1 and 2 sum events 10 to 11, and style 3 sums events 5 to 8, the measure
// between the two barlines. Other styles take no time. The index must name an existing event,
// which EventDuration has checked.
static std::int32_t measure_repeat_duration(TNoteTrack const& track, std::int32_t index)
{
    std::uint8_t const style = MeasureRepeatPayload { track.Event(index)->payload() }.Sign();
    std::int32_t const barline = NearestBarline(track, index, -1);
    if (style == 1 || style == 2)
        return SummedChordDurations(track, barline + 1, index - 1);
    if (style == 3)
        return SummedChordDurations(track, NearestBarline(track, index, -2) + 1, barline - 1);
    return 0;
}

// The caller supplies the measure length in force at index, so a loop over the track can carry it
// along with MeasureLengthAfter. Measure repeats ignore it and work out their own lengths. A
// multi-measure rest multiplies it: 4 measures of 3840 give 15360, in unsigned arithmetic because
// a count from a file could overflow a signed product.
std::int32_t EventDuration(TNoteTrack const& track, std::int32_t index, std::int32_t measure_length)
{
    auto const* event = track.Event(index);
    if (!event)
        return 0;
    switch (event->Kind) {
    case EventKind::Chord:
        return chord_duration_at(*event, measure_length);
    case EventKind::MeasureRepeat:
        return measure_repeat_duration(track, index);
    case EventKind::MultiMeasureRest:
        return static_cast<std::int32_t>(
            static_cast<std::uint32_t>(measure_length) * static_cast<std::uint32_t>(MultiRestCount(*event)));
    default:
        return 0;
    }
}

// Scans from the start of the track for the measure length; inside a loop, the overload that takes
// the length is much cheaper.
std::int32_t EventDuration(TNoteTrack const& track, std::int32_t index)
{
    return EventDuration(track, index, MeasureLengthAt(track, index));
}

// The index must name an existing event; unlike EventDuration, this does not test for null.
std::array<std::int32_t, VoiceCount> EventVoiceDurations(
    TNoteTrack const& track, std::int32_t index, std::int32_t measure_length)
{
    auto const& event = *track.Event(index);
    if (event.Kind == EventKind::Chord)
        return decoded(event, NoteEntries::Skip).VoiceDurations(measure_length);
    return { EventDuration(track, index, measure_length), 0, 0, 0 };
}

// Example: balances {960, 0, 0, 0}, durations {0, 480, 0, 0} and d = 960 become {960, 480, 0, 0}.
// The smallest positive balance lowers d to 480, and taking that off leaves {480, 0, 0, 0}.
std::int32_t ApplyVoiceBalance(std::array<std::int32_t, VoiceCount>& balance,
    std::array<std::int32_t, VoiceCount> const& voice_durations, std::int32_t d)
{
    std::int32_t smallest = std::numeric_limits<std::int32_t>::max();
    for (int v = 0; v < VoiceCount; ++v) {
        balance[v] = clamp32(
            std::clamp<std::int64_t>(static_cast<std::int64_t>(balance[v]) + voice_durations[v], 0, INT32_MAX));
        // Voices at 0 are left out of the minimum, since one idle voice would otherwise hold d at
        // 0. When no voice has time left, smallest stays at its maximum and d is returned
        // unchanged.
        if (balance[v] > 0)
            smallest = std::min(smallest, balance[v]);
    }
    if (smallest < d)
        d = smallest;
    for (auto& b : balance)
        b = std::max(0, b - d);
    return d;
}

std::int32_t TrackMeasureCount(TNoteTrack const& track)
{
    std::int64_t count = 0;
    for (auto const& event : track.events()) {
        // A multi-measure rest adds one less than its count because a barline already accounts for
        // one of its measures. Five barlines and a rest of 4 give 5 + 3 - 1 = 7.
        if (IsBarlineKind(event.Kind))
            count += 1;
        else if (event.Kind == EventKind::MultiMeasureRest)
            count += static_cast<std::int64_t>(MultiRestCount(event)) - 1;
    }
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(count - 1, 0, INT32_MAX));
}

// The event at index itself is not considered, so passing the last result continues the search and
// passing -1 starts at the first event.
std::int32_t NextSoundingChord(TNoteTrack const& track, std::int32_t index, Graces graces, int voice)
{
    for (std::int32_t i = std::max(index + 1, 0); i < track.EventCount(); ++i) {
        if (IsSoundingChord(*track.Event(i), graces, voice))
            return i;
    }
    return -1;
}

// When fewer than n chords follow, the result is the last one found, or index itself when there is
// none. It does not report failure with -1 as NextSoundingChord does.
std::int32_t NthNextSoundingChord(TNoteTrack const& track, std::int32_t index, std::int32_t n)
{
    std::int32_t found = index;
    for (std::int32_t k = 0; k < n; ++k) {
        std::int32_t const next = NextSoundingChord(track, found, Graces::Excluded);
        if (next < 0)
            break;
        found = next;
    }
    return found;
}

std::int32_t PreviousSoundingChord(TNoteTrack const& track, std::int32_t index, Graces graces, int voice)
{
    for (std::int32_t i = std::min(index, track.EventCount()) - 1; i >= 0; --i) {
        if (IsSoundingChord(*track.Event(i), graces, voice))
            return i;
    }
    return -1;
}

// Voices are searched from slot 0 up and notes in stored order, and the first match wins even if
// another voice holds the same step. Only Present is tested, not Sounding. The result is a copy,
// so it stays valid after the shared record is decoded again.
static NoteLocation find_step(TNoteEvent const& event, std::int32_t index, std::uint8_t step, int voice)
{
    if (event.Kind != EventKind::Chord && !IsGraceKind(event.Kind))
        return {};
    TNoteWork const& work = decoded(event, NoteEntries::Read);
    for (int v = 0; v < VoiceCount; ++v) {
        if (voice != AnyVoice && v != voice)
            continue;
        auto const& slot = work.Voice(v);
        if (!slot.Present)
            continue;
        for (int n = 0; n < slot.NoteCount; ++n) {
            if (slot.Notes[n].StaffStep == step)
                return { index, v, n, slot.Notes[n].Tie };
        }
    }
    return {};
}

NoteLocation NextChordWithStep(TNoteTrack const& track, std::int32_t index, std::uint8_t step, int voice)
{
    for (std::int32_t i = std::max(index + 1, 0); i < track.EventCount(); ++i) {
        auto const location = find_step(*track.Event(i), i, step, voice);
        if (location.found())
            return location;
    }
    return {};
}

// The range excludes end and is clipped to the track, so an end beyond the last event is allowed.
NoteLocation PreviousChordWithStep(TNoteTrack const& track, std::int32_t first, std::int32_t end, std::uint8_t step)
{
    for (std::int32_t i = std::min(end, track.EventCount()) - 1; i >= std::max(first, 0); --i) {
        auto const location = find_step(*track.Event(i), i, step, AnyVoice);
        if (location.found())
            return location;
    }
    return {};
}

std::int32_t VoiceValue(TNoteTrack const& track, std::int32_t index, int voice, VoiceField field)
{
    // An absent voice reads as beam state 0, so for that field a caller cannot tell a missing
    // voice from a stored 0.
    std::int32_t const missing = field == VoiceField::BeamState ? 0 : -1;
    auto const* event = track.Event(index);
    if (!event || voice < 0 || voice >= VoiceCount || (event->Kind != EventKind::Chord && !IsGraceKind(event->Kind)))
        return missing;
    TNoteWork const& work = decoded(*event, NoteEntries::Skip);
    auto const& slot = work.Voice(voice);
    if (!voice_sounds(slot))
        return missing;
    switch (field) {
    case VoiceField::StemDirection:
        return slot.StemDirection;
    case VoiceField::BeamState:
        return slot.BeamState;
    case VoiceField::Duration:
        return slot.Duration;
    case VoiceField::TupletPosition:
        return slot.TupletPosition;
    case VoiceField::TupletKind:
        return slot.TupletKind;
    case VoiceField::TupletBase:
        return slot.TupletBase;
    case VoiceField::TupletSide:
        return slot.TupletSide;
    }
    return missing;
}

// Needs a definite voice slot: AnyVoice is -1 and fails the range check. Rests are accepted as
// well, because only Present is tested, so a tuplet that closes on a rest is still found.
std::int32_t NextTupletEnd(TNoteTrack const& track, std::int32_t index, int voice)
{
    if (voice < 0 || voice >= VoiceCount)
        return -1;
    for (std::int32_t i = std::max(index + 1, 0); i < track.EventCount(); ++i) {
        auto const& event = *track.Event(i);
        if (event.Kind != EventKind::Chord && !IsGraceKind(event.Kind))
            continue;
        auto const& slot = decoded(event, NoteEntries::Skip).Voice(voice);
        if (slot.Present && slot.TupletPosition == 3)
            return i;
    }
    return -1;
}

// The answer is what HasAdjacentSteps reports for the decoded chord, over all voices or for one
// slot. It compares notes, so the entries have to be read.
bool HasStepsApart(TNoteTrack const& track, std::int32_t index, int voice)
{
    auto const* event = track.Event(index);
    if (!event || (event->Kind != EventKind::Chord && !IsGraceKind(event->Kind)))
        return false;
    TNoteWork const& work = decoded(*event, NoteEntries::Read);
    if (voice == AnyVoice)
        return work.HasAdjacentSteps();
    return voice >= 0 && voice < VoiceCount && work.HasAdjacentSteps(voice);
}

// If several events carry the same identifier, the one nearest the start is returned.
std::int32_t IndexOfEventId(TNoteTrack const& track, std::int32_t id)
{
    for (std::int32_t i = 0; i < track.EventCount(); ++i) {
        if (track.Event(i)->EventId == id)
            return i;
    }
    return -1;
}

// A key signature at index itself does not count, whereas ClefAt includes a clef at its index. The
// result is 0 when no key signature comes earlier.
std::int32_t KeyBefore(TNoteTrack const& track, std::int32_t index)
{
    for (std::int32_t i = std::min(index, track.EventCount()) - 1; i >= 0; --i) {
        auto const& event = *track.Event(i);
        if (event.Kind == EventKind::KeySignature)
            return KeySignaturePayload { event.payload() }.Key();
    }
    return 0;
}

EventKind ClefAt(TNoteTrack const& track, std::int32_t index)
{
    for (std::int32_t i = std::min(index, track.EventCount() - 1); i >= 0; --i) {
        EventKind const kind = track.Event(i)->Kind;
        if (IsClefKind(kind))
            return kind;
    }
    return EventKind::TrebleClef;
}

// With barlines at 4, 9 and 14 and index 9, n = 1 gives 14, n = -1 gives 9 because the event at
// index counts when going back, and n = -2 gives 4. When the barlines run out, the result is the
// last or first index, which need not be a barline; PreviousBarline returns -1 instead.
std::int32_t NearestBarline(TNoteTrack const& track, std::int32_t index, std::int32_t n)
{
    if (index < 0)
        return -1;
    if (n == 0)
        return index;
    if (n > 0) {
        std::int32_t seen = 0;
        for (std::int32_t i = index + 1; i < track.EventCount(); ++i) {
            if (IsBarlineKind(track.Event(i)->Kind) && ++seen == n)
                return i;
        }
        return track.EventCount() - 1;
    }
    std::int32_t seen = 0;
    for (std::int32_t i = std::min(index, track.EventCount() - 1); i >= 0; --i) {
        if (IsBarlineKind(track.Event(i)->Kind) && ++seen == -n)
            return i;
    }
    return 0;
}

// Sums the run of graces that starts at index. Spacer and Sign108 events inside the run are passed
// over without ending it; the first event of any other kind ends it, so the result is 0 when no
// grace comes before that.
std::int32_t GraceGroupDuration(TNoteTrack const& track, std::int32_t index)
{
    std::int64_t sum = 0;
    std::int32_t length = MeasureLengthAt(track, index - 1);
    for (std::int32_t i = std::max(index, 0); i < track.EventCount(); ++i) {
        auto const& event = *track.Event(i);
        length = MeasureLengthAfter(event, length);
        if (event.Kind == EventKind::Spacer || event.Kind == EventKind::Sign108)
            continue;
        if (!IsGraceKind(event.Kind))
            break;
        sum += chord_duration_at(event, length);
    }
    return clamp32(sum);
}

// Checks every present voice, because the same step can appear in two voices and be tied in only
// one of them; find_step would stop at the first. Grace events give false here.
bool ChordHasTiedStep(TNoteTrack const& track, std::int32_t index, std::uint8_t step)
{
    auto const* event = track.Event(index);
    if (!event || event->Kind != EventKind::Chord)
        return false;
    TNoteWork const& work = decoded(*event, NoteEntries::Read);
    for (int v = 0; v < VoiceCount; ++v) {
        auto const& slot = work.Voice(v);
        if (!slot.Present)
            continue;
        for (auto const& note : slot.notes()) {
            if (note.StaffStep == step && note.Tie != 0)
                return true;
        }
    }
    return false;
}

std::int32_t NextRepeatEnd(TNoteTrack const& track, std::int32_t index)
{
    for (std::int32_t i = std::max(index + 1, 0); i < track.EventCount(); ++i) {
        if (IsRepeatEndKind(track.Event(i)->Kind))
            return i;
    }
    return -1;
}

// Looks strictly before index, so a barline at index is not returned.
std::int32_t PreviousBarline(TNoteTrack const& track, std::int32_t index)
{
    for (std::int32_t i = std::min(index, track.EventCount()) - 1; i >= 0; --i) {
        if (IsBarlineKind(track.Event(i)->Kind))
            return i;
    }
    return -1;
}

bool EndingHasPass(TNoteEvent const& ending, std::int32_t pass)
{
    return EndingPayload { ending.payload() }.TakenOnPass(pass);
}

std::int32_t EndingFlagAt(TNoteTrack const& track, std::int32_t index)
{
    for (std::int32_t i = std::min(index, track.EventCount() - 1); i >= 0; --i) {
        auto const& event = *track.Event(i);
        // This test comes first, so a repeat end at index itself already gives -1, and an ending
        // before a repeat end is no longer in force.
        if (IsRepeatEndKind(event.Kind))
            return -1;
        if (event.Kind != EventKind::Ending)
            continue;
        // Flags count from 0 and passes from 1: an ending taken on passes 2 and 3 gives flag 1.
        for (std::int32_t flag = 0; flag < 8; ++flag) {
            if (EndingHasPass(event, flag + 1))
                return flag;
        }
        // An ending with no pass set still ends the search; an earlier ending is not used in its
        // place.
        return -1;
    }
    return -1;
}

// Unlike EndingFlagAt, this search goes on past repeat ends and past endings that lack the pass.
std::int32_t NearestEndingWithPass(TNoteTrack const& track, std::int32_t index, std::int32_t pass)
{
    for (std::int32_t i = std::min(index, track.EventCount() - 1); i >= 0; --i) {
        auto const& event = *track.Event(i);
        if (event.Kind == EventKind::Ending && EndingHasPass(event, pass))
            return i;
    }
    return -1;
}

// All insertions go through here. A given id is stored as it is, and the track is asked for its
// next one only when the caller passes none. An empty payload leaves the event's data untouched.
static std::int32_t insert_new(
    TNoteTrack& track, std::int32_t index, EventKind kind, Bytes payload, std::optional<std::int32_t> id = {})
{
    TNoteEvent event;
    event.Kind = kind;
    event.EventId = id ? *id : track.NextId();
    if (!payload.empty())
        event.SetData(std::move(payload));
    // Both a negative index and one beyond the end mean append, so callers can pass -1 to add at
    // the end.
    if (index < 0 || index > track.EventCount())
        index = track.EventCount();
    return track.InsertEvent(index, std::move(event));
}

std::int32_t InsertPlainEvent(TNoteTrack& track, std::int32_t index, EventKind kind)
{
    return insert_new(track, index, kind, {});
}

std::int32_t InsertBarline(TNoteTrack& track, std::int32_t index, EventKind kind, std::optional<std::int32_t> id)
{
    return insert_new(track, index, kind, Bytes(5, 0), id);
}

std::int32_t InsertSevenByteEvent(TNoteTrack& track, std::int32_t index, EventKind kind)
{
    return insert_new(track, index, kind, Bytes(7, 0));
}

std::int32_t InsertKeySignature(TNoteTrack& track, std::int32_t index, std::int32_t key)
{
    return insert_new(track, index, EventKind::KeySignature, KeySignatureBytes(key));
}

// MeasureLengthAfter uses the stored numbers only for the TimeSignature kind; with CommonTime or
// CutTime the measure is a whole note whatever numerator and denominator are given.
std::int32_t InsertTimeSignature(
    TNoteTrack& track, std::int32_t index, EventKind kind, std::int32_t numerator, std::int32_t denominator)
{
    return insert_new(track, index, kind, TimeSignatureBytes(numerator, denominator));
}

std::int32_t InsertMultiMeasureRest(TNoteTrack& track, std::int32_t index, std::int32_t count)
{
    return insert_new(track, index, EventKind::MultiMeasureRest, MultiRestBytes(count));
}

} // namespace nv
