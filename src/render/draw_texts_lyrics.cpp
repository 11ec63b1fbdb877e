// The lyric verses under a chord: each verse in its own row, each syllable centred on the note
// unless a command in front of it ("R;", "L;", "XY;dx,dy;") places it otherwise.

#include "document/annotations.h"
#include "document/ascii_text.h"
#include "document/track_queries.h"
#include "render/note_cvs.h"

#include <algorithm>

namespace nv {

namespace {

// The length of the CP949 character at position i: a byte of 128 or more and the byte after it
// form one character.
std::size_t CharLength(std::string const& text, std::size_t i)
{
    return static_cast<std::uint8_t>(text[i]) >= 0x80 && i + 1 < text.size() ? 2 : 1;
}

// Where the last character of a non-empty text starts.
std::size_t LastCharStart(std::string const& text)
{
    std::size_t i = 0;
    std::size_t last = 0;
    while (i < text.size()) {
        last = i;
        i += CharLength(text, i);
    }
    return last;
}

std::int32_t NumberOrZero(std::string const& text)
{
    std::int32_t value = 0;
    return TryParseInt(text, value) ? value : 0;
}

// Draws one syllable's display text with its cell top at y, placed around the note's centre xc.
void DrawSyllable(TNoteCvs& cvs, std::int32_t xc, std::int32_t y, std::string const& text)
{
    Canvas& canvas = *cvs.canvas;
    auto centred = [&](std::string const& shown, std::int32_t dx, std::int32_t dy) {
        if (shown.empty())
            return;
        std::int32_t const left = xc - canvas.TextWidth(shown) / 2;
        canvas.TextOut(TNoteCvs::Wrap(std::int64_t { left } + dx), TNoteCvs::Wrap(std::int64_t { y } + dy), shown);
    };
    std::size_t const semicolon = text.find(';');
    if (semicolon == std::string::npos) {
        centred(text, 0, 0);
        return;
    }
    std::string const command = text.substr(0, semicolon);
    std::string rest = text.substr(semicolon + 1);
    std::string const upper = UpperAscii(command);
    if (upper == "R") {
        // The last character sits on the note; the syllable's beginning runs to its left.
        if (rest.empty())
            return;
        std::size_t const at = LastCharStart(rest);
        std::string const last = rest.substr(at);
        std::string const before = rest.substr(0, at);
        std::int32_t const left = xc - canvas.TextWidth(last) / 2;
        if (!before.empty())
            canvas.TextOut(left - canvas.TextWidth(before), y, before);
        canvas.TextOut(left, y, last);
    } else if (upper == "L") {
        // The first character sits on the note; the rest of the syllable follows it.
        if (rest.empty())
            return;
        std::string const first = rest.substr(0, CharLength(rest, 0));
        canvas.TextOut(xc - canvas.TextWidth(first) / 2, y, rest);
    } else if (upper == "XY") {
        std::string const dx = PopToken(rest, ",");
        std::string const dy = PopToken(rest, ";");
        centred(rest, cvs.PtToPx(NumberOrZero(dx)), cvs.PtToPx(NumberOrZero(dy)));
    } else if (upper == "X" || upper == "Y") {
        return;
    } else {
        // An unknown command shows as written, so that a text with a stray ";" is not lost.
        centred(command, 0, 0);
    }
}

} // namespace

void TNoteCvs::DrawLyrics(std::int32_t track_index, std::int32_t index, std::int32_t x)
{
    TNoteTrack const& track = *LineDoc().Track(track_index);
    std::int32_t const id = track.Event(index)->EventId;
    canvas->SetFont(Scaled(LyricFont));
    std::int32_t y = Wrap(std::int64_t { track.StaffTop } + PtToPx(LineDoc().LyricY));
    std::int32_t const row_height = canvas->TextHeight("1");
    for (auto const& verse : track.Lyrics) {
        y = Wrap(std::int64_t { y } + PtToPx(verse.LineOffset));
        auto const lyric = std::find_if(
            verse.begin(), verse.end(), [id](TLyricObject const& object) { return object.EventId == id; });
        if (lyric != verse.end()) {
            // A chord with two heads a step apart has heads on both sides of its stem; the
            // syllable is centred on the stem there.
            std::int32_t const xc = x + (HasStepsApart(track, index) ? HeadWidth : HeadWidth / 2);
            DrawSyllable(*this, xc, y, LyricDisplayText(lyric->Text));
        }
        // A verse without a syllable here keeps its row, so the verses below stay in line.
        y = Wrap(std::int64_t { y } + row_height);
    }
    UseMusicFont();
}

} // namespace nv
