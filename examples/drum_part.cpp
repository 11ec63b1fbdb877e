// A drum part on a percussion staff: hi-hat eighths over bass drum and snare, a crash, tom fills,
// a measure-repeat sign, a multi-measure rest, a closing fermata and D.C. al Fine back to the
// Fine at the end of the second measure.

#include "examples.h"

#include <array>

namespace nv::examples {

using namespace score;

static void groove(TrackBuilder& t, bool crash)
{
    for (int beat = 0; beat < 4; ++beat) {
        Drum const low = beat % 2 == 0 ? drums::BassDrum : drums::Snare;
        if (beat == 0 && crash)
            t.hit({ drums::Crash, low }, Value::Eighth).beam(Beam::First);
        else
            t.hit({ drums::HiHat, low }, Value::Eighth).beam(Beam::First);
        t.hit({ drums::HiHat }, Value::Eighth).beam(Beam::Last);
    }
    t.bar();
}

void DrumPart(ScoreBuilder& score)
{
    score.titleSlot("Drum groove").tempo(112);
    score.pageText("Drum groove", PageTextAlignment::Centred, 5000, 400, "바탕:20:0:129:1");
    auto& t = score.addTrack("Drums").percussion(Percussion::Drums).midi(9, 0, 110);
    t.clef(Clef::Percussion).time(4, 4).tempo(112, 4, 52);
    groove(t, true);
    // The second measure is where the part ends after the D.C. at the end.
    for (int beat = 0; beat < 4; ++beat)
        t.hit({ drums::HiHat, beat % 2 == 0 ? drums::BassDrum : drums::Snare }, Value::Eighth)
            .beam(Beam::First)
            .hit({ drums::HiHat }, Value::Eighth)
            .beam(Beam::Last);
    t.navigation(Navigation::Fine, 10).bar();
    t.measureRepeat().bar();
    // A fill down the toms in sixteenths.
    for (auto const& group : { std::array { drums::HighTom, drums::HighTom, drums::MidTom, drums::MidTom },
             std::array { drums::FloorTom, drums::FloorTom, drums::Snare, drums::Snare } }) {
        for (std::size_t n = 0; n < group.size(); ++n)
            t.hit({ group[n] }, Value::Sixteenth)
                .beam(n == 0                    ? Beam::First
                        : n + 1 == group.size() ? Beam::Last
                                                : Beam::Inside);
    }
    t.hit({ drums::Snare }, Value::Eighth).beam(Beam::First).hit({ drums::Snare }, Value::Eighth).beam(Beam::Last);
    t.hit({ drums::FloorTom, drums::BassDrum }, Value::Quarter).bar();
    t.multiRest(2).bar();
    groove(t, true);
    t.hit({ drums::PedalHiHat }, Value::Quarter).hit({ drums::Snare }, Value::Quarter).tremolo(3);
    t.hit({ drums::Crash, drums::BassDrum }, Value::Half).fermata();
    t.navigation(Navigation::DaCapoAlFine, 14).bar(Barline::Kind21);
}

} // namespace nv::examples
