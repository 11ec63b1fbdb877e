// A four-part choral score on a bracket: a segno at the start, a repeat with first and second
// endings, a "to coda" mark, D.S. al Coda and the coda itself. Every part carries the same
// signs, as each staff is read and played on its own.

#include "examples.h"

namespace nv::examples {

using namespace score;

namespace {

struct Part {
    char const* name;
    Clef clef;
    std::int32_t program;
    char const* measures[7];
};

constexpr Part Parts[] = {
    { "Soprano", Clef::Treble, 52,
        { "A4/h G4/q F4/q", "C5/h. A4/q", "B4/q A4/q G4/h", "G4/h F4/h", "A4/q C5/q D5/q C5/q", "C5/h B4/h", "A4/w" } },
    { "Alto", Clef::Treble, 52,
        { "F4/h E4/q F4/q", "F4/h. F4/q", "D4/q F4/q E4/h", "E4/h C4/h", "F4/q A4/q B4/q A4/q", "G4/h G4/h", "F4/w" } },
    { "Tenor", Clef::TrebleOctaveDown, 52,
        { "C4/h C4/q A3/q", "A3/h. C4/q", "B3/q C4/q C4/h", "C4/h A3/h", "C4/q F4/q F4/q F4/q", "E4/h D4/h", "C4/w" } },
    { "Bass", Clef::Bass, 52,
        { "F3/h C3/q D3/q", "F2/h. F3/q", "G3/q F3/q C3/h", "C3/h F2/h", "F3/q F3/q B2/q F3/q", "C3/h G2/h", "F2/w" } },
};

} // namespace

void ChoralRepeats(ScoreBuilder& score)
{
    score.titleSlot("Evening Hymn").tempo(72).paper("A4용지 210X297(mm)");
    score.pageText("Evening Hymn", PageTextAlignment::Centred, 5000, 400, "바탕:22:0:129:1");
    int channel = 0;
    for (auto const& part : Parts) {
        auto& t = score.addTrack(part.name).group(Group::Bracket, 1).midi(channel++, part.program, 100);
        t.clef(part.clef).key(-1).time(4, 4);
        if (channel == 1)
            t.tempo(72);
        t.navigation(Navigation::Segno).phrase(part.measures[0]);
        t.dynamic("mf", 80).repeatStart();
        t.phrase(part.measures[1]).bar();
        t.ending({ 1 }).phrase(part.measures[2]).repeatEnd(1);
        t.ending({ 2 }).phrase(part.measures[3]).navigation(Navigation::Coda).bar();
        t.phrase(part.measures[4]).navigation(Navigation::DalSegnoAlCoda, 26).bar(Barline::Kind22);
        t.navigation(Navigation::Coda, 26).phrase(part.measures[5]).bar();
        t.phrase(part.measures[6]).fermata().bar(Barline::Kind21);
    }
    score.lines({ 4, 3 });
}

} // namespace nv::examples
