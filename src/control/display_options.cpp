/*
 * Applies one click of the edit panel to the view document in place. ClickDisplayButton turns the
 * button into a group and a signed distance, and the group's function adds that distance to the
 * stored values, on every track for the position groups. Clicks therefore add up, and of all the
 * changes only the shrinking of the notation is checked against a limit.
 */
#include "control/display_options.h"

#include "document/event_payloads.h"

namespace nv::control {

namespace {

// The annotations that stand at a vertical position of their own, each moved by distance.
template<typename List>
void MoveEach(List& list, std::int32_t distance)
{
    for (auto& object : list)
        object.Y += distance;
}

void MoveVertically(Extended& value, std::int32_t distance)
{
    // The sum is made in double and converted back, so moving up and down again restores the value
    // only as far as double rounding allows.
    value = Extended::from_double(value.to_double() + distance);
}

// Adds distance to a 32-bit vertical offset field of an event's payload, in place.
void move_offset_in_payload(TNoteEvent& event, Int32Field field, std::int32_t distance)
{
    std::int32_t const value = field.Read(event.Data);
    // The sum is made unsigned because the stored offset may be any 32-bit value and signed
    // overflow is undefined: 2147483647 moved by 2 wraps to -2147483647.
    field.Write(event.Data,
        static_cast<std::int32_t>(static_cast<std::uint32_t>(value) + static_cast<std::uint32_t>(distance)));
}

} // namespace

void NotationSizeUp(TPG_pageOBJ_List& layout)
{
    layout.zoom += NotationSizeStep;
}

void NotationSizeDown(TPG_pageOBJ_List& layout)
{
    // The zoom is tested before the step is taken: 30 goes to 20 and 20 stays, but 25 would still
    // go to 15.
    if (layout.zoom > NotationSizeFloor)
        layout.zoom -= NotationSizeStep;
}

void MoveLyrics(TNoteData& document, std::int32_t distance)
{
    for (std::int32_t t = 0; t < document.TrackCount(); ++t)
        document.Track(t)->Lyrics[0].LineOffset += distance;
}

void MoveChordSymbols(TNoteData& document, std::int32_t distance)
{
    for (std::int32_t t = 0; t < document.TrackCount(); ++t)
        document.Track(t)->Chords.YOffset += distance;
}

void MoveOtherMarks(TNoteData& document, std::int32_t distance)
{
    for (std::int32_t t = 0; t < document.TrackCount(); ++t) {
        TNoteTrack& track = *document.Track(t);
        // All four heights of a slur move by the same distance, so the curve keeps its shape.
        for (TSlurObject& slur : track.Slurs) {
            MoveVertically(slur.StartDY, distance);
            MoveVertically(slur.Ctrl1DY, distance);
            MoveVertically(slur.Ctrl2DY, distance);
            MoveVertically(slur.EndDY, distance);
        }
        MoveEach(track.NoteMarks, distance);
        MoveEach(track.Turns, distance);
        MoveEach(track.Mordents, distance);
        MoveEach(track.Trills, distance);
        MoveEach(track.Breaths, distance);
        MoveEach(track.Fermatas, distance);
        MoveEach(track.Dynamics, distance);
        for (TNoteEvent& event : track.events()) {
            // The kind decides which field holds the offset in the payload; other kinds must stay
            // untouched, since writing there would overwrite unrelated data.
            if (event.Kind == EventKind::Ending)
                move_offset_in_payload(event, EndingFields::VerticalOffset, distance);
            else if (IsNavigationKind(event.Kind))
                move_offset_in_payload(event, NavigationFields::VerticalOffset, distance);
            else if (IsHairpinKind(event.Kind))
                move_offset_in_payload(event, HairpinFields::VerticalOffset, distance);
        }
    }
}

void MovePedalMarks(TNoteData& document, std::int32_t distance)
{
    for (std::int32_t t = 0; t < document.TrackCount(); ++t) {
        for (TNoteEvent& event : document.Track(t)->events()) {
            if (!IsPedalKind(event.Kind))
                continue;
            // Subtracted because the stored step counts upwards: PedalUp passes -1, so a step of 4
            // becomes 5.
            PedalFields::Step.Write(event.Data, PedalFields::Step.Read(event.Data) - distance);
        }
    }
}

void ClickDisplayButton(TNoteData& document, DisplayButton button)
{
    // Up passes the negated step: MarksUp gives -2, which takes a Y of 10 to 8.
    switch (button) {
    case DisplayButton::NotationLarger:
        NotationSizeUp(document.Pages);
        break;
    case DisplayButton::NotationSmaller:
        NotationSizeDown(document.Pages);
        break;
    case DisplayButton::LyricsUp:
        MoveLyrics(document, -LyricPositionStep);
        break;
    case DisplayButton::LyricsDown:
        MoveLyrics(document, LyricPositionStep);
        break;
    case DisplayButton::ChordsUp:
        MoveChordSymbols(document, -ChordPositionStep);
        break;
    case DisplayButton::ChordsDown:
        MoveChordSymbols(document, ChordPositionStep);
        break;
    case DisplayButton::MarksUp:
        MoveOtherMarks(document, -MarkPositionStep);
        break;
    case DisplayButton::MarksDown:
        MoveOtherMarks(document, MarkPositionStep);
        break;
    case DisplayButton::PedalUp:
        MovePedalMarks(document, -PedalPositionStep);
        break;
    case DisplayButton::PedalDown:
        MovePedalMarks(document, PedalPositionStep);
        break;
    }
}

} // namespace nv::control
