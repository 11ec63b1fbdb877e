// A small score that uses what every format version can hold: a melody with lyrics, a slur, a
// repeat with two endings, measure numbers, a page line layout and a page text. The build also
// writes it in the layouts of older versions so that the readers' conversions have test files.

#include "examples.h"

namespace nv::examples {

using namespace score;

void SmallScore(ScoreBuilder& score)
{
    score.titleSlot("Small score").tempo(100);
    score.pageText("Small score", PageTextAlignment::Centred, 5000, 400, "바탕:18:0:129:1");
    auto& t = score.addTrack("Voice").midi(0, 0, 100);
    t.clef(Clef::Treble).key(-2).time(3, 4);
    t.note("B4", Value::Quarter).lyric(1, "Sing").slurFrom().note("C5", Value::Quarter).lyric(1, "a");
    t.note("D5", Value::Quarter).lyric(1, "song").slurTo().repeatStart();
    t.note("E5", Value::Half).lyric(1, "of").note("D5", Value::Quarter).lyric(1, "the").bar();
    t.ending({ 1 }).note("C5", Value::Half, 1).lyric(1, "day").repeatEnd(1);
    t.ending({ 2 }).note("B4", Value::Half, 1).lyric(1, "night").fermata().bar(Barline::Kind21);
    t.measureNumber(4);
    score.lines({ 2, 2 });
}

} // namespace nv::examples
