// A lead sheet of a Korean song: one melody staff with three verses of lyrics under it, chord
// symbols with alterations and bass notes over it, a centred title and a composer line.

#include "examples.h"

#include <sstream>
#include <stdexcept>

namespace nv::examples {

using namespace score;

namespace {

struct MelodyNote {
    char const* name; // nullptr for a rest
    Value value;
    std::uint8_t dots;
    char const* symbol; // chord symbol over this note, or nullptr
};

// Eight measures of 4/4; a bar follows every entry whose name is "|". The chord symbols are
// written as an editor stores them: a sharp or flat of a root or bass in braces ("C{#}", "B{b}"),
// which draws it raised and smaller like a printed sign instead of a letter "b" or a "#" on the
// baseline, and alterations in parentheses, which stand stacked over the chord's end.
constexpr MelodyNote Melody[] = {
    { "E4", Value::Quarter, 0, "C" },
    { "E4", Value::Quarter, 0, nullptr },
    { "G4", Value::Quarter, 0, nullptr },
    { "A4", Value::Quarter, 0, nullptr },
    { "|", Value::Quarter, 0, nullptr },
    { "G4", Value::Half, 0, "Am7" },
    { "E4", Value::Quarter, 0, nullptr },
    { "C4", Value::Quarter, 0, nullptr },
    { "|", Value::Quarter, 0, nullptr },
    { "D4", Value::Quarter, 0, "Dm7" },
    { "E4", Value::Quarter, 0, nullptr },
    { "F4", Value::Quarter, 0, "G7/B" },
    { "A4", Value::Quarter, 0, nullptr },
    { "|", Value::Quarter, 0, nullptr },
    { "G4", Value::Half, 1, "C/E" },
    { nullptr, Value::Quarter, 0, "C{#}dim7" },
    { "|", Value::Quarter, 0, nullptr },
    { "A4", Value::Quarter, 0, "Fmaj7" },
    { "A4", Value::Quarter, 0, nullptr },
    { "C5", Value::Quarter, 0, "F{#}m7(b5)" },
    { "A4", Value::Quarter, 0, nullptr },
    { "|", Value::Quarter, 0, nullptr },
    { "G4", Value::Quarter, 0, "C/G" },
    { "E4", Value::Quarter, 0, nullptr },
    { "G4", Value::Half, 0, "A7(b9)" },
    { "|", Value::Quarter, 0, nullptr },
    { "F4", Value::Quarter, 0, "B{b}/D" },
    { "E4", Value::Quarter, 0, nullptr },
    { "D4", Value::Quarter, 0, "G7sus4" },
    { "E4", Value::Quarter, 0, nullptr },
    { "|", Value::Quarter, 0, nullptr },
    { "C4", Value::Half, 1, "C" },
    { nullptr, Value::Quarter, 0, nullptr },
    { "|", Value::Quarter, 0, nullptr },
};

// One syllable per sung note, separated by blanks.
constexpr char const* Verses[] = {
    "바 람 부 는 언 덕 위 에 작 은 꽃 이 피 었 네 햇 살 가 득 노 래 하 네 요",
    "푸 른 하 늘 구 름 따 라 먼 길 떠 난 친 구 에 게 이 노 래 를 전 해 주 오",
    "별 이 뜨 는 밤 이 오 면 우 리 함 께 모 여 앉 아 옛 이 야 기 나 누 어 요",
};

std::vector<std::string> syllables(char const* verse)
{
    std::istringstream words(verse);
    std::vector<std::string> out;
    for (std::string word; words >> word;)
        out.push_back(word);
    return out;
}

} // namespace

void KoreanLeadSheet(ScoreBuilder& score)
{
    score.titleSlot("언덕 위의 노래").tempo(88).paper("A4용지 210X297(mm)");
    score.pageText("언덕 위의 노래", PageTextAlignment::Centred, 5000, 400, "궁서:26:0:129:1");
    score.pageText("작사 김하늘 · 작곡 이바다", PageTextAlignment::Right, 9000, 750, "바탕:11:0:129:0");

    auto& melody = score.addTrack("노래").midi(0, 73, 100).clef(Clef::Treble).key(0).time(4, 4);
    melody.track().Chords.YOffset = -45;
    // Room above the staff for the chord symbols and below it for three verses.
    melody.spacing(12, 20);
    std::vector<std::vector<std::string>> verses;
    for (char const* verse : Verses)
        verses.push_back(syllables(verse));
    std::size_t sung = 0;
    for (auto const& entry : Melody) {
        if (entry.name && std::string_view(entry.name) == "|") {
            melody.bar();
            continue;
        }
        if (entry.name) {
            melody.note(entry.name, entry.value, entry.dots);
            for (std::size_t v = 0; v < verses.size(); ++v) {
                if (sung >= verses[v].size())
                    throw std::logic_error("a verse has fewer syllables than the melody has notes");
                melody.lyric(static_cast<int>(v + 1), verses[v][sung]);
            }
            ++sung;
        } else {
            melody.rest(entry.value, entry.dots);
        }
        if (entry.symbol)
            melody.chordSymbol(entry.symbol);
    }
    for (auto const& verse : verses) {
        if (verse.size() != sung)
            throw std::logic_error("a verse has more syllables than the melody has notes");
    }
    score.lines({ 4, 4 });
}

} // namespace nv::examples
