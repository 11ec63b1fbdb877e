/*
 * Finds, opens and measures fonts through fontconfig and FreeType. Resolve turns a description
 * into a sized font: it asks fontconfig for the nearest file, opens it once, scales its metrics to
 * the em and notes which styles must be imitated. Shape then turns a text into glyphs with
 * whole-pixel positions, taking characters the face lacks from the fallback face. Both work on one
 * State, which owns the faces, the sized fonts and the cached advances. Adding a file makes later
 * calls of Resolve choose again.
 */
#include "platform/native/font_faces.h"

#include "platform/interfaces/canvas.h"
#include "platform/native/data_files.h"
#include "platform/native/text_codec_iconv.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_ADVANCES_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <tuple>
#include <unordered_map>

namespace nv::platform {

namespace {

// The face that Korean texts fall back to when the chosen face lacks a character: font linking
// ends at Gulim, the face every score's Korean text was laid out with.
constexpr char const* FallbackFamily = "굴림";

bool has_charmap(FT_Face face, FT_Encoding encoding)
{
    for (FT_Int i = 0; i < face->num_charmaps; ++i) {
        if (face->charmaps[i]->encoding == encoding)
            return true;
    }
    return false;
}

// Decodes UTF-8 into code points; the converter only hands us valid UTF-8.
std::vector<std::uint32_t> code_points(std::string const& utf8)
{
    std::vector<std::uint32_t> out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        auto const b = static_cast<unsigned char>(utf8[i]);
        // The lead byte gives the length and the first bits. EA B5 B4 has length 3 and starts with
        // 0x0a; six bits from each following byte give 0x2b5 and then 0xad74.
        int length = b < 0x80 ? 1 : b < 0xe0 ? 2 : b < 0xf0 ? 3 : 4;
        std::uint32_t cp = length == 1 ? b : length == 2 ? (b & 0x1f) : length == 3 ? (b & 0x0f) : (b & 0x07);
        for (int k = 1; k < length && i + k < utf8.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3f);
        out.push_back(cp);
        i += length;
    }
    return out;
}

// The characters of a CP949 text. Bytes that are not CP949 are taken one by one as Latin-1,
// so that a damaged text still shows something of the width it had.
std::vector<std::uint32_t> characters_of(std::string const& cp949)
{
    if (auto utf8 = IconvTextCodec {}.Cp949ToUtf8(cp949))
        return code_points(*utf8);
    std::vector<std::uint32_t> out;
    for (char c : cp949)
        out.push_back(static_cast<unsigned char>(c));
    return out;
}

} // namespace

std::uint32_t GlyphIndex(FontFile const& file, std::uint32_t code)
{
    FT_UInt index = FT_Get_Char_Index(file.face, code);
    // Symbol fonts usually keep their characters from 0xf000 on, so a code of 0x41 that is not
    // found is tried again as 0xf041. An index of 0 means that the font has no such glyph.
    if (index == 0 && file.symbol && code < 0x100)
        index = FT_Get_Char_Index(file.face, 0xf000 | code);
    return index;
}

// The sized fonts point at entries of files without owning them. No entry is removed while the
// library lives, so those pointers stay valid. The faces are closed by the destructor of
// FontLibrary, not by this struct.
struct FontLibrary::State {
    FT_Library library { nullptr };
    FcConfig* config { nullptr };
    std::string config_file;
    std::map<std::pair<std::string, std::int32_t>, std::unique_ptr<FontFile>> files;
    // Keyed by everything of a description that selects a font: face, size, bold and italic.
    std::map<std::tuple<std::string, std::int32_t, bool, bool>, std::unique_ptr<SizedFont>> fonts;
    std::vector<std::unique_ptr<SizedFont>> retired;
    // An advance depends on the face, the em and the glyph alone, so these stay usable when the
    // sized fonts are retired.
    std::unordered_map<FT_Face, std::unordered_map<std::uint64_t, std::int32_t>> advances;

