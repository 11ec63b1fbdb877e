// Page decorations over a short melody: a picture made at build time in each draw mode, a
// rectangle of each kind, and texts of several lines in each alignment. The melody itself walks
// through the signs the other examples leave out: every barline kind, the other clefs, common and
// cut time, every dynamic sign, a diminuendo, a text sign, a program change, a multi-measure rest
// and tremolos; a second staff is hidden on the second line.

#include "examples.h"

namespace nv::examples {

using namespace score;

void PageDecorations(ScoreBuilder& score)
{
    score.titleSlot("Page decorations").paper("A4용지 210X297(mm)").margins(1500, 800, 1000, 1000);

    score.pageText("Left aligned\r\nsecond line\r\nthird line", PageTextAlignment::Left, 800, 300, "바탕:12:0:129:0");
    score.pageText("Centred title\r\n가운데 맞춤", PageTextAlignment::Centred, 5000, 300, "궁서:18:255:129:1");
    score.pageText("Right aligned\r\n오른쪽 맞춤\r\n2026", PageTextAlignment::Right, 9200, 300, "굴림:12:0:129:2");
    score.pageText("Footer on page one", PageTextAlignment::Centred, 5000, 9600, "바탕:9:8421504:129:0");

    // One picture per draw mode, side by side above the music.
    for (int mode = 0; mode < 4; ++mode) {
        std::int32_t const left = 800 + mode * 2200;
        score.picture(MakeJpeg(64, 48, mode), static_cast<PictureMode>(mode), left, 6000, left + 1800, 7500);
    }
    // One rectangle per shape kind under the pictures, each with its own pen and fill colour.
    for (int kind = 0; kind < 5; ++kind) {
        std::int32_t const left = 800 + kind * 1750;
        score.rectangle(kind, left, 7800, left + 1500, 9000, 0x000080 + kind * 0x200000, 0xe0f0ff - kind * 0x101000);
    }

    auto& t = score.addTrack("Melody").midi(0, 40, 100);
    t.clef(Clef::Treble).key(2).commonTime();
    // Every dynamic sign kind, two to a measure, and a diminuendo at the end of the second.
    t.text("Andante, with a picture above", 54).dynamicSign(25).phrase("D5/q F5/q").dynamicSign(26);
    t.phrase("A5/h").bar(Barline::Kind21);
    t.dynamicSign(27).phrase("G5/q").hairpin(Hairpin::Diminuendo, 2).phrase("E5/q").dynamicSign(28).phrase("C5/h");
    t.bar(Barline::Kind22).clef(Clef::Alto);
    t.dynamicSign(29).phrase("D4/q").dynamicSign(30).phrase("E4/q").dynamicSign(31).phrase("F4/q");
    t.dynamicSign(32).phrase("G4/q").bar(Barline::Kind23);
    t.clef(Clef::Tenor).phrase("A3/h D4/h").bar(Barline::Kind24);
    t.clef(Clef::Bass).cutTime().programChange(42).phrase("D3/h A2/h").repeatStart(RepeatStyle::Second);
    t.note("F3", Value::Half).tremolo(2).note("A3", Value::Half).tremolo(3).repeatEnd(1, RepeatStyle::Second);
    t.multiRest(3).bar();
    t.clef(Clef::BassOctaveDown).phrase("D2/w").bar();
    t.clef(Clef::Treble).time(4, 4).phrase("D5+F5+A5/w").fermata().bar(Barline::Kind21);

    // A second staff that rests throughout: it is hidden on the second line and spaced apart on
    // the first.
    auto& descant = score.addTrack("Descant").midi(1, 73, 80);
    descant.clef(Clef::Treble).key(2).commonTime();
    for (int m = 0; m < 4; ++m)
        descant.measureRest().bar();
    descant.cutTime();
    for (int m = 0; m < 2; ++m)
        descant.measureRest().bar();
    descant.multiRest(3).bar().measureRest().bar();
    descant.time(4, 4).measureRest().bar(Barline::Kind21);
    score.lines({ 6, 5 });
    score.line(0).trackSpacing = { "1^4" };
    score.line(1).hiddenTracks = { "1" };
}

} // namespace nv::examples
