#include "playback/performance.h"

#include "document/errors.h"
#include "document/event_payloads.h"
#include "document/payload.h"
#include "document/track_queries.h"
#include "playback/midi_generation.h"
#include "playback/play_map.h"

namespace nv::playback {

namespace {

constexpr std::size_t EntriesPerEvent = 5;

std::int32_t wrapping_add(std::int32_t a, std::int64_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(a + b)));
}

// One track's walk. The jump states and repeat lists belong to the player and carry over from
// one track to the next; the offset, the pass and the fermata flag are the track's own.
class TTrackWalk {
public:
    TTrackWalk(TNoteTrack& track, std::int32_t track_index, TPlayState& state, TMidiGenerator& generator, TPlayMap* map)
        : m_track(track)
        , m_index(track_index)
        , m_state(state)
        , m_generator(generator)
        , m_map(map)
    {
        if (m_map)
            m_measures = EventMeasures(track);
    }

    void Run();

private:
    std::int32_t Start(std::int32_t index) const { return m_track.Event(index)->StartTime; }
    void MoveOffset(std::int32_t from, std::int32_t to)
    {
        m_offset = wrapping_add(m_offset, static_cast<std::int64_t>(Start(from)) - Start(to));
    }
    bool Returning() const
    {
        return m_state.DalSegnoState != Type_DalSegnoState::tss_none
            || m_state.DacapoState != Type_DacapoState::tds_none;
    }
    void End() { m_track.Cursor = m_track.EventCount(); }
    void EndOfReturn(std::int32_t index, bool ends_here);

    // The repeat list's answer for a repeat end: whether the walk goes back.
    bool CountPass(std::int32_t index);
    std::int32_t RepeatTarget(std::int32_t index) const;
    void RepeatEnd(std::int32_t index);
    void Ending(std::int32_t index);
    void Coda(std::int32_t index);
    void DaCapo(std::int32_t index, Type_DacapoState state);
    void DalSegno(std::int32_t index);

    TNoteTrack& m_track;
    std::int32_t m_index;
    TPlayState& m_state;
    TMidiGenerator& m_generator;
    // Where the measures of this track's walk are recorded, when it is the one that maps them.
    TPlayMap* m_map;
    std::vector<std::int32_t> m_measures;
    std::int32_t m_offset { 0 };
    std::int32_t m_pass { 1 };
};

void TTrackWalk::Run()
{
    Fermata fermata = Fermata::Off;
    std::int32_t steps = 0;
    while (m_track.Cursor < m_track.EventCount()) {
        std::int32_t const m = m_track.Cursor;
        if (++steps >= StepLimit)
            throw ENotePlayer(EndlessLoopMessage);
        if (m_map)
            m_map->Enter(m_measures[static_cast<std::size_t>(m)], wrapping_add(m_offset, Start(m)));
        m_generator.ApplyFermataRule(m, m_offset, fermata);
        auto const& event = *m_track.Event(m);
        switch (event.Kind) {
        case EventKind::Chord:
        case EventKind::Grace:
        case EventKind::GraceSecondKind:
            m_track.Cursor = m_generator.Chord(m, m_offset);
            break;
        case EventKind::DoubleBarline:
            // A double barline under a fermata is where a return ends, as a Fine is.
            EndOfReturn(m, m_track.Fermatas.IndexOfOwner(event.EventId) >= 0);
            break;
        case EventKind::Coda:
            Coda(m);
            break;
        case EventKind::DaCapo:
            DaCapo(m, Type_DacapoState::tds_DC);
            break;
        case EventKind::DaCapoAlCoda:
            DaCapo(m, Type_DacapoState::tds_DCalCoda);
            break;
        case EventKind::DaCapoAlFine:
            DaCapo(m, Type_DacapoState::tds_DCalFine);
            break;
        case EventKind::DalSegno:
        case EventKind::DalSegnoAlCoda:
        case EventKind::DalSegnoAlFine:
            DalSegno(m);
            break;
        case EventKind::Fine:
            EndOfReturn(m, true);
            break;
        case EventKind::RepeatEnd:
        case EventKind::RepeatEndSecondStyle:
            RepeatEnd(m);
            break;
        case EventKind::Ending:
            Ending(m);
            break;
        case EventKind::RolledChord:
            m_track.Cursor = m_generator.RolledChord(m, m_offset);
            break;
        case EventKind::MeasureRepeat:
            m_generator.MeasureRepeat(m, m_offset);
            m_track.Cursor = m + 1;
            break;
        case EventKind::TempoMark:
            m_generator.TempoMark(m, m_offset);
            m_track.Cursor = m + 1;
            break;
        case EventKind::PedalDown:
            m_generator.Pedal(m, m_offset, 127);
            m_track.Cursor = m + 1;
            break;
        case EventKind::PedalUp:
            m_generator.Pedal(m, m_offset, 0);
            m_track.Cursor = m + 1;
            break;
        case EventKind::OctaveLine:
            m_generator.OctaveLine(m);
            m_track.Cursor = m + 1;
            break;
        case EventKind::ProgramChange:
            m_generator.ProgramChange(m, m_offset);
            m_track.Cursor = m + 1;
            break;
        default:
            m_track.Cursor = m + 1;
            break;
        }
    }
}

