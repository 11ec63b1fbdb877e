#!/usr/bin/python3
"""Builds the music font ZuderurUzidA (TrueType, symbol-encoded) at build time.

Most outlines come from LilyPond's Emmentaler font (lilypond-fonts, SIL Open Font
License 1.1), scaled to our staff size, placed to our baseline conventions and
converted from cubic to quadratic curves. Glyphs Emmentaler does not have are drawn
here from simple shapes. This script and the glyph map in font/glyph_map.py are the
only source of the font: the .ttf is a build product and is never edited by hand.

Run with Debian's interpreter, which sees python3-fonttools:

    /usr/bin/python3 font/build_font.py -o build/font/ZuderurUzidA.ttf
"""
import argparse
import glob
import math
import os
import sys

try:
    from fontTools.fontBuilder import FontBuilder, _panoseDefaults
    from fontTools.pens.boundsPen import BoundsPen
    from fontTools.pens.cu2quPen import Cu2QuPen
    from fontTools.pens.recordingPen import RecordingPen
    from fontTools.pens.reverseContourPen import ReverseContourPen
    from fontTools.pens.transformPen import TransformPen
    from fontTools.pens.ttGlyphPen import TTGlyphPen
    from fontTools.ttLib import TTFont, newTable
    from fontTools.ttLib.tables._c_m_a_p import CmapSubtable
    from fontTools.ttLib.tables.O_S_2f_2 import table_O_S_2f_2
except ImportError as exc:  # the build must stop here, not produce a font without glyphs
    sys.exit("build_font.py: fontTools is missing (install the Debian package python3-fonttools "
             "and run with /usr/bin/python3): %s" % exc)

FAMILY = "ZuderurUzidA"
VERSION = "1.000"
UPEM = 2048
STEP = 192.5                       # half a staff space in font units (0.094 em)
WIN_ASCENT, WIN_DESCENT = 1741, 1391
TYPO_ASCENT, TYPO_DESCENT = 788, -212

# Emmentaler is drawn at 1000 units per em with a staff space of 250 units at every
# optical size, so one of our steps is 125 of its units.
EMM_UNITS_PER_STEP = 125.0
EMMENTALER_GLOB = "/usr/share/lilypond/*/fonts/otf/emmentaler-20.otf"


def find_emmentaler():
    found = sorted(glob.glob(EMMENTALER_GLOB))
    if not found:
        sys.exit("build_font.py: Emmentaler (%s) not found; install the Debian package "
                 "lilypond-fonts" % EMMENTALER_GLOB)
    return found[-1]


# ---------------------------------------------------------------------------------------------
# Outlines. A shape is a fontTools RecordingPen value (a list of pen operations) in staff steps,
# with PostScript contour direction: outer contours counter-clockwise, holes clockwise. The
# direction is reversed once, when the shape becomes a TrueType glyph.
# ---------------------------------------------------------------------------------------------

class Shape:
    def __init__(self, ops=None):
        self.ops = list(ops or [])

    def __add__(self, other):
        return Shape(self.ops + other.ops)

    def draw(self, pen):
        for op, args in self.ops:
            getattr(pen, op)(*args)

    def bounds(self):
        pen = BoundsPen(None)
        self.draw(pen)
        if pen.bounds is None:
            return None
        return pen.bounds

    def transform(self, sx=1.0, sy=1.0, dx=0.0, dy=0.0, shear=0.0):
        """x' = sx*x + shear*y + dx, y' = sy*y + dy (shear slants for italics)."""
        rec = RecordingPen()
        self.draw(TransformPen(rec, (sx, 0, shear, sy, dx, dy)))
        return Shape(rec.value)

    def moved(self, dx, dy=0.0):
        return self.transform(dx=dx, dy=dy)

    def scaled(self, s, sy=None):
        return self.transform(s, s if sy is None else sy)

    def map_y(self, fn):
        """Applies a (piecewise) function to every y, off-curve points included; used to
        lengthen or shorten one part of a glyph without touching the rest."""
        ops = []
        for op, args in self.ops:
            if op in ("moveTo", "lineTo", "curveTo", "qCurveTo"):
                args = tuple(None if p is None else (p[0], fn(p[1])) for p in args)
            ops.append((op, args))
        return Shape(ops)

    def reversed(self):
        rec = RecordingPen()
        self.draw(ReverseContourPen(rec))
        return Shape(rec.value)

    def flipped_y(self):
        """Mirrored about y = 0. Mirroring turns every contour round, so it is reversed too."""
        return self.transform(1, -1).reversed()

    def flipped_x(self):
        return self.transform(-1, 1).reversed()


