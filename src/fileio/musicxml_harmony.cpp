/*
 * Turns a stored chord symbol into a harmony element and a chord's stored syllables into lyric
 * elements. WriteHarmony peels the text from both ends, the root from the front and the bass from
 * behind the last slash, then splits the middle into a suffix, which KindOf names, and
 * parenthesised alterations, which AddDegrees turns into degrees. WriteLyrics keeps one flag per
 * verse in m_lyricContinues, telling whether the last written syllable ended in a hyphen, so
 * chords must be written in playing order for the syllabic values to come out right.
 */
#include "document/annotations.h"
#include "fileio/musicxml_parts.h"

#include <algorithm>
#include <cctype>

namespace nv::musicxml {

namespace {

// A note name of a chord symbol: a letter, then a sharp or flat written "{#}", "{b}", "#" or "b".
struct NoteName {
    // Zero means that no letter from A to G was found; the text is then left as it was.
    char step { 0 };
    std::int32_t alter { 0 };
};

// Consumes what it reads by advancing the caller's view, so the rest of the symbol is what
// remains: "Bb7" gives B with alter -1 and leaves "7".
NoteName TakeNoteName(std::string_view& text)
{
    NoteName name;
    if (text.empty())
        return name;
    char const letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text.front())));
    if (letter < 'A' || letter > 'G')
        return name;
    name.step = letter;
    text.remove_prefix(1);
    for (;;) {
        if (text.starts_with("{#}") || text.starts_with("{b}")) {
            name.alter += text[1] == '#' ? 1 : -1;
            text.remove_prefix(3);
        } else if (text.starts_with("#")) {
            name.alter += 1;
            text.remove_prefix(1);
        } else if (text.starts_with("b") && !text.starts_with("b5") && !text.starts_with("b9")) {
            // A "b" before 5 or 9 belongs to the chord and not to the root, so "Cb5" stops after C
            // and leaves "b5", while "Cb7" gives C flat and leaves "7".
            name.alter -= 1;
            text.remove_prefix(1);
        } else {
            break;
        }
    }
    return name;
}

// One degree element: the chord step counted from the root, its change in semitones, and "add" or
// "alter" as MusicXML names the change.
struct Degree {
    std::int32_t value;
    std::int32_t alter;
    char const* type;
};

// The MusicXML kind of a chord suffix (the text between the root and the bass, alterations
// taken out), and the degrees the suffix adds on its own.
char const* KindOf(std::string const& suffix, std::vector<Degree>& degrees)
{
    struct Entry {
        char const* suffix;
        char const* kind;
    };
    // Matching is exact and case-sensitive, which is what separates "M7" from "m7". The array size
    // must equal the number of rows: a spare entry would hold a null suffix, and the comparison
    // below would read through it.
    static constexpr std::array<Entry, 30> Kinds = { { { "", "major" }, { "M", "major" }, { "maj", "major" },
        { "m", "minor" }, { "mi", "minor" }, { "min", "minor" }, { "-", "minor" }, { "7", "dominant" },
        { "maj7", "major-seventh" }, { "M7", "major-seventh" }, { "Maj7", "major-seventh" }, { "m7", "minor-seventh" },
        { "min7", "minor-seventh" }, { "-7", "minor-seventh" }, { "dim", "diminished" },
        { "dim7", "diminished-seventh" }, { "aug", "augmented" }, { "+", "augmented" }, { "aug7", "augmented-seventh" },
        { "m7b5", "half-diminished" }, { "6", "major-sixth" }, { "m6", "minor-sixth" }, { "9", "dominant-ninth" },
        { "maj9", "major-ninth" }, { "m9", "minor-ninth" }, { "11", "dominant-11th" }, { "13", "dominant-13th" },
        { "sus4", "suspended-fourth" }, { "sus", "suspended-fourth" }, { "sus2", "suspended-second" } } };
    for (auto const& entry : Kinds) {
        if (suffix == entry.suffix)
            return entry.kind;
    }
    // MusicXML has no kind for a suspended seventh, so the chord goes out as a suspended fourth
    // with the flat seventh added as a degree.
    if (suffix == "7sus4" || suffix == "7sus") {
        degrees.push_back({ 7, -1, "add" });
        return "suspended-fourth";
    }
    if (suffix == "add9") {
        degrees.push_back({ 9, 0, "add" });
        return "major";
    }
    if (suffix == "madd9") {
        degrees.push_back({ 9, 0, "add" });
        return "minor";
    }
    // An unlisted suffix still reaches the reader, because WriteHarmony puts it in the kind's text
    // attribute.
    return "other";
}

// Alterations such as "b5", "#11" or "9", as degrees.
void AddDegrees(std::string_view text, std::vector<Degree>& degrees)
{
    // Each pass reads signs, then digits, then skips to the next sign or digit, so at least one
    // character goes every time and the loop ends. "b9 #11" gives 9 with -1 and 11 with +1.
    while (!text.empty()) {
        std::int32_t alter = 0;
        while (!text.empty()
            && (text.front() == 'b' || text.front() == '#' || text.front() == '+' || text.front() == '-')) {
            alter += text.front() == '#' || text.front() == '+' ? 1 : -1;
            text.remove_prefix(1);
        }
        std::int32_t value = 0;
        while (!text.empty() && std::isdigit(static_cast<unsigned char>(text.front()))) {
            value = value * 10 + (text.front() - '0');
            text.remove_prefix(1);
        }
        // A value of 0 means that no digits followed the signs. The fifth is already in the chord,
        // so it is altered; other steps are added.
        if (value > 0 && value < 20)
            degrees.push_back({ value, alter, value == 5 ? "alter" : "add" });
        while (!text.empty() && !std::isdigit(static_cast<unsigned char>(text.front())) && text.front() != 'b'
            && text.front() != '#' && text.front() != '+' && text.front() != '-')
            text.remove_prefix(1);
    }
}

} // namespace