    FontFile* Open(std::string const& path, std::int32_t index)
    {
        // The index belongs to the key because one collection file can hold several faces.
        auto key = std::make_pair(path, index);
        if (auto it = files.find(key); it != files.end())
            return it->second.get();
        FT_Face face = nullptr;
        // A file that does not open is not remembered, so the next request tries it again.
        if (FT_New_Face(library, path.c_str(), index, &face) != 0)
            return nullptr;
        auto file = std::make_unique<FontFile>();
        file->face = face;
        file->path = path;
        file->index = index;
        // FreeType selects no character map for a font that has only the symbol one, and the
        // music font is such a font: select it explicitly.
        file->symbol = has_charmap(face, FT_ENCODING_MS_SYMBOL) && !has_charmap(face, FT_ENCODING_UNICODE);
        if (file->symbol)
            FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL);
        // A font without scalable outlines may report 0 here, and every scale is divided by this
        // value.
        file->units_per_em = face->units_per_EM ? face->units_per_EM : 2048;
        auto const* os2 = static_cast<TT_OS2 const*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        // The Windows metrics come first. Without them the general ones are used, where the
        // descender is negative below the baseline and is turned into a positive depth.
        if (os2 && os2->usWinAscent + os2->usWinDescent > 0) {
            file->ascent = os2->usWinAscent;
            file->descent = os2->usWinDescent;
            file->strikeout_position = os2->yStrikeoutPosition;
            file->strikeout_size = os2->yStrikeoutSize;
        } else {
            file->ascent = face->ascender;
            file->descent = -face->descender;
        }
        // Without a usable strikeout the line is placed at a third of the ascent with a twentieth
        // of the em: 50 units in a font of 1000.
        if (file->strikeout_size <= 0) {
            file->strikeout_position = file->ascent / 3;
            file->strikeout_size = file->units_per_em / 20;
        }
        file->underline_position = face->underline_position;
        file->underline_thickness = face->underline_thickness > 0 ? face->underline_thickness : file->units_per_em / 20;
        // The plain pointer is taken before the owner moves into the map; the object itself stays
        // where it is.
        FontFile* raw = file.get();
        files.emplace(std::move(key), std::move(file));
        return raw;
    }

    struct Match {
        FontFile* file { nullptr };
        bool bold { false };
        bool italic { false };
    };

    Match Find(std::string const& family, bool bold, bool italic)
    {
        Match result;
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<FcChar8 const*>(family.c_str()));
        FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        // Both substitutions must run before the match: the first applies the configuration's
        // rules, such as replaced family names, and the second fills in what is still unset.
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult status = FcResultNoMatch;
        FcPattern* match = FcFontMatch(config, pattern, &status);
        FcPatternDestroy(pattern);
        if (!match)
            return result;
        FcChar8* file = nullptr;
        int index = 0;
        int weight = FC_WEIGHT_REGULAR;
        int slant = FC_SLANT_ROMAN;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
            FcPatternGetInteger(match, FC_INDEX, 0, &index);
            FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
            FcPatternGetInteger(match, FC_SLANT, 0, &slant);
            // The file name belongs to the match, which may be destroyed only after Open has
            // copied it.
            result.file = Open(reinterpret_cast<char const*>(file), index);
            // This reports what the found face is, not what was asked for; Resolve imitates the
            // difference.
            result.bold = weight >= FC_WEIGHT_DEMIBOLD;
            result.italic = slant != FC_SLANT_ROMAN;
        }
        FcPatternDestroy(match);
        return result;
    }

    std::int32_t Advance(FontFile const& file, std::int32_t em, std::uint32_t glyph)
    {
        auto& cache = advances[file.face];
        // The em fills the high half and the glyph the low one: em 16 and glyph 5 give
        // 0x1000000005.
        std::uint64_t const key = (static_cast<std::uint64_t>(em) << 32) | glyph;
        if (auto it = cache.find(key); it != cache.end())
            return it->second;
        // If FreeType cannot give an advance, the glyph counts as having no width.
        FT_Fixed units = 0;
        FT_Get_Advance(file.face, glyph, FT_LOAD_NO_SCALE, &units);
        // Each advance is rounded by itself: 1000 units at em 20 in a font of 2048 are 9.77, so 10
        // pixels. Sums of advances are then whole pixels as well.
        auto const advance
            = static_cast<std::int32_t>(std::lround(static_cast<double>(units) * em / file.units_per_em));
        cache.emplace(key, advance);
        return advance;
    }
};

