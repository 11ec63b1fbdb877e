// The demo of make run and of nv serve's demo page: a song of sixteen measures for voice and
// piano, the melody with chord symbols over it and two verses of Korean lyrics under it, the
// piano's left hand on a second staff, laid out in four lines of four measures.

#include "examples.h"

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace nv::examples {

using namespace score;

namespace {

// Sixteen measures of 4/4: each text is one measure of melody notes (name and length in quarters,
// "r" for a rest) and the chord of the measure.
struct Measure {
    char const* notes;
    char const* chord;
    char const* bass;
};

constexpr Measure Song[] = {
    { "E4:1 G4:1 C5:1 B4:1", "C", "C3:2 G2:2" },
    { "A4:2 G4:2", "Am", "A2:2 E3:2" },
    { "F4:1 A4:1 D5:1 C5:1", "Dm7", "D3:2 A2:2" },
    { "B4:3 r:1", "G7", "G2:2 D3:2" },
    { "E4:1 G4:1 C5:1 E5:1", "C", "C3:2 G2:2" },
    { "D5:2 C5:2", "Em", "E3:2 B2:2" },
    { "A4:1 C5:1 B4:1 A4:1", "F", "F2:2 C3:2" },
    { "G4:3 r:1", "G", "G2:2 D3:2" },
    { "C5:1 C5:1 D5:1 E5:1", "Am", "A2:2 E3:2" },
    { "F5:2 E5:2", "F", "F2:2 C3:2" },
    { "D5:1 C5:1 B4:1 A4:1", "Dm7", "D3:2 A2:2" },
    { "G4:3 r:1", "G7", "G2:2 D3:2" },
    { "E4:1 G4:1 C5:1 B4:1", "C", "C3:2 E3:2" },
    { "A4:1 F5:1 E5:1 D5:1", "F", "F2:2 A2:2" },
    { "C5:2 B4:2", "G7", "G2:2 B2:2" },
    { "C5:3 r:1", "C", "C3:4" },
};

// One syllable per sung note, separated by blanks; a phrase of eleven to every four measures.
constexpr char const* Verses[] = {
    "봄 바 람 불 어 오 는 언 덕 길 에 작 은 새 가 노 래 하 며 날 아 요 "
    "햇 살 가 득 고 운 길 을 걸 어 가 손 을 잡 고 함 께 가 자 봄 길 로",
    "달 빛 아 래 별 을 세 며 걸 으 면 먼 데 서 들 려 오 는 옛 노 래 가 "
    "바 람 결 에 실 려 오 는 그 리 움 언 제 까 지 나 함 께 노 래 하 자",
};

Value ValueOf(int quarters)
{
    switch (quarters) {
    case 1:
        return Value::Quarter;
    case 2:
        return Value::Half;
    case 4:
        return Value::Whole;
    default:
        throw std::logic_error("the demo has quarters, halves, dotted halves and wholes");
    }
}

// Writes "NAME:QUARTERS" items, the sung notes with their syllables; the chord symbol, when
// given, stands over the first item.
void WriteMeasure(TrackBuilder& track, char const* items, char const* chord,
    std::vector<std::vector<std::string>> const* verses, std::size_t& sung)
{
    std::istringstream words(items);
    bool first = true;
    for (std::string item; words >> item;) {
        auto const colon = item.find(':');
        int const quarters = std::stoi(item.substr(colon + 1));
        // Three quarters are a dotted half.
        std::uint8_t const dots = quarters == 3 ? 1 : 0;
        Value const value = ValueOf(quarters == 3 ? 2 : quarters);
        std::string const name = item.substr(0, colon);
        if (name == "r") {
            track.rest(value, dots);
        } else {
            track.note(name, value, dots);
            for (std::size_t v = 0; verses && v < verses->size(); ++v) {
                if (sung >= (*verses)[v].size())
                    throw std::logic_error("a verse has fewer syllables than the melody has notes");
                track.lyric(static_cast<int>(v + 1), (*verses)[v][sung]);
            }
            if (verses)
                ++sung;
        }
        if (chord && first)
            track.chordSymbol(chord);
        first = false;
    }
}

} // namespace

void DemoSong(ScoreBuilder& score)
{
    score.titleSlot("봄 길").tempo(100).paper("A4용지 210X297(mm)");
    score.pageText("봄 길", PageTextAlignment::Centred, 5000, 400, "궁서:26:0:129:1");
    score.pageText("노래와 피아노 · NV 데모", PageTextAlignment::Right, 9000, 750, "바탕:11:0:129:0");

    std::vector<std::vector<std::string>> verses;
    for (char const* verse : Verses) {
        std::istringstream words(verse);
        verses.emplace_back();
        for (std::string word; words >> word;)
            verses.back().push_back(word);
    }
    auto& melody = score.addTrack("노래").midi(0, 0, 100);
    melody.clef(Clef::Treble).key(0).time(4, 4);
    melody.track().Chords.YOffset = -45;
    // Room above the staff for the chord symbols and below it for the two verses.
    melody.spacing(8, 10);
    auto& bass = score.addTrack("피아노").midi(1, 0, 90);
    bass.clef(Clef::Bass).key(0).time(4, 4);
    std::size_t sung = 0;
    std::size_t unsung = 0;
    for (auto const& measure : Song) {
        WriteMeasure(melody, measure.notes, measure.chord, &verses, sung);
        melody.bar();
        WriteMeasure(bass, measure.bass, nullptr, nullptr, unsung);
        bass.bar();
    }
    for (auto const& verse : verses) {
        if (verse.size() != sung)
            throw std::logic_error("a verse has more syllables than the melody has notes");
    }
    score.lines({ 4, 4, 4, 4 });
}

} // namespace nv::examples
