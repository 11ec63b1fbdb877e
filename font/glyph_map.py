"""The glyph map of ZuderurUzidA: what every code from 0x20 to 0xFF shows, where its outline
comes from and how it is placed. Heights and widths are in staff steps (half a staff space);
y = 0 is the baseline, which the viewer puts on the staff position the symbol belongs to.

Emmentaler glyphs arrive at their natural size (a staff space of two steps). Where the
character table fixes an extent or an advance, the recipe places the ink there; elsewhere the
proportions are those of a five-line staff of eight steps.
"""
from build_font import (Shape, arc, ellipse, place, polygon, rect, ring, slab, squeeze_above,
                        stroke, union)

BLANK = 1.53          # advance of the blank cells (0x20, 0x49 and every unlisted code)
LINE = 0.2            # thin rule: staff lines, tenuto, end strokes
DIGITS = "zero one two three four five six seven eight nine".split()


def shift_y(above=None, below=None, by=0.0):
    """Moves the points above (or below) a height by a fixed amount: lengthens or shortens a
    straight stem without touching the rest of the glyph."""
    def fn(y):
        if above is not None and y > above:
            return y + by
        if below is not None and y < below:
            return y + by
        return y
    return fn


def map_points(shape, fn):
    ops = []
    for op, args in shape.ops:
        if op in ("moveTo", "lineTo", "curveTo", "qCurveTo"):
            args = tuple(None if p is None else fn(*p) for p in args)
        ops.append((op, args))
    return Shape(ops)


def centred(shape, cx=0.0, cy=0.0):
    x0, y0, x1, y1 = shape.bounds()
    return shape.moved(cx - (x0 + x1) / 2, cy - (y0 + y1) / 2)


