#!/usr/bin/python3
"""Draws every code 0x20-0xFF of the built music font on five-line staves, with its code,
plus a few bars of music set from the same glyphs, so that a person can judge the engraving.

The glyphs are placed the way the viewer places them: the baseline goes on the staff position
the symbol belongs to (clefs on their line, accidentals and noteheads on their pitch). The
em is 128 px, twice the viewer's 64 px at 48 pt and 96 dpi, so details can be seen. Blue
ticks on the baseline mark the pen position and the advance.

    /usr/bin/python3 font/fontsheet.py FONT.ttf OUT.png
"""
import sys

import freetype
from PIL import Image, ImageDraw

EM = 128
STEP = EM * 192.5 / 2048          # staff step in pixels
ASCENT = EM * 1741 / 2048         # baseline below the text cell's top
COLS = 16
CELL_W = 11.5                     # in steps
CELL_H = 27.0
TOP_PAD = 11.0                    # from a row's top to its staff's middle line, in steps

# Staff position of the baseline, in steps above the middle line, where it is not 0.
POSITION = {0x87: -2, 0x8A: -2, 0x8C: -2, 0x88: 2, 0x8B: 2, 0x8D: 2, 0x61: 2,
            0x30: 2, 0x31: 2, 0x32: 2, 0x33: 2, 0x34: 2, 0x35: 2, 0x36: 2, 0x37: 2, 0x38: 2,
            0x39: 2, 0x3A: -2, 0x3B: -2, 0x92: -4, 0xA9: 5, 0xAA: -5, 0xB1: 0,
            0xA3: 5, 0xA4: 5, 0xA5: 6, 0xA6: 6, 0xA7: 6, 0x5F: 5, 0x60: 5,
            0xAB: -9, 0xAC: -9, 0xAE: -9, 0xAF: 5, 0xB0: 5, 0xB2: -9, 0xB3: 0,
            0xB7: -2, 0xB8: -2, 0xB9: -2, 0xBA: -2}
POSITION.update({c: -9 for c in range(0xE1, 0xF2)})
POSITION.update({c: 4 for c in range(0x96, 0x9B)})           # up-stem flags: stem end
POSITION.update({c: -4 for c in range(0x9B, 0xA0)})          # down-stem flags
POSITION.update({0xF9: 4, 0xFA: -4})
UP_FLAGS = set(range(0x96, 0x9B)) | {0xF9}
DOWN_FLAGS = set(range(0x9B, 0xA0)) | {0xFA}


class Sheet:
    def __init__(self, font, width, height):
        self.face = freetype.Face(font)
        self.face.select_charmap(freetype.FT_ENCODING_MS_SYMBOL)
        self.face.set_char_size(EM * 64, 0, 72, 72)
        self.img = Image.new("RGB", (int(width), int(height)), "white")
        self.draw = ImageDraw.Draw(self.img)

    def glyph(self, code, x, baseline, colour=(0, 0, 0)):
        """Draws one glyph with its origin at (x, baseline), at sub-pixel precision; returns
        the advance in pixels."""
        face = self.face
        fx, fy = x - int(x), baseline - int(baseline)
        face.set_transform(freetype.Matrix(0x10000, 0, 0, 0x10000),
                           freetype.Vector(int(fx * 64), int(-fy * 64)))
        face.load_glyph(face.get_char_index(code),
                        freetype.FT_LOAD_RENDER | freetype.FT_LOAD_NO_HINTING)
        g = face.glyph
        bm = g.bitmap
        if bm.width and bm.rows:
            mask = Image.frombuffer("L", (bm.width, bm.rows), bytes(bm.buffer), "raw", "L",
                                    bm.pitch, 1)
            self.img.paste(colour, (int(x) + g.bitmap_left, int(baseline) - g.bitmap_top), mask)
        return g.linearHoriAdvance / 65536.0

    def staff(self, x0, x1, mid):
        for i in (-4, -2, 0, 2, 4):
            y = mid - i * STEP
            self.draw.rectangle((x0, y - 0.07 * STEP, x1, y + 0.07 * STEP), fill=(0, 0, 0))

    def stem(self, x, y0, y1):
        self.draw.rectangle((x - 0.13 * STEP, min(y0, y1), x + 0.13 * STEP, max(y0, y1)),
                            fill=(0, 0, 0))


