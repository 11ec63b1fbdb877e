// Chord symbols over the notes: a main part with its raised, small and stacked alterations, then
// an optional bass part after a "/".

#include "render/note_cvs.h"

#include <algorithm>

namespace nv {

namespace {

// The CP949 bytes of "없음", the word that stands for "no chord" in chord symbol texts.
constexpr std::string_view NoChord = "\xbe\xf8\xc0\xbd";

// The length of the character at position i: a byte of 128 or more opens a double-byte
// character (unless it is the last byte).
std::size_t CharLength(std::string const& text, std::size_t i)
{
    return static_cast<std::uint8_t>(text[i]) >= 0x80 && i + 1 < text.size() ? 2 : 1;
}

// The text without any "없음"; only whole characters match, so the trail byte of one character
// and the lead byte of the next never make up a false match.
std::string WithoutNoChord(std::string const& text)
{
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text.compare(i, NoChord.size(), NoChord) == 0) {
            i += NoChord.size();
            continue;
        }
        std::size_t const n = CharLength(text, i);
        out.append(text, i, n);
        i += n;
    }
    return out;
}

char ClosingBracket(char opening)
{
    switch (opening) {
    case '{':
        return '}';
    case '(':
        return ')';
    case '[':
        return ']';
    case '<':
        return '>';
    default:
        return 0;
    }
}

enum class MarkupMode : std::uint8_t { Plain, Small, Alteration, Raised };

} // namespace

void TNoteCvs::DrawChordSymbols(std::int32_t track_index, std::int32_t index, std::int32_t x)
{
    TNoteTrack const& track = *LineDoc().Track(track_index);
    std::int32_t const id = track.Event(index)->EventId;
    canvas->SetFont(Scaled(ChordFont));
    for (auto const& symbol : track.Chords) {
        if (symbol.EventId != id)
            continue;
        std::int32_t const y = PtToPx(Wrap(std::int64_t { symbol.Y } + track.Chords.YOffset));
        DrawChordText(
            Wrap(std::int64_t { x } + PtToPx(symbol.X)), Wrap(std::int64_t { track.StaffTop } + y), symbol.Text);
    }
    UseMusicFont();
}

void TNoteCvs::DrawChordText(std::int32_t x, std::int32_t y, std::string const& text)
{
    // A "/" outside every bracket starts the bass part; one inside a bracket (as in "(6/9)") is
    // part of the chord itself. Trail bytes of double-byte characters never take the values of
    // "/" or a bracket, so the walk may go byte by byte.
    std::string main;
    std::string bass;
    bool in_bass = false;
    char closing = 0;
    for (char const c : text) {
        if (in_bass) {
            bass += c;
        } else if (closing != 0) {
            if (c == closing)
                closing = 0;
            main += c;
        } else if (c == '/') {
            in_bass = true;
        } else {
            closing = ClosingBracket(c);
            main += c;
        }
    }
    std::int32_t const after = main.empty() ? x : DrawChordMarkup(x, y, main);
    if (!bass.empty())
        DrawChordMarkup(after, y, "/" + bass);
}

std::int32_t TNoteCvs::DrawChordMarkup(std::int32_t x, std::int32_t y, std::string const& source)
{
    std::string const text = WithoutNoChord(source);
    std::int32_t const size = canvas->Font().size;
    auto at_size = [this](std::int32_t s) {
        TFontDesc font = canvas->Font();
        font.size = s;
        canvas->SetFont(font);
    };
    canvas->SetBrush({ canvas->GetBrush().color, BrushStyle::Clear });

    MarkupMode mode = MarkupMode::Plain;
    std::int32_t c = x; // the pen
    std::int32_t anchor = x; // where a stacked alteration group stands
    std::int32_t right = x;
    std::string alterations;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t const n = CharLength(text, i);
        std::string const ch = text.substr(i, n);
        i += n;
        if (n == 1) {
            switch (ch[0]) {
            case '<':
                mode = MarkupMode::Small;
                anchor = c;
                continue;
            case '>':
            case ')':
            case ']':
            case '}':
                mode = MarkupMode::Plain;
                continue;
            case '(':
                mode = MarkupMode::Alteration;
                continue;
            case '[':
            case '{':
                mode = MarkupMode::Raised;
                continue;
            default:
                break;
            }
        }
        switch (mode) {
        case MarkupMode::Plain:
            at_size(size);
            canvas->TextOut(c, y - canvas->TextHeight(ch), ch);
            c = Wrap(std::int64_t { c } + canvas->TextWidth(ch));
            anchor = c;
            break;
        case MarkupMode::Alteration:
            alterations += ch;
            continue;
        case MarkupMode::Raised: {
            at_size(size * 3 / 5);
            std::int32_t const h = canvas->TextHeight(ch);
            at_size(size * 4 / 5);
            canvas->TextOut(c, y - 2 * h, ch);
            c = Wrap(std::int64_t { c } + canvas->TextWidth(ch));
            anchor = c;
            break;
        }
        case MarkupMode::Small:
            at_size(size * 4 / 5);
            canvas->TextOut(c, y - canvas->TextHeight(ch), ch);
            c = Wrap(std::int64_t { c } + canvas->TextWidth(ch));
            break;
        }
        right = std::max(right, c);
    }

    // The alterations stand in a column of half-size parenthesised lines over the anchor, the
    // column's foot a small-text height above the symbol's foot.
    std::replace(alterations.begin(), alterations.end(), ',', '\n');
    if (!alterations.empty()) {
        at_size(size * 3 / 5);
        std::int32_t const t = canvas->TextHeight("1");
        at_size(size / 2);
        std::int32_t const u = canvas->TextHeight("1");
        std::vector<std::string> const lines = TextLines(alterations);
        std::int32_t ya = y - t - static_cast<std::int32_t>(lines.size()) * u;
        for (auto const& line : lines) {
            std::string const shown = "(" + line + ")";
            canvas->TextOut(anchor, ya, shown);
            ya += canvas->TextHeight(shown);
            right = std::max(right, Wrap(std::int64_t { anchor } + canvas->TextWidth(shown)));
        }
    }
    at_size(size);
    return right;
}

} // namespace nv