def build_glyphs(E):
    """E(name) gives an Emmentaler glyph in steps. Returns code -> (name, shape, advance)."""
    G = {}

    def put(code, name, shape_adv):
        shape, adv = shape_adv
        G[code] = (name, shape, adv)

    def same(code, other):
        G[code] = G[other]

    blank = ("space", None, BLANK)
    for code in range(0x20, 0x100):
        G[code] = blank

    # ---- Accidentals, built first: ornaments, small sizes and the second set reuse them. ----
    # Emmentaler's flat stem rises to +3.72; ours stops at +3.1 so that a flat written on a
    # line does not collide with the note a third above. Only the stem's top points move.
    flat = E("accidentals.flat").map_y(shift_y(above=2.0, by=-0.52))
    flatflat = E("accidentals.flatflat").map_y(shift_y(above=2.0, by=-0.52))
    natural = E("accidentals.natural")
    sharp = E("accidentals.sharp")
    dsharp = E("accidentals.doublesharp")
    put(0x4A, "natural", place(natural, lo=-3.0, hi=3.0, adv=1.78))
    put(0x4B, "flat", place(flat, lo=-1.4, hi=3.1, adv=1.79))
    put(0x4C, "doubleFlat", place(flatflat, lo=-1.4, hi=3.1, adv=3.41))
    put(0x4D, "sharp", place(sharp, lo=-3.0, hi=3.0, adv=2.34))
    put(0x4E, "doubleSharp", place(dsharp, lo=-1.1, hi=1.1, adv=2.18))
    for i, code in enumerate(range(0xFB, 0x100)):
        same(code, 0x4A + i)

    # ---- Time signatures: digits centred on the baseline, narrowed a little so that the
    # widest (four) fits the 2.6-step cell. ----
    for i, word in enumerate(DIGITS):
        put(0x30 + i, "timeSig%d" % i, place(E(word), lo=-1.8, hi=1.8, xscale=0.89))
    put(0x3A, "timeSigCommon", place(E("timesig.C44"), lo=0.0, hi=4.3, width=3.4, adv=3.4))
    # Cut time: the same C with its bar lengthened to reach 1.5 steps beyond it either side.
    cut = E("timesig.C22").map_y(shift_y(above=2.5, by=0.765)).map_y(shift_y(below=-2.5, by=-0.765))
    put(0x3B, "timeSigCut", place(cut, lo=-1.5, hi=5.8, width=3.4, adv=3.4))

    # ---- Noteheads: exactly a staff space tall, as wide as the cell so stems meet the edge. ----
    put(0x41, "noteheadWhole", place(E("noteheads.s0"), lo=-1.0, hi=1.0, width=3.3, adv=3.3))
    put(0x42, "noteheadHalf", place(E("noteheads.s1"), lo=-1.0, hi=1.0, width=2.7, adv=2.7))
    put(0x43, "noteheadBlack", place(E("noteheads.s2"), lo=-1.0, hi=1.0, width=2.7, adv=2.7))
    xhead = E("noteheads.s2cross")
    put(0x44, "noteheadX", place(xhead, lo=-1.1, hi=1.1, width=2.7, adv=2.7))
    put(0x45, "noteheadDiamond", place(E("noteheads.s1diamond"), lo=-1.1, hi=1.1, width=2.88,
                                       adv=2.88))
    put(0x46, "noteheadCircleX", place(E("noteheads.s2xcircle"), lo=-1.1, hi=1.1, width=2.9,
                                       adv=2.9))
    x0, y0, x1, y1 = xhead.bounds()
    xstroke = xhead + rect(x0, -0.13, x1, 0.13)
    put(0x47, "noteheadXStroke", place(xstroke, lo=-1.1, hi=1.1, width=2.8, adv=2.8))

    # The dot keeps a gap of half a step to the notehead before it.
    put(0x48, "augmentationDot", place(E("dots.dot"), lo=-0.3, hi=0.7, lsb=0.45, adv=1.65))
    put(0x49, "blank", (None, BLANK))

    # ---- Articulations: centred on the baseline and in a 2.86-step cell, so the viewer can
    # put them over the notehead's centre. ----
    ART = 2.86
    staccato = E("scripts.staccato")
    tenuto = E("scripts.tenuto")
    accent = E("scripts.sforzato").scaled(0.93)

    def art(code, name, shape):
        put(code, name, place(centred(shape), adv=ART, center=True))

    art(0x50, "staccato", staccato)
    art(0x51, "tenuto", tenuto)
    art(0x52, "accent", accent)
    art(0x53, "marcatoBelow", E("scripts.dmarcato"))
    # Open marcato: a hairline chevron, the older engraved form of the roof.
    art(0x54, "marcatoOpen", union(stroke((-1.0, -1.05), (0.06, 1.05), 0.26),
                                   stroke((1.0, -1.05), (-0.06, 1.05), 0.26),
                                   polygon([(-0.17, 0.95), (0.17, 0.95), (0.0, 1.12)])))
    art(0x55, "tenutoOverStaccato", E("scripts.dportato"))
    art(0x56, "staccatoOverTenuto", E("scripts.uportato"))
    art(0x57, "staccatissimoDown", E("scripts.ustaccatissimo"))
    art(0x58, "staccatissimoUp", E("scripts.dstaccatissimo"))
    # Heavy marcato: a solid wedge, wider and darker than the plain one.
    art(0x59, "marcatoHeavyDown", polygon([(-1.15, 1.2), (1.15, 1.2), (0.0, -1.2)]))
    art(0x5A, "marcatoHeavyUp", polygon([(-1.15, -1.2), (1.15, -1.2), (0.0, 1.2)]))
    acc_h = accent.bounds()[3] - accent.bounds()[1]
    dot_gap = 0.55
    art(0x5B, "accentStaccatoBelow", centred(accent, cy=0.5) + centred(staccato, cy=0.5 - acc_h / 2 - dot_gap - 0.4))
    art(0x5C, "accentStaccatoAbove", centred(accent, cy=-0.5) + centred(staccato, cy=-0.5 + acc_h / 2 + dot_gap + 0.4))
    art(0x5D, "accentTenutoBelow", centred(accent, cy=0.45) + centred(tenuto, cy=0.45 - acc_h / 2 - 0.6))
    art(0x5E, "accentTenutoAbove", centred(accent, cy=-0.45) + centred(tenuto, cy=-0.45 + acc_h / 2 + 0.6))

    # Bowings sit on the baseline, 2.6 steps tall, centred in the articulation cell.
    put(0x5F, "upBow", place(E("scripts.upbow"), lo=0.0, hi=2.6, xscale=1.3, adv=ART, center=True))
    put(0x60, "downBow", place(E("scripts.downbow"), lo=0.0, hi=2.6, adv=ART, center=True))

    # ---- Rests ----
    put(0x61, "restWhole", place(E("rests.0"), lo=-1.1, hi=0.0, width=2.9, adv=2.9))
    put(0x62, "restHalf", place(E("rests.1"), lo=0.0, hi=1.1, width=2.9, adv=2.9))
    put(0x63, "restQuarter", place(E("rests.2"), lo=-2.8, hi=3.5))
    # Flagged rests keep their top hook in the same space (top at +1.9) and grow downwards,
    # one hook per value; the hooks get slightly smaller as they multiply so that the 128th
    # rest stays within 9.2 steps.
    for i in range(5):
        k = 1.0 - 0.215 * i / 4
        src = E("rests.%d" % (3 + i))
        _, b, _, t = src.bounds()
        put(0x64 + i, "rest%d" % (8 << i), place(src, lo=1.9 - (t - b) * k, hi=1.9))

    # ---- Ornaments ----
    put(0x69, "turn", place(E("scripts.turn"), lo=-1.4, hi=1.0, adv=5.0, center=True))
    put(0x6A, "turnInverted", place(E("scripts.reverseturn"), lo=-1.4, hi=1.0, adv=5.0,
                                    center=True))
    # Ornament accidentals, placed at their own height above or below the ornament.
    put(0x6B, "ornamentFlatAbove", place(flat, lo=1.0, hi=3.1))
    put(0x6C, "ornamentSharpBelow", place(sharp, lo=-3.4, hi=-1.4))
    put(0x6D, "ornamentNaturalAbove", place(natural, lo=1.0, hi=3.6))
    put(0x6E, "ornamentNaturalBelow", place(natural, lo=-3.8, hi=-1.3))
    put(0x6F, "mordent", place(E("scripts.prall"), lo=-1.0, hi=1.0, width=4.6, adv=4.85,
                               center=True))
    # The stroke of the mordent is lengthened to cross the zigzag by 0.6 step either side.
    mordent = E("scripts.mordent").map_y(shift_y(above=1.05, by=0.26)).map_y(
        shift_y(below=-1.05, by=-0.36))
    put(0x70, "mordentStroke", place(mordent, lo=-1.7, hi=1.6, width=4.6, adv=4.85, center=True))

    # ---- Clefs, each with its baseline on the line it names ----
    # The G clef's upper loop is lowered (only above +4, by 8%) to top out at +9.1.
    gclef = E("clefs.G").map_y(squeeze_above(4.0, (9.1 - 4.0) / (9.56 - 4.0)))
    # The F clef's tail is drawn out to -4.8; its two dots (right of x = 4.3) stay put.
    fclef = map_points(E("clefs.F"), lambda x, y: (x, -1.0 + (y + 1.0) * 3.8 / 3.1)
                       if (y < -1.0 and x < 4.3) else (x, y))
    cclef = E("clefs.C")
    put(0x87, "gClef", place(gclef, bottom=-5.1, adv=5.35))
    put(0x88, "fClef", place(fclef, bottom=-4.8, adv=5.85))
    put(0x89, "cClef", place(cclef, lo=-4.1, hi=4.1, adv=5.67))
    eight, _ = place(E("eight"), lo=0.0, hi=2.4)
    eb = eight.bounds()

    def with_eight(clef, adv, cx, above):
        b = clef.bounds()
        y = b[3] + 0.35 if above else b[1] - 0.35 - (eb[3] - eb[1])
        return clef + eight.moved(cx - (eb[0] + eb[2]) / 2, y), adv

    g, gadv = G[0x87][1], G[0x87][2]
    f, fadv = G[0x88][1], G[0x88][2]
    put(0x8A, "gClef8vb", with_eight(g, gadv, 2.45, above=False))
    put(0x8B, "fClef8vb", with_eight(f, fadv, 2.2, above=False))
    put(0x8C, "gClef8va", with_eight(g, gadv, 2.75, above=True))
    put(0x8D, "fClef8va", with_eight(f, fadv, 2.2, above=True))
    put(0x8E, "percussionClefBox", place(E("clefs.varpercussion"), lo=-3.4, hi=3.4, lsb=1.0,
                                         rsb=1.5))
    put(0x90, "percussionClefBars", place(E("clefs.percussion"), lo=-2.6, hi=2.6, xscale=0.8,
                                          lsb=1.0, rsb=1.5))
    put(0x8F, "tabClef", place(E("clefs.tab"), lo=-3.8, hi=3.8, lsb=0.3, rsb=0.8))
    put(0x91, "repeatDots", (union(ellipse(0.455, 1.0, 0.455, 0.5), ellipse(0.455, -1.0, 0.455, 0.5)),
                             0.91))
    # A staff piece in the usual music-font convention: bottom line on the baseline.
    staff = union(*[rect(0, 2 * i - LINE / 2 * 0.8, 8.0, 2 * i + LINE / 2 * 0.8) for i in range(5)])
    put(0x92, "staff5Lines", (staff, 8.0))
    put(0x93, "tabClefSmall", place(E("clefs.tab_change"), lo=-3.0, hi=3.0, lsb=0.3, rsb=0.6))
    put(0x94, "tabClefTall", place(E("clefs.tab"), lsb=0.3, rsb=0.8))

    # ---- Flags. The stem-side edge of each flag is at x = 0 so the viewer draws it from the
    # stem's x. With every extra flag the glyph reaches a little further beyond the stem end
    # and the hooks close up (the stem itself does not lengthen). ----
    for i in range(5):
        t = i / 4
        up_lo, up_hi = -5.7 + (-8.0 + 5.7) * t, 0.3 + (1.4 - 0.3) * t
        dn_lo, dn_hi = -0.7 + (-2.0 + 0.7) * t, 4.9 + (7.4 - 4.9) * t
        put(0x96 + i, "flag%dUp" % (8 << i),
            place(E("flags.u%d" % (3 + i)), lo=up_lo, hi=up_hi, width=1.79))
        put(0x9B + i, "flag%dDown" % (8 << i),
            place(E("flags.d%d" % (3 + i)), lo=dn_lo, hi=dn_hi, width=2.27))

    put(0xA0, "graceSlash", (slab((0.15, 0.35), (3.35, 2.35), 0.7), 3.5))

    # ---- Trills and wavy lines ----
    trill = E("scripts.trill").scaled(0.85)
    tr, tr_adv = place(trill, bottom=0.0, rsb=0.2)
    put(0xA3, "trill", (tr, tr_adv))
    small_flat, _ = place(flat, lo=0.0, hi=2.1)
    tb, fb = tr.bounds(), small_flat.bounds()
    put(0xA4, "trillFlat", (tr + small_flat.moved((tb[0] + tb[2]) / 2 - (fb[0] + fb[2]) / 2 + 0.3,
                                                   tb[3] + 0.4), tr_adv))
    # Emmentaler's wave element repeats every 2 steps and overhangs its cell by 0.45 step each
    # side, so copies set one after another join into one line. The wave sits at the height
    # of the lower-case part of "tr".
    wave = E("scripts.trill_element").moved(0, 0.8)
    put(0xA5, "wavyLine", (wave + wave.moved(2.0), 4.0))
    put(0xA6, "wavyLineStart", (wave.moved(0.45), 2.45))
    # The short wave piece is the segment of an arpeggio's wavy line, which the viewer stacks one
    # step apart from the top down: Emmentaler's vertical arpeggio element at half size repeats
    # every step, so the stacked copies join into one upright wavy line.
    arpeggio = E("scripts.arpeggio").scaled(0.5)
    put(0xA7, "wavyLineSegment", (arpeggio, 1.0))

    put(0xA9, "fermataAbove", place(E("scripts.ufermata"), lo=0.0, hi=2.2, width=3.5, adv=3.6,
                                    center=True))
    put(0xAA, "fermataBelow", place(E("scripts.dfermata"), lo=-2.2, hi=0.0, width=3.5, adv=3.6,
                                    center=True))

    ped = E("pedal.Ped")
    pedb = ped.bounds()
    ped = ped + E("pedal..").moved(pedb[2] + 0.1, 0)
    put(0xAB, "pedal", place(ped.scaled(0.9), bottom=0.0, rsb=0.3))
    put(0xAC, "pedalUp", place(E("pedal.*").scaled(0.9), bottom=0.0, rsb=0.3))
    put(0xAD, "breathMark", place(E("scripts.rcomma"), lo=-1.8, hi=0.7, rsb=0.3))
    put(0xAE, "ornamentalP", place(E("pedal.P").scaled(0.9), bottom=0.0, rsb=0.3))
    put(0xAF, "segno", place(E("scripts.segno"), bottom=0.0, lsb=0.2, rsb=0.2))
    put(0xB0, "coda", place(E("scripts.coda"), bottom=0.0, lsb=0.2, rsb=0.2))

    # Multi-measure rest: a bar 1.3 steps thick between two end strokes a staff space long
    # either way.
    put(0xB1, "multiRest", (union(rect(0.0, -0.65, 4.0, 0.65), rect(0.0, -2.0, 0.25, 2.0),
                                  rect(3.75, -2.0, 4.0, 2.0)), 4.0))
    put(0xB2, "ottavaBassa", ottava_bassa(E, eight_src=E("eight")))
    put(0xB3, "twoDots", (union(ellipse(0.3, 1.8, 0.3, 0.3), ellipse(1.2, 1.8, 0.3, 0.3)), 1.5))

    # Tremolo strokes: beams of 0.9 step rising 0.8 step over 2.4, stacked 1.6 steps apart,
    # centred on the baseline and in their cell.
    for n in (1, 2, 3):
        strokes = union(*[slab((0.15, -0.4 + 1.6 * j), (2.55, 0.4 + 1.6 * j), 0.9) for j in range(n)])
        put(0xB3 + n, "tremolo%d" % n, (strokes.moved(0, -0.8 * (n - 1)), 2.7))

    # Slashes and measure-repeat signs: a thick slash two staff spaces tall.
    def slash(x):
        return polygon([(x, 0.0), (x + 0.85, 0.0), (x + 2.85, 4.0), (x + 2.0, 4.0)])

    def dot(x, y):
        return ellipse(x, y, 0.42, 0.42)

    put(0xB7, "repeatSlash", (slash(0.1), 3.05))
    put(0xB8, "repeatSlash2", (slash(0.1) + slash(1.6), 4.55))
    put(0xB9, "repeat1Bar", (slash(0.7) + dot(0.5, 3.1) + dot(3.4, 0.9), 3.95))
    put(0xBA, "repeat2Bars", (slash(0.7) + slash(2.2) + dot(0.5, 3.1) + dot(4.9, 0.9), 5.45))
    put(0xBB, "noteheadSlash", place(E("noteheads.s2slash"), lo=-2.0, hi=2.0))

    # ---- Percussion and shape noteheads, a staff space tall ----
    HEAD = 2.7
    put(0xC0, "noteheadXSmall", place(xhead, lo=-1.0, hi=1.0, width=2.5, adv=HEAD, center=True))
    star = union(*[stroke((-1.0 * c, -1.0 * s), (1.0 * c, 1.0 * s), 0.34)
                   for c, s in [(0, 1), (0.866, 0.5), (0.866, -0.5)]])
    put(0xC1, "noteheadAsterisk", place(star, lo=-1.0, hi=1.0, adv=HEAD, center=True))
    tri_up = polygon([(0, -1.0), (2.7, -1.0), (1.35, 1.0)])
    tri_up_open = tri_up + polygon([(0.55, -0.75), (2.15, -0.75), (1.35, 0.45)], hole=True)
    put(0xC2, "noteheadTriangleUp", (tri_up, HEAD))
    put(0xC3, "noteheadTriangleDown", (tri_up.flipped_y(), HEAD))
    put(0xC4, "noteheadTriangleUpOpen", (tri_up_open, HEAD))
    put(0xC5, "noteheadTriangleDownOpen", (tri_up_open.flipped_y(), HEAD))
    put(0xC6, "noteheadCircleXSmall", place(E("noteheads.s2xcircle"), lo=-1.0, hi=1.0,
                                            adv=HEAD, center=True))
    put(0xC7, "noteheadSlashThick", place(E("noteheads.s2slash"), lo=-1.0, hi=1.0, xscale=1.3,
                                          adv=HEAD, center=True))
    put(0xC8, "noteheadHand", place(hand(), lo=-1.0, hi=1.0, adv=HEAD, center=True))

    # ---- Technique marks, centred like articulations ----
    put(0xCA, "circleSlash", place(ring(0, 0, 1.0, 1.0, 0.22) + stroke((-1.2, -1.2), (1.2, 1.2), 0.24),
                                   lo=-1.2, hi=1.2, adv=ART, center=True))
    # Closed and open marks under an arc: the arc stands clear of the plus or the circle.
    cap = arc(0, 0.0, 1.05, 15, 165, 0.22)
    plus = rect(-0.7, -0.11, 0.7, 0.11) + rect(-0.11, -0.7, 0.11, 0.7)
    put(0xCB, "closedArc", place(plus.moved(0, -0.6) + cap, lo=-1.2, hi=1.2, adv=ART,
                                 center=True))
    put(0xCC, "openArc", place(ring(0, -0.6, 0.6, 0.6, 0.2) + cap, lo=-1.2, hi=1.2, adv=ART,
                               center=True))
    put(0xCD, "letterR", place(letter_r(), lo=-1.2, hi=1.2, adv=ART, center=True))
    put(0xCE, "letterL", place(letter_l(), lo=-1.2, hi=1.2, adv=ART, center=True))

    # Small parentheses for cautionary accidentals and ghost notes, a notehead and a half tall.
    lp, rp = E("accidentals.leftparen"), E("accidentals.rightparen")
    put(0xCF, "parenLeftSmall", place(lp, lo=-1.5, hi=1.5, lsb=0.1, rsb=0.2))
    put(0xD0, "parenRightSmall", place(rp, lo=-1.5, hi=1.5, lsb=0.2, rsb=0.1))
    lps, _ = place(lp, lo=-1.5, hi=1.5)
    rps, _ = place(rp, lo=-1.5, hi=1.5)
    lw = lps.bounds()[2]
    put(0xD1, "parensPair", (lps.moved(0.1) + rps.moved(lw + 0.1 + 0.25 + 2.7 + 0.25), lw * 2 + 3.6))

    # Fret numbers: the time-signature digits at a staff space tall.
    for i, word in enumerate(DIGITS):
        put(0xD4 + i, "fret%d" % i, place(E(word), lo=-1.0, hi=1.0, xscale=0.85, lsb=0.05,
                                          rsb=0.05))

    # ---- Dynamics, set from Emmentaler's letters with their own advances ----
    for code, text in zip(range(0xE1, 0xF2), ["ffff", "fff", "ff", "f", "mf", "sfp", "sffz",
                                                "sfz", "sfpp", "sf", "fz", "fp", "pppp", "ppp",
                                                "pp", "p", "mp"]):
        put(code, "dyn_" + text, place(dynamic(E, text), bottom=None, lsb=0.1, rsb=0.2))

    # ---- Cue and grace sizes ----
    put(0xF2, "noteheadBlackSmall", place(E("noteheads.s2"), lo=-0.6, hi=0.6))
    put(0xF8, "noteheadHalfSmall", place(E("noteheads.s1"), lo=-0.8, hi=0.8))
    CUE = 0.65
    for code, name, shape in [(0xF3, "sharpSmall", sharp), (0xF4, "doubleSharpSmall", dsharp),
                              (0xF5, "flatSmall", flat), (0xF6, "doubleFlatSmall", flatflat),
                              (0xF7, "naturalSmall", natural)]:
        put(code, name, place(shape.scaled(CUE), rsb=0.3))
    put(0xF9, "flagSmallUp", place(E("flags.u3"), lo=-4.0, hi=0.0))
    put(0xFA, "flagSmallDown", place(E("flags.d3"), lo=0.0, hi=4.0))
    return G


