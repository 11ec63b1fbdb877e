// A large score for measuring the viewer: 24 staves of 400 measures in 4/4, filled by a fixed
// pseudo-random walk with chords of up to four notes in two voices, lyrics, chord symbols,
// dynamics, slurs and articulation marks. The walk is seeded, so every build writes the same music.

#include "examples.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace nv::examples {

using namespace score;

namespace {

constexpr int TrackCount = 24;
constexpr int MeasureCount = 400;

class Walk {
public:
    explicit Walk(std::uint32_t seed)
        : m_state(seed)
    {
    }
    std::uint32_t next(std::uint32_t limit)
    {
        m_state = m_state * 1664525u + 1013904223u;
        return (m_state >> 8) % limit;
    }

private:
    std::uint32_t m_state;
};

constexpr std::array<char const*, 7> Letters = { "C", "D", "E", "F", "G", "A", "B" };
constexpr std::array<char const*, 8> Symbols = { "C", "Am7", "Dm7", "G7", "Fmaj7", "E7/G#", "Bb/D", "F#m7b5" };
constexpr std::array<char const*, 8> Syllables = { "la", "하", "늘", "별", "do", "re", "바", "다" };
constexpr std::array<char const*, 4> Dynamics = { "p", "mp", "mf", "f" };

std::string name_of(int diatonic)
{
    // diatonic counts steps from C0.
    return std::string(Letters[static_cast<std::size_t>(diatonic % 7)]) + std::to_string(diatonic / 7);
}

void fill_track(TrackBuilder& t, int index, Walk& walk)
{
    bool const low = index % 4 == 3;
    t.clef(low ? Clef::Bass : Clef::Treble).key(index % 3 - 1).time(4, 4);
    int const centre = low ? 3 * 7 : 4 * 7 + 2; // E2 up in the bass, E4 up in the treble
    int pitch = centre + 4;
    for (int m = 0; m < MeasureCount; ++m) {
        // Four beats: each beat is a chord of two voices, or two eighths in the top voice.
        for (int beat = 0; beat < 4; ++beat) {
            pitch = std::clamp(pitch + static_cast<int>(walk.next(5)) - 2, centre, centre + 9);
            if (walk.next(4) == 0) {
                t.note(name_of(pitch), Value::Eighth).note(name_of(pitch + 1), Value::Eighth);
            } else {
                VoiceNotes upper { { name_of(pitch), name_of(pitch + 2) }, Value::Quarter, 0 };
                if (walk.next(2) == 0)
                    upper.notes.push_back(name_of(pitch + 4));
                VoiceNotes lower { { name_of(pitch - 3) }, Value::Quarter, 0 };
                t.voices({ upper, lower }).stem(Stem::Up);
            }
            if (index % 6 == 0)
                t.lyric(1, Syllables[walk.next(Syllables.size())]);
            if (index == 0 && beat % 2 == 0)
                t.chordSymbol(Symbols[walk.next(Symbols.size())]);
            if (beat == 0 && m % 8 == 0)
                t.dynamic(Dynamics[walk.next(Dynamics.size())], 40 + static_cast<std::int32_t>(walk.next(80)));
            if (beat == 0)
                t.slurFrom();
            if (beat == 3)
                t.slurTo();
            if (walk.next(6) == 0)
                t.noteMark(static_cast<std::uint8_t>(1 + walk.next(4)));
        }
        t.bar();
        if (m % 50 == 49 && index == 0)
            t.measureNumber(m + 2);
    }
}

} // namespace

void LargeBenchmark(ScoreBuilder& score)
{
    score.titleSlot("Benchmark: 24 staves, 400 measures").tempo(120);
    score.pageText("Benchmark score", PageTextAlignment::Centred, 5000, 300, "바탕:18:0:129:1");
    score.paper("A3용지 297X420(mm)");
    score.document().Pages.zoom = 25;
    Walk walk(20261215u);
    for (int i = 0; i < TrackCount; ++i) {
        auto& t = score.addTrack("Part " + std::to_string(i + 1)).midi(i % 16, (i * 5) % 128, 90);
        // Close staves on a large paper at a small zoom, so that a line of all 24 fits a page.
        t.group(Group::Bracket, i / 4 + 1).spacing(3, 3);
        fill_track(t, i, walk);
    }
}

} // namespace nv::examples
