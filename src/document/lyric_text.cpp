/*
 * Cuts lyric text into syllables and prepares a syllable for display. SyllableLength measures the
 * first syllable in bytes, markup and leading blanks included, and TakeSyllable removes that many
 * from the front, so repeated calls walk through the text. LyricDisplayText then strips the markup
 * that the cutting left in.
 */
#include "document/annotations.h"

namespace nv {

std::size_t SyllableLength(std::string_view text)
{
    bool in_braces = false;
    bool in_brackets = false;
    bool after_lead_byte = false;
    std::size_t taken = 0;
    while (taken < text.size()) {
        auto const byte = static_cast<unsigned char>(text[taken]);
        ++taken;
        if (byte == '\n' || byte == '\r' || byte == ' ')
            continue;
        if (byte == '[') {
            in_brackets = true;
            continue;
        }
        // A closing bracket ends the syllable, so "[ab]c" yields "[ab]" as one piece.
        if (byte == ']')
            break;
        if (byte == '{') {
            in_braces = true;
            continue;
        }
        if (byte == '}') {
            in_braces = false;
            continue;
        }
        if (in_brackets || in_braces)
            continue;
        if (after_lead_byte)
            break; // the second byte of a double-byte character
        // A lead byte alone does not end the syllable; the next ordinary byte does, which keeps
        // both halves of the character together.
        if (byte >= 128) {
            after_lead_byte = true;
            continue;
        }
        break;
    }
    return taken;
}

std::string TakeSyllable(std::string& text)
{
    // At least one byte is taken from non-empty text, so a loop until text is empty terminates.
    std::size_t const taken = SyllableLength(text);
    std::string syllable = text.substr(0, taken);
    text.erase(0, taken);
    return syllable;
}

std::string LyricDisplayText(std::string const& syllable)
{
    std::string cleaned;
    cleaned.reserve(syllable.size());
    for (std::size_t i = 0; i < syllable.size(); ++i) {
        char const c = syllable[i];
        if (c == '\r' && i + 1 < syllable.size() && syllable[i + 1] == '\n') {
            ++i;
            continue;
        }
        if (c == '\v' || c == '_' || c == '[' || c == ']')
            continue;
        cleaned.push_back(c);
    }

    // Trimming comes before the braced parts are dropped, so a blank beside one stays: "{x} a"
    // shows as " a".
    std::size_t begin = 0;
    std::size_t end = cleaned.size();
    while (begin < end && static_cast<unsigned char>(cleaned[begin]) <= ' ')
        ++begin;
    while (end > begin && static_cast<unsigned char>(cleaned[end - 1]) <= ' ')
        --end;

    std::string shown;
    bool in_braces = false;
    for (std::size_t i = begin; i < end; ++i) {
        char const c = cleaned[i];
        // Braces do not nest: the first closing one ends the hidden part, and an unclosed one
        // hides the rest.
        if (in_braces) {
            if (c == '}')
                in_braces = false;
            continue;
        }
        if (c == '{') {
            in_braces = true;
            continue;
        }
        shown.push_back(c);
    }
    return shown;
}

} // namespace nv
