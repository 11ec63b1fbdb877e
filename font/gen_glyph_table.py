#!/usr/bin/python3
"""Writes src/document/music_glyphs.h, the C++ table of the music font's glyph codes by name.

The renderer and the score builder name the glyphs they draw instead of writing their codes.
The names and advances come from font/glyph_map.py, the one source of the font, so the
header is generated and checked in: the engine also builds with em++, where neither Python
nor fontTools is at hand.

    /usr/bin/python3 font/gen_glyph_table.py -o src/document/music_glyphs.h
    /usr/bin/python3 font/gen_glyph_table.py --check src/document/music_glyphs.h

With --check nothing is written: the exit status is 1 when the file differs from what the
glyph map gives now, and 77 (a skipped test) when fontTools or Emmentaler is missing.
"""
import argparse
import glob
import os
import sys

SKIPPED = 77
FIRST_CODE, LAST_CODE = 0x20, 0xFF


def enum_name(name):
    """glyph_map's camelCase names in PascalCase; "dyn_mf" becomes DynamicMf."""
    if name.startswith("dyn_"):
        return "Dynamic" + name[4:].capitalize()
    return name[0].upper() + name[1:]


def entries(glyphs):
    """(code, enum name) of every code the glyph map names. The unlisted codes show the blank
    cell and get no name; a code that repeats an earlier code's glyph (the second set of
    accidentals) is named after it with "Second"."""
    seen = set()
    out = []
    for code in range(FIRST_CODE, LAST_CODE + 1):
        name = glyphs[code][0]
        if name == "space" and code != FIRST_CODE:
            continue
        ident = enum_name(name)
        if ident in seen:
            ident += "Second"
        seen.add(ident)
        out.append((code, ident))
    return out


def advance_text(adv):
    text = "%.4f" % adv
    return text.rstrip("0").rstrip(".") if "." in text else text


def render(glyphs):
    lines = [
        "// Generated from font/glyph_map.py by font/gen_glyph_table.py. Do not edit: change the",
        "// glyph map and run `/usr/bin/python3 font/gen_glyph_table.py -o src/document/music_glyphs.h`.",
        "// The test music_glyph_table fails while this file differs from what the glyph map gives.",
        "#pragma once",
        "",
        "// The layout is the generator's, not the formatter's.",
        "// clang-format off",
        "#include <array>",
        "#include <cstdint>",
        "#include <string>",
        "",
        "namespace nv {",
        "",
        "// The codes of the music font, by glyph name.",
        "enum class MusicGlyph : std::uint8_t {",
    ]
    for code, ident in entries(glyphs):
        lines.append("    %s = 0x%02X," % (ident, code))
    lines += [
        "};",
        "",
        "// The advance of every code from 0x%02X to 0x%02X in staff steps (half a staff space)."
        % (FIRST_CODE, LAST_CODE),
        "inline constexpr std::array<double, %d> GlyphAdvances {" % (LAST_CODE - FIRST_CODE + 1),
    ]
    row = []
    for code in range(FIRST_CODE, LAST_CODE + 1):
        row.append(advance_text(glyphs[code][2]))
        if len(row) == 8:
            lines.append("    " + ", ".join(row) + ",")
            row = []
    if row:
        lines.append("    " + ", ".join(row) + ",")
    lines += [
        "};",
        "",
        "constexpr std::uint8_t GlyphCode(MusicGlyph glyph)",
        "{",
        "    return static_cast<std::uint8_t>(glyph);",
        "}",
        "",
        "// The glyph n codes after the given one: the accidentals, digits, rests, flags and",
        "// tremolo strokes are stored in order, so a count or a kind picks one of a family.",
        "constexpr std::uint8_t GlyphCode(MusicGlyph first, int n)",
        "{",
        "    return static_cast<std::uint8_t>(GlyphCode(first) + n);",
        "}",
        "",
        "constexpr double GlyphAdvance(MusicGlyph glyph)",
        "{",
        "    return GlyphAdvances[GlyphCode(glyph) - 0x%02X];" % FIRST_CODE,
        "}",
        "",
        "// The one-character text that draws the glyph in the music font.",
        "inline std::string GlyphText(MusicGlyph glyph)",
        "{",
        "    return std::string(1, static_cast<char>(GlyphCode(glyph)));",
        "}",
        "",
        "} // namespace nv",
        "",
        "// clang-format on",
    ]
    return "\n".join(lines) + "\n"


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    what = ap.add_mutually_exclusive_group(required=True)
    what.add_argument("-o", "--output", help="the header to write")
    what.add_argument("--check", metavar="HEADER", help="the checked-in header to compare")
    args = ap.parse_args()
    sys.dont_write_bytecode = True       # keep the source tree free of build droppings
    here = os.path.dirname(os.path.abspath(__file__))
    sys.path.insert(0, here)
    try:
        import fontTools  # noqa: F401  (build_font needs it and would exit without it)
    except ImportError:
        print("skipped: fontTools is not installed for %s" % sys.executable)
        return SKIPPED
    import build_font
    if not glob.glob(build_font.EMMENTALER_GLOB):
        print("skipped: Emmentaler (%s) is not installed" % build_font.EMMENTALER_GLOB)
        return SKIPPED
    from glyph_map import build_glyphs
    text = render(build_glyphs(build_font.Emmentaler(build_font.find_emmentaler())))
    if args.check:
        with open(args.check, encoding="utf-8") as f:
            if f.read() == text:
                return 0
        print("%s differs from what font/glyph_map.py gives; regenerate it with\n"
              "  /usr/bin/python3 font/gen_glyph_table.py -o src/document/music_glyphs.h" % args.check)
        return 1
    with open(args.output, "w", encoding="utf-8") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
