/*
 * Writes one byte into the notes of chord events: 0, or the direction of a tie arriving from an
 * earlier note on the same staff step. The search for that note first covers the music since the
 * last barline and then, if nothing is found, what lies before it. Events are walked in order
 * because mark, set by barlines, repeat ends and endings, governs the chords after them.
 */
#include "layout/tie_ins.h"

#include "document/note_work.h"
#include "document/payload.h"
#include "document/track_queries.h"

namespace nv {

namespace {

// The direction of a tie that starts at a found note: 1 or 2 as written; automatic ties (and
// values without a defined direction) follow the stem of the voice that starts them.
std::uint8_t tie_direction(TNoteTrack const& track, NoteLocation const& found)
{
    if (found.tie == 1 || found.tie == 2)
        return found.tie;
    return VoiceValue(track, found.event, found.voice, VoiceField::StemDirection) == 1 ? 1 : 2;
}

} // namespace

void MarkTieIns(TNoteTrack& track)
{
    std::int32_t mark = 0;
    TNoteWork work;
    for (std::int32_t i = 0; i < track.EventCount(); ++i) {
        auto& event = *track.Event(i);
        EventKind const kind = event.Kind;
        if (IsBarlineKind(kind) && !IsRepeatEndKind(kind)) {
            mark = -1;
            continue;
        }
        if (IsRepeatEndKind(kind)) {
            mark = i - 1;
            continue;
        }
        if (kind == EventKind::Ending) {
            std::int32_t const first_pass = EndingFlagAt(track, i) + 1;
            mark = NearestEndingWithPass(track, i, first_pass - 1);
            continue;
        }
        if (kind != EventKind::Chord)
            continue;

        work.Decode(event.payload());
        std::int32_t const barline = PreviousBarline(track, i);
        for (int v = 0; v < VoiceCount; ++v) {
            auto const& voice = work.Voice(v);
            if (!voice.Present)
                continue;
            for (int n = 0; n < voice.NoteCount; ++n) {
                std::size_t const tie_in_at = work.NoteOffset(v, n) + TieInOffset;
                // Cleared first, so a mark from an earlier run cannot survive when no tie is
                // found. Only this byte changes, so the offsets decoded into work stay valid.
                payload_set_u8(event.Data, tie_in_at, 0);
                if (mark < 0 || barline < 0)
                    continue;
                std::uint8_t const step = voice.Notes[static_cast<std::size_t>(n)].StaffStep;
                NoteLocation found = PreviousChordWithStep(track, barline, i, step);
                if (!found.found()) {
                    std::int32_t from = barline;
                    std::int32_t const flag = EndingFlagAt(track, i);
                    // Flag 1 means pass 2, so the search moves back to the nearest ending with
                    // pass 1; if there is none, it stays at the barline.
                    if (flag + 1 >= 2) {
                        std::int32_t const ending = NearestEndingWithPass(track, i, flag);
                        if (ending >= 0)
                            from = ending;
                    }
                    found = PreviousChordWithStep(track, 0, from, step);
                }
                // A found note without a tie settles the matter: no further search is made past
                // it.
                if (found.found() && found.tie != 0)
                    payload_set_u8(event.Data, tie_in_at, tie_direction(track, found));
            }
        }
    }
}

} // namespace nv