def code_table(sheet, top):
    for i, code in enumerate(range(0x20, 0x100)):
        row, col = divmod(i, COLS)
        x0 = col * CELL_W * STEP
        mid = top + (row * CELL_H + TOP_PAD) * STEP
        if code != 0x92:             # the staff piece draws its own lines
            sheet.staff(x0 + 0.5 * STEP, x0 + (CELL_W - 0.5) * STEP, mid)
        sheet.draw.text((x0 + 0.6 * STEP, mid - (TOP_PAD - 0.5) * STEP), "0x%02X" % code,
                        fill=(200, 0, 0))
        pos = POSITION.get(code, 0)
        base = mid - pos * STEP
        x = x0 + 2.5 * STEP
        if code in UP_FLAGS:         # a notehead and stem for the flag to hang from
            sheet.glyph(0x43, x - 2.7 * STEP, mid + 3 * STEP)
            sheet.stem(x - 0.13 * STEP, mid + 3 * STEP, base)
        if code in DOWN_FLAGS:
            sheet.glyph(0x43, x, mid - 3 * STEP)
            sheet.stem(x + 0.13 * STEP, mid - 3 * STEP, base)
        adv = sheet.glyph(code, x, base)
        for tx in (x, x + adv):
            sheet.draw.line((tx, base - 0.6 * STEP, tx, base + 0.6 * STEP), fill=(0, 90, 255))


def music(sheet, top):
    """A few bars set from the font's glyphs alone, to judge them in context."""
    mid = top + 12 * STEP
    width = sheet.img.width
    sheet.staff(STEP, width - STEP, mid)
    x = 2 * STEP
    at = lambda pos: mid - pos * STEP                       # noqa: E731

    def put(code, pos, gap=0.6):
        nonlocal x
        x += sheet.glyph(code, x, at(pos)) + gap * STEP

    def note(pos, head=0x43, acc=None, flag=None, dots=0, art=None, up=None):
        nonlocal x
        if acc:
            x += sheet.glyph(acc, x, at(pos)) + 0.3 * STEP
        hx = x
        w = sheet.glyph(head, hx, at(pos))
        up = pos < 0 if up is None else up
        if head != 0x41:
            if up:
                sx = hx + w - 0.13 * STEP
                sheet.stem(sx, at(pos) - 0.3 * STEP, at(pos + 7))
                if flag:
                    sheet.glyph(flag, sx - 0.13 * STEP, at(pos + 7))
            else:
                sx = hx + 0.13 * STEP
                sheet.stem(sx, at(pos) + 0.3 * STEP, at(pos - 7))
                if flag:
                    sheet.glyph(flag + 5, sx - 0.13 * STEP, at(pos - 7))
        if art:
            code, apos = art
            sheet.glyph(code, hx + w / 2 - 1.43 * STEP, at(apos))
        x += w
        for _ in range(dots):
            x += sheet.glyph(0x48, x, at(pos | 1))
        x += 2.2 * STEP

    def bar():
        nonlocal x
        sheet.draw.rectangle((x, at(4), x + 0.25 * STEP, at(-4)), fill=(0, 0, 0))
        x += 2.2 * STEP

    put(0x87, -2, 1.0)
    put(0x4D, 4, 0.2)
    put(0x4B, -1, 1.2)
    xt = x
    sheet.glyph(0x33, xt, at(2))
    sheet.glyph(0x34, xt, at(-2))
    x += 4 * STEP
    note(-3, art=(0x50, -7))
    note(-1, flag=0x96)
    note(0, flag=0x96)
    note(2, head=0x42, dots=1, art=(0x52, 7))
    bar()
    note(4, acc=0x4B, flag=0x97)
    note(3, flag=0x97)
    note(1, acc=0x4A, flag=0x96)
    put(0x65, 0, 1.6)
    put(0x63, 0, 1.6)
    note(-2, head=0x42, art=(0xA9, 6))
    bar()
    note(-4, head=0x41, acc=0x4C)
    put(0x61, 2, 2.0)
    bar()
    put(0x88, 2, 1.0)
    put(0x3A, -2, 1.4)
    note(5, acc=0x4E, flag=0x98, up=False)
    note(-6, flag=0x99)
    put(0x66, 0, 1.0)
    put(0x68, 0, 1.4)
    note(0, head=0x44, art=(0x6F, 7))
    note(1, head=0x42, art=(0x69, 7))
    bar()
    put(0x89, 0, 1.2)
    put(0x3B, -2, 1.4)
    put(0xB1, 0, 2.0)
    bar()
    sheet.glyph(0xE7, 4 * STEP, at(-9))
    sheet.glyph(0xE5, 26 * STEP, at(-9))
    sheet.glyph(0xEE, 48 * STEP, at(-9))
    sheet.glyph(0xAB, 70 * STEP, at(-10))
    sheet.glyph(0xAC, 90 * STEP, at(-10))


def main():
    font, out = sys.argv[1], sys.argv[2]
    rows = (0x100 - 0x20 + COLS - 1) // COLS
    music_h = 24 * STEP
    sheet = Sheet(font, COLS * CELL_W * STEP, music_h + rows * CELL_H * STEP)
    music(sheet, 0)
    code_table(sheet, music_h)
    sheet.img.save(out)
    print(out)


if __name__ == "__main__":
    main()
