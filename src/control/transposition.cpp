#include "control/transposition.h"

#include "document/chord_names.h"
#include "document/event_payloads.h"
#include "document/key_spelling.h"
#include "document/note_work.h"
#include "layout/analysis.h"
#include "layout/event_width.h"

#include <cmath>

namespace nv::control {

namespace {

// The passes that follow every change of pitches: kans, start times, sounding keys and the lyric
// syllables of the chords.
void Reanalyse(TNoteData& document)
{
    AlignKans(document);
    ComputeStartTimes(document);
    ComputeSoundingKeys(document);
    DistributeLyrics(document);
}

void MovePitches(TNoteData& document, std::int32_t semitones)
{
    double const slur_step = SlurStepOf(document.Pages);
    for (std::int32_t t = 0; t < document.TrackCount(); ++t) {
        TNoteTrack& track = *document.Track(t);
        TransposeTrack(semitones, track, slur_step);
        RespellTrack(track, -1, -1);
    }
}

void MoveVertically(Extended& value, double distance)
{
    value = Extended::from_double(value.to_double() + distance);
}

} // namespace

void TransposeChordPitches(TNoteEvent& event, std::int32_t semitones)
{
    TNoteWork work;
    work.Decode(event.payload());
    for (int v = 0; v < VoiceCount; ++v) {
        TVoice& voice = work.Voice(v);
        if (!voice.Present || voice.Sounding == 0)
            continue;
        for (TNote& note : voice.notes())
            note.SoundingKey = static_cast<std::uint8_t>(
                static_cast<std::uint32_t>(note.SoundingKey) + static_cast<std::uint32_t>(semitones));
    }
    event.SetData(work.Encode());
}

void TransposeTrack(std::int32_t semitones, TNoteTrack& track, double slurStep)
{
    if (semitones == 0 || track.Percussion == 1)
        return;
    ComputeSoundingKeys(track);

    for (TNoteEvent& event : track.events()) {
        if (IsChordKind(event.Kind)) {
            TransposeChordPitches(event, semitones);
        } else if (event.Kind == EventKind::KeySignature) {
            std::int32_t const key = ShiftKey(KeySignaturePayload { event.payload() }.Key(), semitones);
            KeySignatureFields::Key.Write(event.Data, key);
        }
    }

    for (TCodeObject& chord : track.Chords)
        chord.Text = TransposeChordText(semitones, chord.Text);

    if (slurStep > 0) {
        // Vertical coordinates grow downwards: a higher pitch moves the slur up.
        double const distance = -(slurStep * semitones / 2);
        for (TSlurObject& slur : track.Slurs) {
            MoveVertically(slur.StartDY, distance);
            MoveVertically(slur.Ctrl1DY, distance);
            MoveVertically(slur.Ctrl2DY, distance);
            MoveVertically(slur.EndDY, distance);
        }
    }
}

double SlurStepOf(TPG_pageOBJ_List const& layout)
{
    double const scale = layout.ScaleFactor();
    if (scale == 0)
        return 0;
    double const step = layout.LineUnit(1) * 100 / scale;
    return std::isfinite(step) ? step : 0;
}

void KeySignatureWidths(TNoteData& document, Canvas& canvas)
{
    // The room after a signature grows with the resolution the widths are kept for.
    std::int32_t const room = document.Pages.resolution / 72 * 5;
    for (std::int32_t t = 0; t < document.TrackCount(); ++t) {
        TNoteTrack& track = *document.Track(t);
        for (std::int32_t i = 0; i < track.EventCount(); ++i) {
            if (track.Event(i)->Kind != EventKind::KeySignature)
                continue;
            canvas.SetFont(document.Pages.layoutFont);
            std::int64_t const width = std::int64_t { EventWidth(document, canvas, t, i) } + room;
            // The stored width has 16 bits; a larger sum keeps its low 16 bits.
            track.Event(i)->Width = static_cast<std::int16_t>(static_cast<std::uint16_t>(width & 0xffff));
        }
    }
}

void TransposeScoreUp(TNoteData& document, Canvas& canvas)
{
    MovePitches(document, 1);
    Reanalyse(document);
    KeySignatureWidths(document, canvas);
}

void TransposeScoreDown(TNoteData& document, Canvas& canvas)
{
    // Going down measures the signatures before the analysis, going up after it; neither pass
    // reads what the other writes, so both orders give the same score.
    MovePitches(document, -1);
    KeySignatureWidths(document, canvas);
    Reanalyse(document);
}

} // namespace nv::control
