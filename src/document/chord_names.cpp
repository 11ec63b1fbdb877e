#include "document/chord_names.h"

#include <array>
#include <string_view>

namespace nv {

namespace {

struct ChordNameStep {
    std::string_view name;
    std::string_view up;
    std::string_view down;
};

// One semitone up and down from every name. Going up names the black keys with sharps and going
// down with flats, except that B{b} and A{#} meet at B and A; so a name that went up and came
// back down may come back in its other spelling (C{#} up gives D, and D down gives D{b}).
constexpr std::array<ChordNameStep, 17> ChordNameSteps = { {
    { "A", "A{#}", "A{b}" },
    { "A{#}", "B", "A" },
    { "B{b}", "B", "A" },
    { "B", "C", "B{b}" },
    { "C", "C{#}", "B" },
    { "C{#}", "D", "C" },
    { "D{b}", "D", "C" },
    { "D", "D{#}", "D{b}" },
    { "D{#}", "E", "D" },
    { "E{b}", "E", "D" },
    { "E", "F", "E{b}" },
    { "F", "F{#}", "E" },
    { "F{#}", "G", "F" },
    { "G{b}", "G", "F" },
    { "G", "G{#}", "G{b}" },
    { "G{#}", "A", "G" },
    { "A{b}", "A", "G" },
} };

ChordNameStep const* FindChordName(std::string_view name)
{
    for (auto const& step : ChordNameSteps) {
        if (step.name == name)
            return &step;
    }
    return nullptr;
}

// Blanks and control characters, as trimming removes them from both ends of a part.
bool IsBlank(char c)
{
    return static_cast<unsigned char>(c) <= ' ';
}

std::string Trimmed(std::string_view text)
{
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && IsBlank(text[first]))
        ++first;
    while (last > first && IsBlank(text[last - 1]))
        --last;
    return std::string(text.substr(first, last - first));
}

std::size_t LeadingBlanks(std::string_view text)
{
    std::size_t n = 0;
    while (n < text.size() && IsBlank(text[n]))
        ++n;
    return n;
}

// Whether characters 2 to 4 of a part are a sharp or flat sign, making the first four characters
// one name.
bool HasSignAfterLetter(std::string const& part)
{
    std::string_view const sign = std::string_view(part).substr(1, 3);
    return sign == "{#}" || sign == "{b}";
}

// Replaces the name of the given length that stands after the leading blanks of part.
std::string ReplaceNameAfterBlanks(std::string_view part, std::size_t length, std::string const& name)
{
    std::size_t const start = LeadingBlanks(part);
    std::string result(part.substr(0, start));
    result += name;
    if (start + length < part.size())
        result += part.substr(start + length);
    return result;
}

} // namespace

std::string TransposeChordName(std::int32_t semitones, std::string const& name)
{
    std::string result = name;
    std::int64_t count = semitones < 0 ? -static_cast<std::int64_t>(semitones) : semitones;
    // After its first step every name is one of the twelve names of its direction, which come
    // round again after twelve steps; so a long walk is cut short without changing its end.
    if (count > 12)
        count = 1 + (count - 1) % 12;
    for (std::int64_t i = 0; i < count; ++i) {
        ChordNameStep const* step = FindChordName(result);
        if (!step)
            break;
        result = std::string(semitones > 0 ? step->up : step->down);
    }
    return result;
}

std::string TransposeChordText(std::int32_t semitones, std::string const& text)
{
    std::size_t const slash = text.find('/');
    std::string_view const whole(text);
    std::string const root = Trimmed(whole.substr(0, slash));
    std::string const bass = slash == std::string::npos ? std::string {} : Trimmed(whole.substr(slash + 1));
    if (root.empty())
        return text;

    // A root part of up to three characters is a letter and the chord's kind ("F#m", "Am7"): only
    // the letter is the name. A longer one begins with a four-character name when a sign follows
    // the letter.
    std::size_t const root_length = root.size() > 3 && HasSignAfterLetter(root) ? 4 : 1;
    std::string const moved
        = ReplaceNameAfterBlanks(whole, root_length, TransposeChordName(semitones, root.substr(0, root_length)));
    if (bass.empty())
        return moved;

    // A bass part of up to three characters is taken whole as the name.
    std::size_t const bass_length = bass.size() <= 3 ? bass.size() : HasSignAfterLetter(bass) ? 4 : 1;
    std::size_t const moved_slash = moved.find('/');
    std::string_view const after(std::string_view(moved).substr(moved_slash + 1));
    return moved.substr(0, moved_slash) + "/"
        + ReplaceNameAfterBlanks(after, bass_length, TransposeChordName(semitones, bass.substr(0, bass_length)));
}

} // namespace nv
