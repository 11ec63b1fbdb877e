// A short piano piece on two staves joined by a brace: key and time changes halfway, beamed
// eighths, ties, slurs, a triplet, grace notes of all six styles, ornaments, dynamics with a
// hairpin, pedal marks, an octave line, a tempo mark, words over the staff and a title page.

#include "examples.h"

namespace nv::examples {

using namespace score;

static void right_hand(TrackBuilder& rh)
{
    rh.group(Group::BraceUpper, 1).midi(0, 0, 100).clef(Clef::Treble).key(0).time(3, 4);
    rh.tempo(96).text("dolce");
    // Measures 1 to 4 in 3/4.
    rh.note("E5", Value::Quarter).slurFrom().dynamic("p", 50).note("D5", Value::Eighth).beam(Beam::First);
    rh.note("C5", Value::Eighth).beam(Beam::Last);
    rh.note("D5", Value::Quarter).bar();
    rh.note("E5", Value::Quarter).note("E5", Value::Quarter).note("E5", Value::Quarter).slurTo().bar();
    rh.grace({ "D5" }, GraceStyle::Style1).note("C5", Value::Quarter, 1).note("B4", Value::Eighth);
    rh.note("A4", Value::Quarter).breath().bar();
    rh.note("G4", Value::Half, 1).tie().bar();
    // Measures 5 to 9 in G major and 4/4.
    rh.key(1).time(4, 4);
    rh.note("G4", Value::Quarter)
        .note("B4", Value::Eighth)
        .beam(Beam::First)
        .note("D5", Value::Eighth)
        .beam(Beam::Last);
    rh.note("G5", Value::Quarter).noteMark(1).note("F5", Value::Quarter).bar();
    rh.note("E5", Value::Eighth)
        .tuplet(3, 1)
        .beam(Beam::First)
        .note("D5", Value::Eighth)
        .tuplet(3, 2)
        .beam(Beam::Inside);
    rh.note("C5", Value::Eighth).tuplet(3, 3).beam(Beam::Last).note("B4", Value::Quarter).note("A4", Value::Half).bar();
    rh.hairpin(Hairpin::Crescendo, 4);
    rh.chord({ "G4", "B4", "D5" }, Value::Quarter).chord({ "A4", "C5", "E5" }, Value::Quarter);
    rh.chord({ "B4", "D5", "G5" }, Value::Quarter).chord({ "C5", "E5", "A5" }, Value::Quarter).dynamic("f", 100);
    rh.bar();
    rh.grace({ "D5" }, GraceStyle::Style2).note("C5", Value::Quarter).mordent();
    rh.grace({ "E5" }, GraceStyle::Style3).note("B4", Value::Quarter).turn();
    rh.grace({ "F5" }, GraceStyle::Style4).note("A4", Value::Quarter).trill(1);
    rh.grace({ "A4", "C5" }, GraceStyle::Style5).note("G4", Value::Quarter).bar();
    // Under the octave line the closing chord is written an octave below where it sounds.
    rh.octaveLine(1, 1).grace({ "A4" }, GraceStyle::Style6, Value::Sixteenth);
    rh.chord({ "G4", "B4", "D5", "G5" }, Value::Whole).fermata().dynamic("pp", 30).bar(Barline::Kind21);
}

static void left_hand(TrackBuilder& lh)
{
    lh.group(Group::BraceLower, 1).midi(0, 0, 90).clef(Clef::Bass).key(0).time(3, 4);
    lh.pedal(Pedal::Down);
    for (int m = 0; m < 2; ++m)
        lh.note("C3", Value::Quarter).chord({ "E3", "G3" }, Value::Quarter).chord({ "E3", "G3" }, Value::Quarter).bar();
    lh.pedal(Pedal::Up);
    lh.note("F2", Value::Quarter).chord({ "A2", "C3", "F3" }, Value::Half).bar();
    lh.note("G2", Value::Quarter).chord({ "B2", "D3", "F3" }, Value::Half).bar();
    lh.key(1).time(4, 4);
    // Two beamed groups of four eighths.
    for (int half = 0; half < 2; ++half) {
        Beam const states[] = { Beam::First, Beam::Inside, Beam::Inside, Beam::Last };
        int n = 0;
        for (char const* name : { "G2", "D3", "B3", "D3" })
            lh.note(name, Value::Eighth).stem(Stem::Down).beam(states[n++]);
    }
    lh.bar();
    lh.note("C3", Value::Half).note("D3", Value::Half).bar();
    lh.note("G2", Value::Quarter).note("A2", Value::Quarter).note("B2", Value::Quarter).note("C3", Value::Quarter);
    lh.bar();
    lh.note("D3", Value::Whole).tie().bar();
    lh.pedal(Pedal::Down).note("D3", Value::Quarter).chord({ "G2", "D3", "G3" }, Value::Half, 1).fermata();
    lh.pedal(Pedal::Up).bar(Barline::Kind21);
}

void PianoBrace(ScoreBuilder& score)
{
    score.titleSlot("Morning Song").tempo(96).paper("A4용지 210X297(mm)");
    score.pageText("Morning Song", PageTextAlignment::Centred, 5000, 350, "바탕:24:0:129:1");
    score.pageText("for piano", PageTextAlignment::Centred, 5000, 650, "바탕:12:0:129:2");
    score.pageText("NV examples", PageTextAlignment::Right, 9000, 800, "바탕:10:0:129:0");
    right_hand(score.addTrack("Piano"));
    left_hand(score.addTrack(""));
    score.lines({ 4, 5 });
    score.line(1).showTime = 1;
}

} // namespace nv::examples