// Text that does not start with a note letter after its leading spaces writes nothing. For
// "F{#}m7(b5)/E" the root is F sharp, the bass E, the suffix "m7" and the alteration "b5", and the
// kind ends as half-diminished.
void Exporter::WriteHarmony(std::string const& stored)
{
    std::string const utf8 = Utf8(stored);
    std::string_view text = utf8;
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    NoteName const root = TakeNoteName(text);
    if (root.step == 0)
        return;
    std::string_view bass_text;
    if (auto slash = text.rfind('/'); slash != std::string_view::npos) {
        bass_text = text.substr(slash + 1);
        text = text.substr(0, slash);
    }
    // Alterations stand in parentheses after the suffix.
    std::string suffix;
    std::string alterations;
    int depth = 0;
    for (char const c : text) {
        if (c == '(') {
            ++depth;
            // The space keeps neighbouring groups apart: without it "(9)(11)" would run together
            // as 911, which AddDegrees drops.
            alterations += ' ';
        } else if (c == ')') {
            // The floor at 0 keeps a stray closing parenthesis from swallowing the next opening
            // one.
            depth = std::max(depth - 1, 0);
            alterations += ' ';
        } else if (depth > 0) {
            alterations += c;
        } else if (c != ' ') {
            suffix += c;
        }
    }
    std::vector<Degree> degrees;
    std::string kind = KindOf(suffix, degrees);
    AddDegrees(alterations, degrees);
    // A minor seventh with a flattened fifth is the half-diminished chord.
    if (kind == "minor-seventh") {
        auto flat_five = std::find_if(
            degrees.begin(), degrees.end(), [](Degree const& d) { return d.value == 5 && d.alter == -1; });
        if (flat_five != degrees.end()) {
            // The half-diminished kind already contains the flat fifth, so leaving the degree in
            // would state it twice.
            degrees.erase(flat_five);
            kind = "half-diminished";
        }
    }
    std::string display = std::string(text.substr(0, text.size()));
    m_xml.Open("harmony");
    m_xml.Open("root");
    m_xml.Element("root-step", std::string(1, root.step));
    if (root.alter != 0)
        m_xml.Element("root-alter", root.alter);
    m_xml.Close();
    // The shown text gathers all alterations into one pair of parentheses without spaces:
    // "7(b9)(#11)" becomes "7(b9#11)".
    std::string kind_text = suffix;
    if (!alterations.empty()) {
        std::string trimmed;
        for (char const c : alterations) {
            if (c != ' ')
                trimmed += c;
        }
        if (!trimmed.empty())
            kind_text += "(" + trimmed + ")";
    }
    m_xml.Element("kind", kind, { { "text", kind_text } });
    if (!bass_text.empty()) {
        NoteName const bass = TakeNoteName(bass_text);
        // The schema wants the bass between the kind and the degrees. Text after the slash that is
        // no note name writes no bass.
        if (bass.step != 0) {
            m_xml.Open("bass");
            m_xml.Element("bass-step", std::string(1, bass.step));
            if (bass.alter != 0)
                m_xml.Element("bass-alter", bass.alter);
            m_xml.Close();
        }
    }
    // The kind's text shows the whole suffix as stored, alterations included, so the degrees are
    // there for the chord's notes and must not be printed a second time beside it.
    std::vector<XmlAttribute> const degree_attributes
        = kind_text.empty() ? std::vector<XmlAttribute> {} : std::vector<XmlAttribute> { { "print-object", "no" } };
    for (auto const& degree : degrees) {
        m_xml.Open("degree", degree_attributes);
        m_xml.Element("degree-value", degree.value);
        m_xml.Element("degree-alter", degree.alter);
        m_xml.Element("degree-type", degree.type);
        m_xml.Close();
    }
    m_xml.Close();
}

void Exporter::WriteLyrics(TrackPlan const& plan, std::int32_t event_id)
{
    auto const found = plan.lyrics.find(event_id);
    if (found == plan.lyrics.end())
        return;
    for (auto const& [verse, stored] : found->second) {
        std::string text = Utf8(LyricDisplayText(stored));
        bool const extend = stored.find('_') != std::string::npos;
        bool const continues = !text.empty() && text.back() == '-';
        while (!text.empty() && (text.back() == '-' || text.back() == ' '))
            text.pop_back();
        // A syllable with nothing left to show is skipped before the verse's flag is touched, so
        // the word stays open for the next syllable.
        if (text.empty())
            continue;
        auto& previous = m_lyricContinues[static_cast<std::size_t>(verse)];
        // The flag from the previous syllable and this one's hyphen together choose the value:
        // "Hel-" then "lo" gives begin and end, and a word without hyphens gives single.
        char const* syllabic = previous ? (continues ? "middle" : "end") : (continues ? "begin" : "single");
        previous = continues ? 1 : 0;
        m_xml.Open("lyric", { { "number", std::to_string(verse + 1) } });
        m_xml.Element("syllabic", syllabic);
        m_xml.Element("text", text);
        if (extend)
            m_xml.Element("extend");
        m_xml.Close();
    }
}

} // namespace nv::musicxml