def squeeze_above(y0, factor):
    """y above y0 is scaled towards y0 by factor; below it nothing moves."""
    return lambda y: y if y <= y0 else y0 + (y - y0) * factor


class Emmentaler:
    def __init__(self, path):
        self.path = path
        self.font = TTFont(path)
        self.glyphs = self.font.getGlyphSet()

    def __call__(self, name):
        rec = RecordingPen()
        self.glyphs[name].draw(TransformPen(rec, (1 / EMM_UNITS_PER_STEP, 0, 0,
                                                  1 / EMM_UNITS_PER_STEP, 0, 0)))
        return Shape(rec.value)

    def advance(self, name):
        return self.glyphs[name].width / EMM_UNITS_PER_STEP


def _signed_area(pts):
    return sum(x0 * y1 - x1 * y0 for (x0, y0), (x1, y1) in zip(pts, pts[1:] + pts[:1])) / 2


def polygon(pts, hole=False):
    pts = list(pts)
    if (_signed_area(pts) < 0) != hole:
        pts.reverse()
    ops = [("moveTo", (pts[0],))] + [("lineTo", (p,)) for p in pts[1:]] + [("closePath", ())]
    return Shape(ops)


def rect(x0, y0, x1, y1):
    return polygon([(x0, y0), (x1, y0), (x1, y1), (x0, y1)])


KAPPA = 0.5522847498


def ellipse(cx, cy, rx, ry, hole=False):
    k = KAPPA
    pts = [(cx + rx, cy), (cx, cy + ry), (cx - rx, cy), (cx, cy - ry)]
    ops = [("moveTo", (pts[0],))]
    ctrl = [((cx + rx, cy + k * ry), (cx + k * rx, cy + ry)),
            ((cx - k * rx, cy + ry), (cx - rx, cy + k * ry)),
            ((cx - rx, cy - k * ry), (cx - k * rx, cy - ry)),
            ((cx + k * rx, cy - ry), (cx + rx, cy - k * ry))]
    for i in range(4):
        ops.append(("curveTo", (ctrl[i][0], ctrl[i][1], pts[(i + 1) % 4])))
    ops.append(("closePath", ()))
    s = Shape(ops)               # counter-clockwise as drawn
    return s.reversed() if hole else s


def ring(cx, cy, rx, ry, thick, thick_x=None):
    tx = thick if thick_x is None else thick_x
    return ellipse(cx, cy, rx, ry) + ellipse(cx, cy, rx - tx, ry - thick, hole=True)


def stroke(p0, p1, width):
    """A straight stroke with square ends, width measured across the stroke."""
    (x0, y0), (x1, y1) = p0, p1
    length = math.hypot(x1 - x0, y1 - y0)
    nx, ny = -(y1 - y0) / length * width / 2, (x1 - x0) / length * width / 2
    return polygon([(x0 + nx, y0 + ny), (x1 + nx, y1 + ny), (x1 - nx, y1 - ny), (x0 - nx, y0 - ny)])


def slab(p0, p1, thick):
    """A stroke cut by vertical ends, thick measured vertically, like a beam or a slash."""
    (x0, y0), (x1, y1) = p0, p1
    h = thick / 2
    return polygon([(x0, y0 - h), (x1, y1 - h), (x1, y1 + h), (x0, y0 + h)])