// After a D.S. or a D.C. the track ends at a Fine, or at a double barline under a fermata, and
// both jumps are done with. Without a return the walk goes on past the mark.
void TTrackWalk::EndOfReturn(std::int32_t index, bool ends_here)
{
    bool const returning
        = m_state.DalSegnoState == Type_DalSegnoState::tss_DS || m_state.DacapoState != Type_DacapoState::tds_none;
    if (returning && ends_here) {
        m_state.DalSegnoState = Type_DalSegnoState::tss_none;
        m_state.DacapoState = Type_DacapoState::tds_none;
        End();
    } else {
        m_track.Cursor = index + 1;
    }
}

bool TTrackWalk::CountPass(std::int32_t index)
{
    std::int32_t const count = BarlinePayload { m_track.Event(index)->payload() }.RepeatCount();
    std::int32_t const found = m_state.Repeats.Find(m_index, index);
    if (found < 0) {
        m_state.Repeats.Add(m_index, index, count, 1);
        return true;
    }
    auto& entry = m_state.Repeats.Item(found);
    if (entry.Passes < entry.Count) {
        entry.Passes += 1;
        return true;
    }
    m_state.Repeats.Delete(found);
    return false;
}

std::int32_t TTrackWalk::RepeatTarget(std::int32_t index) const
{
    bool const second_style = m_track.Event(index)->Kind == EventKind::RepeatEndSecondStyle;
    EventKind const start_kind = second_style ? EventKind::RepeatStartSecondStyle : EventKind::RepeatStart;
    EventKind const end_kind = second_style ? EventKind::RepeatEndSecondStyle : EventKind::RepeatEnd;
    std::int32_t nesting = 0;
    for (std::int32_t i = index - 1; i >= 0; --i) {
        auto const& event = *m_track.Event(i);
        if (event.Kind == start_kind) {
            if (nesting == 0)
                return i;
            if (nesting < 0)
                nesting += 1;
        } else if (event.Kind == end_kind) {
            nesting -= 1;
        } else if (event.Kind == EventKind::Ending) {
            // An ending that the coming pass does not take sends the search on from the ending
            // before it that the pass does take.
            std::int32_t resume = -1;
            if (!second_style && !EndingHasPass(event, m_pass + 1))
                resume = NearestEndingWithPass(m_track, i - 1, m_pass + 1);
            else if (second_style && m_pass > 1 && EndingHasPass(event, m_pass))
                resume = NearestEndingWithPass(m_track, i - 1, m_pass - 1);
            if (resume >= 0)
                i = resume;
        }
    }
    return 0;
}

void TTrackWalk::RepeatEnd(std::int32_t index)
{
    if (!CountPass(index)) {
        m_track.Cursor = index + 1;
        return;
    }
    std::int32_t const target = RepeatTarget(index);
    m_track.Cursor = target;
    MoveOffset(index, target);
    m_pass += 1;
}

void TTrackWalk::Ending(std::int32_t index)
{
    if (EndingHasPass(*m_track.Event(index), m_pass)) {
        m_track.Cursor = index + 1;
        return;
    }
    for (std::int32_t q = index + 1; q < m_track.EventCount(); ++q) {
        EventKind const kind = m_track.Event(q)->Kind;
        if (kind == EventKind::RepeatEnd || kind == EventKind::RepeatEndSecondStyle) {
            CountPass(q);
        } else if (kind == EventKind::Ending) {
            m_track.Cursor = q;
            MoveOffset(index, q);
            return;
        }
    }
    std::int32_t const last = m_track.EventCount() - 1;
    m_track.Cursor = last;
    MoveOffset(index, last);
}

