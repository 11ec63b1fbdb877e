// A small ensemble piece for the signs the other examples leave out: a melody that reads a new
// clef in every measure (soprano, mezzo-soprano, baritone C and F, French violin, the octave clefs
// of treble and bass and the treble's second form), a piano with rolled chords, a two-chord
// tremolo, octave lines in all four styles, pedal marks, breath and fermata signs and the words
// of expression and tempo, a guitar in tablature under chord symbols with sharps and flats, and
// percussion on the two-bar clef. Every staff carries the segno, the Fine and the D.S. al Fine,
// as each staff is read and played on its own.

#include "examples.h"

#include <functional>

namespace nv::examples {

using namespace score;

namespace {

constexpr int Measures = 8;

// The form every staff shares: a segno before measure 3, the Fine after measure 6 and
// D.S. al Fine after measure 8, so the piece plays measures 1 to 8 and then 3 to 6. The segno
// and the Fine rise by raise points over what a staff shows above its notes and clefs.
void Measure(TrackBuilder& t, int m, std::function<void(TrackBuilder&)> const& music, std::int32_t raise = 0)
{
    if (m == 3)
        t.navigation(Navigation::Segno, raise);
    music(t);
    if (m == 6)
        t.navigation(Navigation::Fine, raise).bar(Barline::Kind21);
    else if (m == Measures)
        t.navigation(Navigation::DalSegnoAlFine, 20).bar(Barline::Kind23);
    else
        t.bar();
}

void MelodyPart(TrackBuilder& t)
{
    t.midi(0, 71, 100).clef(Clef::Soprano).key(0).time(4, 4).tempo(72);
    t.placedText(PlacedText::Kind109, "solo", 0, -40);
    struct Written {
        Clef clef;
        char const* notes;
    };
    // One clef a measure; the notes are named as they sound.
    constexpr Written measures[Measures] = {
        { Clef::Soprano, "C4/q E4/q G4/q C5/q" },
        { Clef::MezzoSoprano, "B4/q. A4/e G4/h" },
        { Clef::BaritoneC, "A3/q G3/q F3/q E3/q" },
        { Clef::BaritoneF, "D3/h F3/h" },
        { Clef::FrenchViolin, "G5/q F5/q E5/q D5/q" },
        { Clef::TrebleOctaveUp, "C6/h E6/h" },
        { Clef::BassOctaveUp, "C4/h G3/h" },
        { Clef::TrebleSecondForm, "C5/w" },
    };
    for (int m = 1; m <= Measures; ++m) {
        Measure(
            t, m,
            [&](TrackBuilder& b) {
                if (m == 5)
                    b.placedText(PlacedText::Kind112, "a tempo", 0, -40);
                if (m == 7)
                    b.term(Term::Sfz);
                b.phrase(measures[m - 1].notes);
                // A clef change is written at the end of the measure before, as engravers set it,
                // so that it stands before the barline and at a line's end warns of the next line.
                if (m < Measures)
                    b.clef(measures[m].clef);
            },
            16);
    }
}

void RightHandPart(TrackBuilder& t)
{
    t.group(Group::BraceUpper, 1).midi(1, 0, 100).clef(Clef::Treble).key(0).time(4, 4);
    std::function<void(TrackBuilder&)> const music[Measures] = {
        [](TrackBuilder& b) {
            b.term(Term::Cantabile).rolledChord({ "C4", "E4", "G4", "C5" }, Value::Half).phrase("E5/q D5/q");
        },
        [](TrackBuilder& b) {
            b.chordTremolo({ "E4", "G4" }, { "C5", "E5" }, Value::Half, 3).phrase("F5/q D5/q");
        },
        // Under the octave line the notes are written an octave below where they sound.
        // The segno stands over the measure's start; the expression word follows on the second beat.
        [](TrackBuilder& b) { b.octaveLine(0, 4).phrase("C5/q").term(Term::Espressivo).phrase("D5/q E5/q C5/q"); },
        [](TrackBuilder& b) { b.term(Term::Rit).phrase("G5/h").breathSign().phrase("E5/q D5/q"); },
        [](TrackBuilder& b) {
            b.term(Term::Accel).rolledChord({ "G4", "C5", "E5", "G5" }, Value::Half, Roll::Down).phrase("F5/q E5/q");
        },
        [](TrackBuilder& b) {
            b.term(Term::Dolce).placedText(PlacedText::Kind113, "tranquillo", 40, -46).phrase("D5/h C5/h");
        },
        [](TrackBuilder& b) { b.term(Term::Rall).octaveLine(2, 2).phrase("E5/q F5/q G5/q A5/q"); },
        [](TrackBuilder& b) {
            b.fermataSign().chord({ "E5", "G5", "C6" }, Value::Whole);
        },
    };
    for (int m = 1; m <= Measures; ++m)
        Measure(t, m, music[m - 1], 30);
}

void LeftHandPart(TrackBuilder& t)
{
    t.group(Group::BraceLower, 1).midi(1, 0, 90).clef(Clef::Bass).key(0).time(4, 4);
    // Octave lines under the staff: their text hangs from the foot of the hook.
    constexpr std::int32_t below = 70;
    std::function<void(TrackBuilder&)> const music[Measures] = {
        [](TrackBuilder& b) { b.pedal(Pedal::Down).phrase("C3/h G2/h"); },
        [](TrackBuilder& b) { b.phrase("C3/h G2/h").pedal(Pedal::Up); },
        // Written an octave above where they sound.
        [](TrackBuilder& b) { b.octaveLine(1, 2, below).phrase("C3/h G3/h"); },
        [](TrackBuilder& b) { b.term(Term::Cresc).phrase("G2/h B2/h"); },
        [](TrackBuilder& b) { b.pedal(Pedal::Down).phrase("C3/h E3/h").pedal(Pedal::Up); },
        [](TrackBuilder& b) { b.octaveLine(3, 2, below).phrase("F2/h G2/h"); },
        [](TrackBuilder& b) { b.term(Term::Dim).phrase("F2/q A2/q C3/q F3/q"); },
        [](TrackBuilder& b) {
            b.pedal(Pedal::Down).chord({ "C3", "G3", "C4" }, Value::Whole).pedal(Pedal::Up);
        },
    };
    for (int m = 1; m <= Measures; ++m)
        Measure(t, m, music[m - 1]);
}

// Tablature: each string is a line of the staff, each note a fret number on its string, without
// stems. The symbols name the chords as an editor stores them, the sharps and flats in braces.
void GuitarPart(TrackBuilder& t)
{
    t.midi(2, 25, 90).clef(Clef::Tab).key(0).time(4, 4);
    t.track().Chords.YOffset = -30;
    t.placedText(PlacedText::Kind114, "let ring", 0, 56);
    struct Strum {
        char const* symbol;
        std::uint8_t fret_low;
        std::uint8_t fret_mid;
        std::uint8_t fret_high;
    };
    constexpr Strum strums[Measures] = {
        { "C", 3, 2, 0 },
        { "A{b}maj7", 6, 5, 4 },
        { "F{#}m7(b5)", 2, 2, 1 },
        { "G7sus4", 3, 0, 1 },
        { "C{#}dim7", 4, 5, 3 },
        { "B{b}/D", 0, 3, 3 },
        { "E{b}6", 1, 3, 1 },
        { "C", 3, 2, 1 },
    };
    constexpr std::uint8_t FretHead = 50; // head kinds from 50 show the fret number
    for (int m = 1; m <= Measures; ++m) {
        Strum const& s = strums[m - 1];
        Measure(
            t, m,
            [&](TrackBuilder& b) {
                for (int beat = 0; beat < 2; ++beat) {
                    b.hit({ { 32, static_cast<std::uint8_t>(FretHead + s.fret_low) },
                              { 34, static_cast<std::uint8_t>(FretHead + s.fret_mid) },
                              { 36, static_cast<std::uint8_t>(FretHead + s.fret_high) } },
                         Value::Half)
                        .stem(Stem::None);
                    if (beat == 0)
                        b.chordSymbol(s.symbol);
                }
            },
            30);
    }
}

void PercussionPart(TrackBuilder& t)
{
    t.midi(9, 0, 100).percussion(Percussion::Drums).clef(Clef::PercussionBars).time(4, 4);
    for (int m = 1; m <= Measures; ++m) {
        Measure(t, m, [&](TrackBuilder& b) {
            if (m == Measures) {
                b.hit({ drums::Crash, drums::BassDrum }, Value::Whole);
                return;
            }
            b.hit({ drums::HiHat, drums::BassDrum }, Value::Quarter).hit({ drums::HiHat }, Value::Quarter);
            b.hit({ drums::HiHat, drums::Snare }, Value::Quarter).hit({ drums::HiHat }, Value::Quarter);
        });
    }
}

} // namespace

void ClefsAndSigns(ScoreBuilder& score)
{
    score.titleSlot("Clefs and Signs").tempo(72).paper("A4용지 210X297(mm)");
    score.pageText("Clefs and Signs", PageTextAlignment::Centred, 5000, 350, "바탕:22:0:129:1");
    score.pageText(
        "for melody, piano, guitar and percussion", PageTextAlignment::Centred, 5000, 650, "바탕:11:0:129:2");
    MelodyPart(score.addTrack("Melody"));
    RightHandPart(score.addTrack("Piano"));
    LeftHandPart(score.addTrack(""));
    GuitarPart(score.addTrack("Guitar").spacing(12, 9));
    PercussionPart(score.addTrack("Drums"));
    // Five staves make a tall line: each line gets a page of its own. A line goes to the page its
    // top falls on, so the room above the second line carries it past the first page's foot.
    score.lines({ 4, 4 });
    score.line(1).spaceAbove = 3000;
}

} // namespace nv::examples
