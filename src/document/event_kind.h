#pragma once

// What an event is: the kind byte stored with every event. It selects how the payload is read and
// the alignment category the kan alignment and the spacing use. A stored kind may be any byte; the
// kinds from 128 on behave like their low 7 bits in the category table and nowhere else.

#include <cstdint>

namespace nv {

enum class EventKind : std::uint8_t {
    Empty = 0,
    Chord = 1,
    Grace = 2,

    // Clefs, 3 to 19.
    TrebleClef = 3,
    AltoClef = 4,
    TenorClef = 5,
    BassClef = 6,
    PercussionClef = 7,
    TrebleOctaveDownClef = 8,
    BassOctaveDownClef = 9,
    BaritoneFClef = 10,
    FrenchViolinClef = 11,
    BaritoneCClef = 12,
    MezzoSopranoClef = 13,
    SopranoClef = 14,
    PercussionBarsClef = 15,
    TrebleOctaveUpClef = 16,
    BassOctaveUpClef = 17,
    TabClef = 18,
    TrebleSecondFormClef = 19,

    SingleBarline = 20,
    DoubleBarline = 21,
    HeavyLightBarline = 22,
    FinalBarline = 23,
    InvisibleBarline = 24,

    // Dynamic words, 25 "fff" to 32 "ppp".
    DynamicFff = 25,
    DynamicPpp = 32,
    NotUsed33 = 33,
    CrescWord = 34,
    DecrescWord = 35,
    CrescendoHairpin = 36,
    DecrescendoHairpin = 37,
    DimWord = 38,
    RfzWord = 39,
    SfzWord = 40,

    // Navigation marks, 41 to 54; 45, 49 and 50 are drawn as nothing and never played.
    Coda = 41,
    Segno = 42,
    DaCapo = 43,
    DalSegno = 44,
    Navigation45 = 45,
    SecondSegno = 46,
    DalSegnoSegno = 47,
    Fine = 48,
    Navigation49 = 49,
    Navigation50 = 50,
    DaCapoAlCoda = 51,
    DaCapoAlFine = 52,
    DalSegnoAlCoda = 53,
    DalSegnoAlFine = 54,

    RepeatStart = 55,
    RepeatEnd = 56,
    RepeatStartSecondStyle = 57,
    RepeatEndSecondStyle = 58,
    Ending = 59,
    RolledChord = 63,
    TwoChordTremolo = 64,
    MeasureRepeat = 65,

    // Expression texts, 66 "AdLibitum" to 88 "VoltaSubito".
    FirstExpressionText = 66,
    LastExpressionText = 88,
    TempoMark = 89,
    BreathMark = 90,
    Fermata = 91,
    // Tempo-change words, 92 "accel." to 98 "string.".
    FirstTempoWord = 92,
    LastTempoWord = 98,

    KeySignature = 99,
    TimeSignature = 100,
    CommonTime = 101,
    CutTime = 102,
    MidiMessage = 103,
    Spacer = 104,
    PedalDown = 105,
    PedalUp = 106,
    TextBlock = 107,
    Sign108 = 108,
    TextSign = 109,
    MultiMeasureRest = 110,
    OctaveLine = 111,
    TextSign112 = 112,
    TextSign113 = 113,
    TextSign114 = 114,
    ProgramChange = 115,
    GraceSecondKind = 116,
    // 117 to 127 are not used.
    FirstUnused = 117,
};

// The stored byte of a kind.
constexpr std::uint8_t KindByte(EventKind kind)
{
    return static_cast<std::uint8_t>(kind);
}

// Whether kind lies in first to last of the kind table.
constexpr bool KindInRange(EventKind kind, EventKind first, EventKind last)
{
    return KindByte(kind) >= KindByte(first) && KindByte(kind) <= KindByte(last);
}

// The alignment category of a kind; kind 128 + n has the category of kind n.
std::uint8_t KindCategory(EventKind kind);

// Chords and the two grace kinds: the kinds that carry a chord payload.
constexpr bool IsChordKind(EventKind kind)
{
    return kind == EventKind::Chord || kind == EventKind::Grace || kind == EventKind::GraceSecondKind;
}
constexpr bool IsGraceKind(EventKind kind)
{
    return kind == EventKind::Grace || kind == EventKind::GraceSecondKind;
}
constexpr bool IsClefKind(EventKind kind)
{
    return KindInRange(kind, EventKind::TrebleClef, EventKind::TrebleSecondFormClef);
}
// The five plain barlines and the four repeat barlines.
constexpr bool IsBarlineKind(EventKind kind)
{
    return KindInRange(kind, EventKind::SingleBarline, EventKind::InvisibleBarline)
        || KindInRange(kind, EventKind::RepeatStart, EventKind::RepeatEndSecondStyle);
}
constexpr bool IsRepeatStartKind(EventKind kind)
{
    return kind == EventKind::RepeatStart || kind == EventKind::RepeatStartSecondStyle;
}
constexpr bool IsRepeatEndKind(EventKind kind)
{
    return kind == EventKind::RepeatEnd || kind == EventKind::RepeatEndSecondStyle;
}
// Time signatures with numbers, common time and cut time.
constexpr bool IsTimeSignatureKind(EventKind kind)
{
    return KindInRange(kind, EventKind::TimeSignature, EventKind::CutTime);
}
constexpr bool IsDynamicWordKind(EventKind kind)
{
    return KindInRange(kind, EventKind::DynamicFff, EventKind::DynamicPpp);
}
// "Cresc.", "Decresc.", "Dim.", "rfz." and "sfz.".
constexpr bool IsExpressionWordKind(EventKind kind)
{
    return kind == EventKind::CrescWord || kind == EventKind::DecrescWord
        || KindInRange(kind, EventKind::DimWord, EventKind::SfzWord);
}
constexpr bool IsHairpinKind(EventKind kind)
{
    return kind == EventKind::CrescendoHairpin || kind == EventKind::DecrescendoHairpin;
}
constexpr bool IsNavigationKind(EventKind kind)
{
    return KindInRange(kind, EventKind::Coda, EventKind::DalSegnoAlFine);
}
constexpr bool IsExpressionTextKind(EventKind kind)
{
    return KindInRange(kind, EventKind::FirstExpressionText, EventKind::LastExpressionText);
}
constexpr bool IsTempoWordKind(EventKind kind)
{
    return KindInRange(kind, EventKind::FirstTempoWord, EventKind::LastTempoWord);
}
constexpr bool IsPedalKind(EventKind kind)
{
    return kind == EventKind::PedalDown || kind == EventKind::PedalUp;
}
// The text events with their own font: 107, 109 and 112 to 114.
constexpr bool IsFontTextKind(EventKind kind)
{
    return kind == EventKind::TextBlock || kind == EventKind::TextSign
        || KindInRange(kind, EventKind::TextSign112, EventKind::TextSign114);
}

} // namespace nv