void TTrackWalk::Coda(std::int32_t index)
{
    if (!Returning()) {
        m_track.Cursor = index + 1;
        return;
    }
    std::int32_t const count = m_track.EventCount();
    for (std::int32_t q = index + 1; q < count; ++q) {
        EventKind const kind = m_track.Event(q)->Kind;
        if (kind == EventKind::DaCapo || kind == EventKind::DaCapoAlCoda || kind == EventKind::DaCapoAlFine) {
            m_state.DacapoState = Type_DacapoState::tds_none;
        } else if (kind == EventKind::DalSegno || kind == EventKind::DalSegnoAlCoda
            || kind == EventKind::DalSegnoAlFine) {
            m_state.DalSegnoState = Type_DalSegnoState::tss_none;
        } else if (kind == EventKind::DalSegnoSegno) {
            m_state.DalSegno2State = Type_DalSegno2State::tss2_none;
        } else if (kind == EventKind::Coda) {
            std::int32_t const target = q + 1 < count ? q + 1 : q;
            m_track.Cursor = q + 1;
            MoveOffset(index, target);
            return;
        }
    }
    // No second coda mark: the cursor stays, and the step limit ends the build.
}

void TTrackWalk::DaCapo(std::int32_t index, Type_DacapoState state)
{
    if (m_state.DacapoState != Type_DacapoState::tds_none) {
        if (m_state.DacapoState == Type_DacapoState::tds_DC)
            m_state.DacapoState = Type_DacapoState::tds_none;
        m_track.Cursor = index + 1;
        return;
    }
    m_state.DacapoState = state;
    m_offset = wrapping_add(m_offset, Start(index));
    m_track.Cursor = 0;
    m_pass = 1;
}

void TTrackWalk::DalSegno(std::int32_t index)
{
    if (m_state.DalSegnoState != Type_DalSegnoState::tss_none) {
        if (m_state.DalSegnoState == Type_DalSegnoState::tss_DS)
            m_state.DalSegnoState = Type_DalSegnoState::tss_none;
        m_track.Cursor = index + 1;
        return;
    }
    for (std::int32_t q = index - 1; q >= 0; --q) {
        if (m_track.Event(q)->Kind == EventKind::Segno) {
            m_state.DalSegnoState = Type_DalSegnoState::tss_DS;
            m_track.Cursor = q + 1;
            MoveOffset(index, q);
            return;
        }
    }
    // No segno before it: the cursor stays, and the step limit ends the build.
}

} // namespace

TMidiEventList BuildPerformance(TNoteData& document, TPlayState& state, TPlayMap* map)
{
    if (map)
        map->Clear();
    TMidiEventList list;
    for (std::int32_t t = 0; t < document.TrackCount(); ++t)
        document.Track(t)->Cursor = 0;
    // Most events of a played track give a note-on and a note-off for each of a few notes. Room
    // for that spares the large scores the copies of a growing list; room that stays unused is
    // never touched, so a generous guess costs little.
    std::size_t events = 0;
    for (std::int32_t t = 0; t < document.TrackCount(); ++t) {
        if (document.Track(t)->PlayNow != 0)
            events += static_cast<std::size_t>(document.Track(t)->EventCount());
    }
    list.Reserve(EntriesPerEvent * events + 4 * static_cast<std::size_t>(document.TrackCount()) + 1);
    TMidiGenerator generator(document, state, list);
    generator.InitialEvents();
    for (std::int32_t t = 0; t < document.TrackCount(); ++t) {
        auto& track = *document.Track(t);
        if (track.PlayNow == 0)
            continue;
        generator.BeginTrack(t);
        TTrackWalk(track, t, state, generator, map).Run();
        // The first played track maps the measures for all: every part plays the same form.
        map = nullptr;
    }
    list.Sort();
    return list;
}

void PrepareForPlayback(TNoteData& document, TPlayState& state)
{
    for (std::int32_t t = 0; t < document.TrackCount(); ++t) {
        auto& track = *document.Track(t);
        track.PlayNow = track.PlayEnabled != 0 ? 1 : 0;
    }
    state.Clear();
}

} // namespace nv::playback