FontLibrary::FontLibrary()
    : m_state(std::make_unique<State>())
{
    FT_Init_FreeType(&m_state->library);
    std::string const config_file = FontsConfigFile();
    if (!config_file.empty() && std::filesystem::exists(config_file)) {
        m_state->config = FcConfigCreate();
        if (FcConfigParseAndLoad(m_state->config, reinterpret_cast<FcChar8 const*>(config_file.c_str()), FcTrue)
            && FcConfigBuildFonts(m_state->config)) {
            m_state->config_file = config_file;
        } else {
            // A configuration that fails to load is dropped whole, and the null pointer leads to
            // the default one below.
            FcConfigDestroy(m_state->config);
            m_state->config = nullptr;
        }
    }
    // Without the project's configuration fontconfig's default one still finds fonts, only under
    // their own names.
    if (!m_state->config)
        m_state->config = FcInitLoadConfigAndFonts();
    // The music font is added last, since AddFile needs a configuration to add it to.
    std::string const music_font = MusicFontFile();
    if (!music_font.empty() && std::filesystem::exists(music_font))
        AddFile(music_font);
}

FontLibrary::~FontLibrary()
{
    // The faces are closed before the FreeType library, which would otherwise free them itself and
    // leave these pointers dangling.
    for (auto& [key, file] : m_state->files)
        FT_Done_Face(file->face);
    FT_Done_FreeType(m_state->library);
    FcConfigDestroy(m_state->config);
}

FT_Library FontLibrary::Library() const
{
    return m_state->library;
}

std::string const& FontLibrary::ConfigFile() const
{
    return m_state->config_file;
}

// The reference stays valid as long as the library, even after AddFile. Its desc does not stay
// fixed: a later call with the same face, size, bold and italic overwrites colour and line styles
// in the same object, so these must be used before resolving again.
SizedFont const& FontLibrary::Resolve(TFontDesc const& desc)
{
    bool const bold = desc.has(FontStyle::Bold);
    bool const italic = desc.has(FontStyle::Italic);
    auto key = std::make_tuple(desc.face, desc.size, bold, italic);
    auto it = m_state->fonts.find(key);
    if (it != m_state->fonts.end()) {
        // Colour, character set and the line styles do not choose the font; keep them current.
        it->second->desc = desc;
        return *it->second;
    }
    auto font = std::make_unique<SizedFont>();
    font->desc = desc;
    // A face name that does not decode is looked up with its bytes as they are.
    std::string const family = IconvTextCodec {}.Cp949ToUtf8(desc.face).value_or(desc.face);
    State::Match const match = m_state->Find(family, bold, italic);
    font->file = match.file;
    if (!font->file)
        font->file = m_state->Find(FallbackFamily, bold, italic).file;
    State::Match const fallback = m_state->Find(FallbackFamily, bold, italic);
    // The fallback is left null when the chosen face is the fallback face already, which spares
    // Shape a second search in the same font.
    if (fallback.file != font->file)
        font->fallback = fallback.file;
    if (bold && !match.bold)
        font->synthesis = font->synthesis | Synthesis::Bold;
    if (italic && !match.italic)
        font->synthesis = font->synthesis | Synthesis::Oblique;
    // A size in points gives the character height, which is the em of the font; the em is bounded
    // so that one glyph's mask stays a few megabytes whatever size, zoom and resolution ask for.
    constexpr std::int32_t MaxGlyphEm = 2048;
    // The height is negative for a character height, so -16 gives an em of 16. The lower bound
    // keeps a size of zero from giving an em of 0.
    font->em = std::clamp(-FontHeightForSize(desc.size), 1, MaxGlyphEm);
    if (font->file) {
        FontFile const& file = *font->file;
        // With em 16 and 2048 units, an ascent of 1800 units becomes 14.0625, and the whole-pixel
        // cell ascent 14.
        double const scale = static_cast<double>(font->em) / file.units_per_em;
        font->ascent = file.ascent * scale;
        font->descent = file.descent * scale;
        font->cell_ascent = static_cast<std::int32_t>(std::lround(font->ascent));
        font->cell_descent = static_cast<std::int32_t>(std::lround(font->descent));
        // Fonts measure upwards from the baseline and the canvas downwards, hence the sign: an
        // underline at -200 units comes 1.56 pixels below the baseline at that scale. No line gets
        // thinner than one pixel.
        font->underline_offset = -file.underline_position * scale;
        font->underline_thickness = std::max(1.0, file.underline_thickness * scale);
        font->strikeout_offset = -file.strikeout_position * scale;
        font->strikeout_thickness = std::max(1.0, file.strikeout_size * scale);
    } else {
        // Without any font file, text still has a height for layout, though Shape returns no
        // glyphs for it.
        font->ascent = font->em * 0.8;
        font->descent = font->em * 0.2;
        font->cell_ascent = static_cast<std::int32_t>(std::lround(font->ascent));
        font->cell_descent = static_cast<std::int32_t>(std::lround(font->descent));
    }
    // The reference is to the object, not to the pointer, so it survives the move into the map.
    SizedFont const& result = *font;
    m_state->fonts.emplace(std::move(key), std::move(font));
    return result;
}