def dynamic(E, text):
    # Pairs that Emmentaler's own spacing leaves too loose or too tight (in steps).
    kern = {"ff": -0.25, "mf": -0.1, "sf": -0.1, "fp": -0.35, "fz": -0.3, "pp": -0.2,
            "mp": -0.15, "zp": 0.0}
    out = Shape()
    x = 0.0
    for i, ch in enumerate(text):
        if i:
            x += kern.get(text[i - 1] + ch, 0.0)
        out = out + E(ch).moved(x)
        x += E.advance(ch)
    return out


def ottava_bassa(E, eight_src):
    """The text "8vb" in a slanted face: Emmentaler's eight and two letters drawn to match."""
    eight, _ = place(eight_src, bottom=0.0, lo=0.0, hi=3.0)
    ex = eight.bounds()[2]
    v = union(stroke((0.0, 1.9), (0.55, 0.0), 0.45), stroke((0.55, 0.0), (1.35, 1.9), 0.16),
              rect(-0.15, 1.78, 0.3, 1.95))
    b = union(rect(0.0, 0.0, 0.38, 3.0), rect(-0.2, 2.85, 0.38, 3.0),
              ring(0.95, 0.85, 0.9, 0.85, 0.18, 0.3))
    text = eight + v.moved(ex + 0.35) + b.moved(ex + 0.35 + 1.6 + 0.2)
    return place(text.transform(shear=0.22), bottom=0.0, lsb=0.1, rsb=0.2)


def hand():
    """A hand seen from the back: palm, four fingers and a thumb."""
    palm = ellipse(0.0, -0.35, 0.9, 0.7)
    fingers = union(*[rect(x - 0.17, -0.2, x + 0.17, top) + ellipse(x, top, 0.17, 0.17)
                      for x, top in [(-0.6, 0.7), (-0.2, 0.95), (0.2, 0.9), (0.6, 0.6)]])
    thumb = stroke((0.75, -0.5), (1.35, 0.05), 0.3)
    return palm + fingers + thumb


def letter_l():
    return rect(0.0, 0.0, 0.45, 3.0) + rect(0.0, 0.0, 1.9, 0.42)


def letter_r():
    stem = rect(0.0, 0.0, 0.45, 3.0)
    bowl = union(rect(0.0, 2.6, 1.1, 3.0), rect(0.0, 1.3, 1.1, 1.7),
                 arc(1.1, 2.15, 0.65, -90, 90, 0.42, ry=0.65))
    leg = stroke((0.95, 1.5), (1.75, 0.0), 0.48)
    return stem + bowl + leg