def arc(cx, cy, r, a0, a1, width, steps=24, ry=None):
    """A circular (or elliptical) arc stroke from angle a0 to a1 in degrees."""
    ry = r if ry is None else ry
    outer, inner = [], []
    for i in range(steps + 1):
        a = math.radians(a0 + (a1 - a0) * i / steps)
        c, s = math.cos(a), math.sin(a)
        outer.append((cx + (r + width / 2) * c, cy + (ry + width / 2) * s))
        inner.append((cx + (r - width / 2) * c, cy + (ry - width / 2) * s))
    return polygon(outer + inner[::-1])


def union(*shapes):
    out = Shape()
    for s in shapes:
        out = out + s
    return out


def place(shape, lo=None, hi=None, top=None, bottom=None, width=None, xscale=None, adv=None,
          lsb=0.0, rsb=0.0, center=False, center_x=None):
    """Scales and moves a shape (in steps) to the table's conventions.

    lo/hi: fit the ink between these heights (uniform scale unless width or xscale is given);
    top/bottom: only move the ink vertically; width: ink width after scaling; xscale: horizontal
    scale relative to the vertical one; adv: advance (default lsb + ink + rsb); center: centre
    the ink in the advance instead of starting it at lsb; center_x: put this x of the
    original shape at the advance's centre."""
    x0, y0, x1, y1 = shape.bounds()
    sy = 1.0
    if lo is not None and hi is not None:
        sy = (hi - lo) / (y1 - y0)
    sx = sy * (xscale if xscale is not None else 1.0)
    if width is not None:
        sx = width / (x1 - x0)
    dy = 0.0
    if lo is not None:
        dy = lo - y0 * sy
    elif top is not None:
        dy = top - y1 * sy
    elif bottom is not None:
        dy = bottom - y0 * sy
    ink = (x1 - x0) * sx
    if adv is None:
        adv = lsb + ink + rsb
    if center_x is not None:
        dx = adv / 2 - center_x * sx
    elif center:
        dx = (adv - ink) / 2 - x0 * sx
    else:
        dx = lsb - x0 * sx
    return shape.transform(sx, sy, dx, dy), adv


# ---------------------------------------------------------------------------------------------
# Font assembly.
# ---------------------------------------------------------------------------------------------

def to_truetype(shape):
    pen = TTGlyphPen(None)
    if shape is not None and shape.ops:
        # Reverse direction: TrueType fills clockwise outer contours. Tolerance: 1 font unit.
        cu2qu = Cu2QuPen(pen, max_err=1.0, reverse_direction=True)
        shape.transform(STEP, STEP).draw(cu2qu)
    return pen.glyph()


def notdef_shape():
    return rect(0.3, 0, 3.7, 5) + rect(0.6, 0.3, 3.4, 4.7).reversed()


def symbol_cmap(mapping):
    """One (3,0) symbol table reaching every glyph at both 0x20-0xFF and 0xF020-0xF0FF, plus
    a Macintosh (1,0) table. A (3,1) Unicode table would make fontconfig and Windows treat the
    font as a text font."""
    win = CmapSubtable.newSubtable(4)
    win.platformID, win.platEncID, win.language = 3, 0, 0
    win.cmap = dict(mapping)
    win.cmap.update({0xF000 + c: g for c, g in mapping.items()})
    mac = CmapSubtable.newSubtable(6)
    mac.platformID, mac.platEncID, mac.language = 1, 0, 0
    mac.cmap = dict(mapping)
    cmap = newTable("cmap")
    cmap.tableVersion = 0
    cmap.tables = [mac, win]
    return cmap


COPYRIGHT = ("Copyright (c) 1996-2017 The LilyPond authors (lilypond.org), with Reserved Font Name "
             "\"Emmentaler\" and \"Feta\". Copyright (c) 2026 the NV developers.")
DESCRIPTION = ("Music symbols for the NV score viewer. Most outlines are derived from LilyPond's "
               "music font; this modified version carries none of its reserved names.")


