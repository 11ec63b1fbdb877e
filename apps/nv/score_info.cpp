/*
 * Builds the text summary of a score: its general settings, an entry for each track and the page
 * settings. Stored texts pass through shown, which turns code page 949 into UTF-8 or escapes what
 * does not decode, before they reach the output. For each track, annotation_counts gathers the
 * lists that hold something and DescribeScore prints them on a line of their own. Nothing in the
 * document is changed, and the result is collected in one string stream.
 */
#include "score_info.h"

#include "document/track_queries.h"
#include "native_services.h"

#include <algorithm>
#include <sstream>
#include <utility>
#include <vector>

namespace nv {

namespace {

// Stored texts are CP949; a text that does not decode is shown with its odd bytes escaped so
// that the summary stays readable and valid UTF-8.
std::string shown(std::string const& cp949)
{
    if (auto utf8 = cli::Native().Text().Cp949ToUtf8(cp949))
        return *utf8;
    static char const digits[] = "0123456789abcdef";
    std::string out;
    for (char c : cp949) {
        // A plain char may be negative; as unsigned, b >> 4 stays within 0 to 15 and can index
        // digits.
        auto const b = static_cast<unsigned char>(c);
        // Printable ASCII stays as it is; byte 0xb0, for instance, becomes the four characters
        // \xb0.
        if (b >= 0x20 && b < 0x7f) {
            out.push_back(c);
        } else {
            out += "\\x";
            out.push_back(digits[b >> 4]);
            out.push_back(digits[b & 0x0f]);
        }
    }
    return out;
}

std::string quoted(std::string const& cp949)
{
    return "\"" + shown(cp949) + "\"";
}

// The annotation lists of a track that hold anything, as "name count" pairs.
std::vector<std::pair<std::string, std::int32_t>> annotation_counts(TNoteTrack const& track)
{
    std::vector<std::pair<std::string, std::int32_t>> counts {
        { "chords", track.Chords.Count() },
        { "slurs", track.Slurs.Count() },
        { "note marks", track.NoteMarks.Count() },
        { "turns", track.Turns.Count() },
        { "mordents", track.Mordents.Count() },
        { "trills", track.Trills.Count() },
        { "tremolos", track.Tremolos.Count() },
        { "classic numbers", track.ClassicNums.Count() },
        { "breaths", track.Breaths.Count() },
        { "fermatas", track.Fermatas.Count() },
        { "dynamics", track.Dynamics.Count() },
        { "measure numbers", track.MeasureNumbers.Count() },
    };
    // Verses are stored from 0 but named from 1.
    for (int v = 0; v < LyricVerseCount; ++v)
        counts.emplace_back("lyrics verse " + std::to_string(v + 1), track.Lyrics[static_cast<std::size_t>(v)].Count());
    // Dropped last, so the table above can list each kind without a test; a track with no
    // annotations gives an empty vector.
    std::erase_if(counts, [](auto const& entry) { return entry.second == 0; });
    return counts;
}

} // namespace

std::int32_t MeasureCount(TNoteTrack const& track)
{
    return TrackMeasureCount(track);
}

std::string DescribeScore(TNoteData const& document)
{
    std::ostringstream out;
    out << "File: " << shown(document.FileName) << "\n";
    out << "Format version: " << shown(document.FormatVersion()) << "\n";
    out << "Tempo: " << document.Tempo << " (unit " << static_cast<int>(document.TempoUnit) << ")\n";
    out << "Symbol font: " << quoted(document.SymbolFontText) << "\n";
    out << "Chord font: " << quoted(document.ChordFontText) << "\n";
    out << "Lyric font: " << quoted(document.LyricFontText) << "\n";

    out << "Tracks: " << document.TrackCount() << "\n";
    for (std::int32_t t = 0; t < document.TrackCount(); ++t) {
        auto const& track = *document.Track(t);
        // A track name is the shown name, a tab, and the font it is drawn with.
        std::string name = track.TrackName;
        // Cut from the full name before the next step shortens it. Piano, a tab and Arial give the
        // font Arial; a name without a tab gives an empty font.
        std::string const name_font
            = name.find('\t') == std::string::npos ? std::string {} : name.substr(name.find('\t') + 1);
        // Without a tab find returns npos, and substr then keeps the whole name.
        name = name.substr(0, name.find('\t'));
        out << "  [" << t << "] " << quoted(name);
        if (!name_font.empty())
            out << " (font " << quoted(name_font) << ")";
        out << ": " << track.StaffLines << " staff lines, " << track.EventCount() << " events, " << MeasureCount(track)
            << " measures\n";
        auto const counts = annotation_counts(track);
        // Skips the indented line altogether, so a bare track takes one line; this has to stay the
        // last part of the loop body.
        if (counts.empty())
            continue;
        out << "      ";
        for (std::size_t i = 0; i < counts.size(); ++i)
            out << (i == 0 ? "" : ", ") << counts[i].first << " " << counts[i].second;
        out << "\n";
    }

    auto const& pages = document.Pages;
    out << "Page layout:\n";
    // Orientation values other than Landscape are shown as portrait.
    out << "  Paper: " << quoted(pages.paperName) << ", "
        << (pages.orientation == static_cast<std::int32_t>(Orientation::Landscape) ? "landscape" : "portrait") << "\n";
    out << "  Margins: top " << pages.marginTop << ", bottom " << pages.marginBottom << ", left " << pages.marginLeft
        << ", right " << pages.marginRight << "\n";
    out << "  Resolution: " << pages.resolution << " dpi, zoom " << pages.zoom << "%\n";
    out << "  Lines: " << pages.lines.Count() << "\n";
    out << "  Page texts: " << pages.pageTexts.Count() << ", images: " << pages.pageImages.Count()
        << ", shapes: " << pages.pageShapes.Count() << "\n";
    return out.str();
}

} // namespace nv