ShapedText FontLibrary::Shape(SizedFont const& font, std::string const& text)
{
    ShapedText shaped;
    if (!font.file || text.empty())
        return shaped;
    FontFile& file = *font.file;
    auto place = [&](FontFile& from, std::uint32_t glyph) {
        // A glyph starts at the width reached so far, which then grows by its advance: advances of
        // 10 and 12 give positions 0 and 10 and a width of 22.
        shaped.glyphs.push_back({ &from, glyph, shaped.width });
        shaped.width += m_state->Advance(from, font.em, glyph);
    };
    // In a symbol font each byte is a character of its own, so the text is not decoded as CP949
    // and no fallback is tried.
    if (file.symbol) {
        shaped.glyphs.reserve(text.size());
        for (char c : text)
            place(file, GlyphIndex(file, static_cast<unsigned char>(c)));
        return shaped;
    }
    std::vector<std::uint32_t> const characters = characters_of(text);
    shaped.glyphs.reserve(characters.size());
    for (std::uint32_t c : characters) {
        std::uint32_t glyph = GlyphIndex(file, c);
        if (glyph == 0 && font.fallback) {
            if (std::uint32_t const linked = GlyphIndex(*font.fallback, c); linked != 0) {
                // The glyph is stored with its own file, because an index has a meaning only
                // within its face.
                place(*font.fallback, linked);
                continue;
            }
        }
        // A character that neither face has is placed as glyph 0 of the main face, so it still
        // takes up room.
        place(file, glyph);
    }
    return shaped;
}

bool FontLibrary::IsInstalled(std::string const& face_utf8)
{
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<FcChar8 const*>(face_utf8.c_str()));
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FILE, nullptr);
    // Listing returns the fonts that really have this family name. A match would return the
    // nearest font for almost any name and could not answer the question.
    FcFontSet* set = FcFontList(m_state->config, pattern, objects);
    bool const found = set && set->nfont > 0;
    if (set)
        FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return found;
}

bool FontLibrary::AddFile(std::string const& path)
{
    if (!std::filesystem::exists(path))
        return false;
    if (!FcConfigAppFontAddFile(m_state->config, reinterpret_cast<FcChar8 const*>(path.c_str())))
        return false;
    // Fonts resolved before may now resolve differently; the old ones stay alive, since a caller
    // may still hold one.
    for (auto& [key, font] : m_state->fonts)
        m_state->retired.push_back(std::move(font));
    // The entries left behind are null pointers after the move, so the map must be emptied before
    // Resolve searches it again.
    m_state->fonts.clear();
    return true;
}

} // namespace nv::platform