def build(out_path):
    from glyph_map import build_glyphs

    emm = Emmentaler(find_emmentaler())
    glyphs = build_glyphs(emm)      # code -> (glyph name, Shape or None, advance in steps)

    order = [".notdef"]
    outlines = {".notdef": to_truetype(notdef_shape())}
    advances = {".notdef": 4.0}
    mapping = {}
    for code in range(0x20, 0x100):
        name, shape, adv = glyphs[code]
        if name not in outlines:
            order.append(name)
            outlines[name] = to_truetype(shape)
            advances[name] = adv
        mapping[code] = name

    fb = FontBuilder(UPEM, isTTF=True)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap({})
    fb.setupGlyf(outlines)
    glyf = fb.font["glyf"]
    metrics = {}
    for name in order:
        glyf[name].recalcBounds(glyf)
        metrics[name] = (max(0, round(advances[name] * STEP)), getattr(glyf[name], "xMin", 0))
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=WIN_ASCENT, descent=-WIN_DESCENT, lineGap=0)
    fb.font["cmap"] = symbol_cmap(mapping)
    fb.setupNameTable({
        "copyright": COPYRIGHT,
        "familyName": FAMILY,
        "styleName": "Regular",
        "uniqueFontIdentifier": "%s-Regular;%s" % (FAMILY, VERSION),
        "fullName": FAMILY,
        "psName": FAMILY,
        "version": "Version " + VERSION,
        "description": DESCRIPTION,
        "licenseDescription": ("This Font Software is licensed under the SIL Open Font License, "
                               "Version 1.1."),
        "licenseInfoURL": "https://openfontlicense.org",
    }, mac=True)
    # Windows name records of a symbol font use encoding 0, like its cmap.
    for rec in fb.font["name"].names:
        if rec.platformID == 3:
            rec.platEncID = 0
    fb.setupOS2(
        version=4, usWeightClass=400, usWidthClass=5, fsType=0, achVendID="NV  ",
        sTypoAscender=TYPO_ASCENT, sTypoDescender=TYPO_DESCENT, sTypoLineGap=0,
        usWinAscent=WIN_ASCENT, usWinDescent=WIN_DESCENT,
        # REGULAR only: with USE_TYPO_METRICS set, FreeType would put the baseline at the
        # typographic ascent instead of 1741 units below the cell top.
        fsSelection=0x0040,
        usFirstCharIndex=0xF020, usLastCharIndex=0xF0FF,
        ulUnicodeRange1=0, ulUnicodeRange2=1 << 28, ulUnicodeRange3=0, ulUnicodeRange4=0,
        ulCodePageRange1=1 << 31, ulCodePageRange2=0,          # bit 31: symbol character set
        panose=dict(_panoseDefaults, bFamilyType=5),           # 5: Latin symbol
        sxHeight=0, sCapHeight=0, usDefaultChar=0, usBreakChar=0x20, usMaxContext=0,
    )
    # Format 3 keeps glyph names out of the file (fontTools ignores formatType=3 when asked
    # to keep names).
    fb.setupPost(keepGlyphNames=False, isFixedPitch=0, underlinePosition=-200,
                 underlineThickness=80)
    gasp = newTable("gasp")
    gasp.version = 1
    gasp.gaspRange = {0xFFFF: 0x000A}       # smooth at every size, never grid-fit
    fb.font["gasp"] = gasp
    fb.font["head"].fontRevision = float(VERSION)
    fb.font["head"].lowestRecPPEM = 8

    # fontTools recomputes usFirst/LastCharIndex from every table it considers Unicode,
    # (3,0) included, and would write 0x0020; a symbol font reports the 0xF0xx range.
    saved = table_O_S_2f_2.updateFirstAndLastCharIndex
    table_O_S_2f_2.updateFirstAndLastCharIndex = lambda self, font: None
    try:
        os.makedirs(os.path.dirname(os.path.abspath(out_path)), exist_ok=True)
        tmp = out_path + ".tmp"
        fb.save(tmp)
        os.replace(tmp, out_path)
    finally:
        table_O_S_2f_2.updateFirstAndLastCharIndex = saved
    return out_path


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("-o", "--output", required=True, help="the .ttf file to write")
    args = ap.parse_args()
    sys.dont_write_bytecode = True       # keep the source tree free of build droppings
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    path = build(args.output)
    print("%s: %d bytes" % (path, os.path.getsize(path)))


if __name__ == "__main__":
    main()
