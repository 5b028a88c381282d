#!/usr/bin/python3
"""Builds the ELUVIR screen fonts from the glyph plan and the packaged fonts.

Every Tamil code of the font code gets a glyph exactly one terminal cell wide
at its private-use code point, and every syllable of several codes gets one
slice per cell: the syllable is shaped whole by HarfBuzz, fitted to its cells
and cut at the cell edges, so that cells sent side by side show the syllable
as the Tamil font draws it. The outlines come from Noto Sans Tamil; the cell is
DejaVu Sans Mono's, whose advance (0.6 em) the common monospace fonts share.

Outputs, all in the output directory:
  EluvirTamil-{Regular,Bold}.ttf  the Tamil glyphs alone, a fallback font
  EluvirMono-{Regular,Bold}.ttf   DejaVu Sans Mono renamed, the Tamil glyphs added
  EluvirTamil16.psf               a PSF2 Linux console font, 8 x 16
  65-eluvir-tamil.conf            fontconfig: the Tamil font as a fallback of
                                  the monospace families

Nothing depends on the time or the machine: two runs on the same packaged
fonts give the same bytes.
"""

import argparse
import gzip
import json
import math
import os
import struct
import subprocess
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.basePen import BasePen
from fontTools.pens.transformPen import TransformPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont, newTable
from fontTools.misc.roundTools import otRound
from fontTools.ttLib.tables._g_l_y_f import Glyph, GlyphComponent

# The cell, in DejaVu Sans Mono's units (2048 to the em), and the band the
# Tamil ink keeps to: [0, ADVANCE] across, [BOTTOM, TOP] up and down, inside
# DejaVu Sans Mono's line (1901/-483). The band makes the body of the
# consonants that fit their cell (ப, ட, ர) as tall as Latin's x-height
# (0.55 em), as print sets Tamil beside Latin, where a smaller body left the
# Tamil of a mixed line looking like footnotes. Letters too wide for their
# cells give a little of that height where they give much of their width
# (GIVE): ink squeezed across by f is made lower by f ** HEIGHT_GIVES. Read
# back by OCR, the fourth root kept the names of a line apart best; the
# square root made ண and ஹ a third smaller than their neighbours, and no
# give at all squeezed them hardest.
UNITS_PER_EM = 2048
ADVANCE = 1233
TOP = 1720
BOTTOM = -483
GIVE = True
HEIGHT_GIVES = 0.25
# The room kept at either end of a letter or syllable that fits without
# squeezing, so that neighbours do not run together; a sign that joins its
# neighbour has none on that side.
SIDE = 40

# The vowel signs that stand after their consonant and those that stand
# before it: in a cell of their own they touch the cell edge on the side of
# the consonant, so that the two read as one syllable.
POSTFIX_SIGNS = {0x0BBE, 0x0BBF, 0x0BC0, 0x0BC1, 0x0BC2, 0x0BCD, 0x0BD7}
PREFIX_SIGNS = {0x0BC6, 0x0BC7, 0x0BC8}
DOTTED_CIRCLE = 0x25CC

VERSION = "1.000"


class PlanEntry:
    """One glyph or syllable of the glyph plan."""

    def __init__(self, codes, text, cells, name):
        self.codes = codes
        self.text = text
        self.cells = cells
        self.name = name


class WordGlyph:
    """One glyph of the word layout: a unit's ink at a squeeze and offset,
    or the blank that stands in a unit's other cells."""

    def __init__(self, cp, blank, entry=0, left=0, width=0, height=1000):
        self.cp = cp
        self.blank = blank
        self.entry = entry
        self.left = left
        self.width = width
        self.height = height


class Plan:
    def __init__(self):
        self.entries = []
        self.families = {}
        self.widths = {}  # entry index: natural ink width
        self.words = []


def read_plan(path):
    plan = Plan()
    entries = plan.entries
    families = plan.families
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("# ") and ": " in line:
                key, value = line[2:].split(": ", 1)
                families[key] = value
                continue
            if not line or line.startswith("#"):
                continue
            fields = line.split("\t")
            if fields[0] == "width":
                plan.widths[int(fields[1])] = int(fields[2])
                continue
            if fields[0] == "blank":
                plan.words.append(WordGlyph(int(fields[1], 16), True))
                continue
            if fields[0] == "word":
                cp, entry, left, width, height = fields[1:6]
                plan.words.append(WordGlyph(int(cp, 16), False, int(entry), int(left), int(width),
                                            int(height)))
                continue
            codes = [int(x, 16) for x in fields[0].split()]
            text = "".join(chr(int(x, 16)) for x in fields[1].split())
            cells = [int(x, 16) for x in fields[2].split()]
            entries.append(PlanEntry(codes, text, cells, fields[3] if len(fields) > 3 else ""))
    return plan


# Outlines as lists of contours; a contour is its start point and a list of
# segments, ("L", end) or ("Q", control, end).
class ContourPen(BasePen):
    def __init__(self, glyphset):
        super().__init__(glyphset)
        self.contours = []
        self._start = None
        self._segments = None

    def _moveTo(self, p):
        self._start = p
        self._segments = []

    def _lineTo(self, p):
        self._segments.append(("L", p))

    def _qCurveToOne(self, p1, p2):
        self._segments.append(("Q", p1, p2))

    def _curveToOne(self, p1, p2, p3):
        # No cubic outlines in the sources; split into quadratics anyway.
        x0, y0 = self._getCurrentPoint()
        for i in range(4):
            t0, t1 = i / 4, (i + 1) / 4
            tm = (t0 + t1) / 2
            end = cubic_at((x0, y0), p1, p2, p3, t1)
            mid = cubic_at((x0, y0), p1, p2, p3, tm)
            start = cubic_at((x0, y0), p1, p2, p3, t0)
            ctrl = (2 * mid[0] - (start[0] + end[0]) / 2, 2 * mid[1] - (start[1] + end[1]) / 2)
            self._segments.append(("Q", ctrl, end))

    def _closePath(self):
        if self._segments:
            # Every contour ends where it started, so that it can be started
            # anywhere else.
            if self._segments[-1][-1] != self._start:
                self._segments.append(("L", self._start))
            self.contours.append((self._start, self._segments))
        self._start = None
        self._segments = None

    _endPath = _closePath


def cubic_at(p0, p1, p2, p3, t):
    u = 1 - t
    return tuple(u * u * u * a + 3 * u * u * t * b + 3 * u * t * t * c + t * t * t * d
                 for a, b, c, d in zip(p0, p1, p2, p3))


def contour_points(contour):
    start, segments = contour
    yield start
    for seg in segments:
        yield from seg[1:]


def bounds(contours):
    xs, ys = [], []
    for c in contours:
        for x, y in contour_points(c):
            xs.append(x)
            ys.append(y)
    if not xs:
        return None
    return min(xs), min(ys), max(xs), max(ys)


def map_points(contours, fn):
    out = []
    for start, segments in contours:
        out.append((fn(start), [(s[0],) + tuple(fn(p) for p in s[1:]) for s in segments]))
    return out


class Source:
    """A Tamil font and what HarfBuzz makes of the plan's texts in it."""

    def __init__(self, path, hb_shape):
        self.path = path
        self.font = TTFont(path)
        self.glyphset = self.font.getGlyphSet()
        self.order = self.font.getGlyphOrder()
        self.hb_shape = hb_shape

    def shape_all(self, texts, workdir):
        listing = os.path.join(workdir, "shape-input.txt")
        with open(listing, "w", encoding="utf-8") as f:
            for t in texts:
                f.write(t + "\n")
        result = subprocess.run(
            [self.hb_shape, self.path, "--text-file=" + listing, "--output-format=json",
             "--no-glyph-names"], check=True, capture_output=True, text=True)
        lines = result.stdout.splitlines()
        if len(lines) != len(texts):
            sys.exit("hb-shape gave %d lines for %d texts" % (len(lines), len(texts)))
        return [json.loads(line) for line in lines]

    def outline(self, glyphs):
        """The outlines of a shaped run, the dotted circle left out."""
        pen = ContourPen(self.glyphset)
        x = 0
        circle = self.font.getBestCmap().get(DOTTED_CIRCLE)
        for g in glyphs:
            name = self.order[g["g"]]
            if name != circle:
                self.glyphset[name].draw(TransformPen(pen, (1, 0, 0, 1, x + g["dx"], g["dy"])))
            x += g["ax"]
        return pen.contours


class Cell:
    """How outlines are fitted into cells: the cell's advance, its ink band
    and the room at the ends, all in the output's units."""

    def __init__(self, advance, top, bottom, side, give=False):
        self.advance = advance
        self.top = top
        self.bottom = bottom
        self.side = side
        self.give = give


def fit(contours, ncells, kind, cell, above, below):
    """Scales the outlines into ncells cells: heights by the font-wide factors
    (above the baseline and below it), widths by the same factor or less when
    the ink would not fit. kind is "prefix" or "postfix" for a lone sign,
    which touches the cell edge on the side of its consonant. Where the cell
    gives (cell.give), ink squeezed across by a factor f is also made lower
    by f ** HEIGHT_GIVES: a wide letter keeps more of its shape when its
    height gives a little and its width less."""
    if not contours:
        return []
    x0, _, x1, _ = bounds(contours)
    left = 0 if kind == "postfix" else cell.side
    right = 0 if kind == "prefix" else cell.side
    room = ncells * cell.advance - left - right
    if (x1 - x0) * above > room:
        # Ink that has to be squeezed anyway takes the whole width: the
        # widest letters read better a little wider than apart.
        left = right = 0
        room = ncells * cell.advance
    lower = 1.0
    if cell.give:
        lower = math.pow(min(1.0, room / max(1e-9, (x1 - x0) * above)), HEIGHT_GIVES)
    scaled = map_points(contours, lambda p: (p[0] * above * lower,
                                             p[1] * (above if p[1] >= 0 else below) * lower))
    x0, _, x1, _ = bounds(scaled)
    squeeze = min(1.0, room / max(1e-9, x1 - x0))
    width = (x1 - x0) * squeeze
    if kind == "postfix":
        start = 0
    elif kind == "prefix":
        start = ncells * cell.advance - width
    else:
        start = left + (room - width) / 2
    return map_points(scaled, lambda p: (start + (p[0] - x0) * squeeze, p[1]))


def split_at(p0, seg, a):
    """Parameters in (0, 1) where the segment from p0 crosses x = a."""
    if seg[0] == "L":
        x0, x1 = p0[0], seg[1][0]
        if (x0 - a) * (x1 - a) < 0:
            return [(a - x0) / (x1 - x0)]
        return []
    x0, xc, x1 = p0[0], seg[1][0], seg[2][0]
    qa = x0 - 2 * xc + x1
    qb = 2 * (xc - x0)
    qc = x0 - a
    roots = []
    if abs(qa) < 1e-12:
        if abs(qb) > 1e-12:
            roots = [-qc / qb]
    else:
        disc = qb * qb - 4 * qa * qc
        if disc >= 0:
            r = math.sqrt(disc)
            roots = [(-qb - r) / (2 * qa), (-qb + r) / (2 * qa)]
    return sorted(t for t in roots if 1e-9 < t < 1 - 1e-9)


def split_segment(p0, seg, ts):
    """The segment from p0 cut at the sorted parameters ts, as segments."""
    out = []
    prev_t = 0.0
    for t in ts + [1.0]:
        if seg[0] == "L":
            out.append(("L", seg[1] if t == 1.0 else lerp(p0, seg[1], t)))
        else:
            c, e = seg[1], seg[2]
            end = e if t == 1.0 else quad_at(p0, c, e, t)
            out.append(("Q", piece_control(p0, c, e, prev_t, t), end))
        prev_t = t
    return out


def lerp(a, b, t):
    return (a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t)


def quad_at(p0, c, p1, t):
    u = 1 - t
    return (u * u * p0[0] + 2 * u * t * c[0] + t * t * p1[0],
            u * u * p0[1] + 2 * u * t * c[1] + t * t * p1[1])


def piece_control(p0, c, p1, t0, t1):
    """The control point of the quadratic's piece from t0 to t1 (its blossom)."""
    a0 = lerp(p0, c, t0)
    a1 = lerp(c, p1, t0)
    return lerp(a0, a1, t1)


def clip(contours, lo, hi):
    """The outlines cut to the slab lo <= x <= hi. Each contour is split where
    it crosses the slab's edges and every point outside is moved onto the
    nearer edge: what lay outside collapses onto the edge, which encloses
    nothing, so the filled area is exactly the part inside the slab."""
    out = []
    for start, segments in contours:
        pieces = []
        p = start
        for seg in segments:
            ts = sorted(split_at(p, seg, lo) + split_at(p, seg, hi))
            pieces.extend(split_segment(p, seg, ts))
            p = seg[-1]

        def clamp(q):
            return (min(hi, max(lo, q[0])), q[1])

        cstart = clamp(start)
        csegs = [(s[0],) + tuple(clamp(q) for q in s[1:]) for s in pieces]
        contour = simplify(cstart, csegs, lo, hi)
        if contour is not None:
            out.append(contour)
    return out


def simplify(start, segments, lo, hi):
    """Merges the runs along the slab's edges that clipping left into single
    lines; None when the contour encloses no area at all. The contour is
    started after a segment off the edges, so that no run is split in two
    at the start and only the crossings remain on the edges."""
    def on_edge(a, seg):
        xs = [a[0]] + [q[0] for q in seg[1:]]
        return any(all(abs(x - e) < 1e-7 for x in xs) for e in (lo, hi))

    starts = [start] + [seg[-1] for seg in segments[:-1]]
    flags = [on_edge(a, seg) for a, seg in zip(starts, segments)]
    if all(flags):
        return None
    first = (flags.index(False) + 1) % len(segments)
    order = list(range(first, len(segments))) + list(range(first))
    begin = starts[first]
    segs = []
    run = False  # the last segment is a line along an edge
    for k in order:
        seg = segments[k]
        if flags[k]:
            if run and abs(segs[-1][1][0] - seg[-1][0]) < 1e-7:
                segs[-1] = ("L", seg[-1])
            else:
                segs.append(("L", seg[-1]))
            run = True
        else:
            segs.append(seg)
            run = False
    if abs(area(begin, segs)) < 1.0:
        return None
    return begin, segs


def area(start, segments):
    total = 0.0
    p = start
    for s in segments:
        if s[0] == "L":
            q = s[1]
            total += p[0] * q[1] - q[0] * p[1]
        else:
            c, q = s[1], s[2]
            # Exact area term of a quadratic segment.
            total += (2 * (p[0] * c[1] - c[0] * p[1]) + 2 * (c[0] * q[1] - q[0] * c[1])
                      + (p[0] * q[1] - q[0] * p[1])) / 3
        p = s[-1]
    return total / 2


def left_side(glyph):
    if not glyph.numberOfContours:
        return 0
    glyph.recalcBounds(None)
    return glyph.xMin


def glyph_from(contours):
    pen = TTGlyphPen(None)
    for start, segments in contours:
        pen.moveTo(rounded(start))
        last = rounded(start)
        for s in segments:
            pts = [rounded(q) for q in s[1:]]
            if s[0] == "L":
                if pts[0] != last:
                    pen.lineTo(pts[0])
            else:
                pen.qCurveTo(*pts)
            last = pts[-1]
        pen.closePath()
    return pen.glyph()


def rounded(p):
    return (int(math.floor(p[0] + 0.5)), int(math.floor(p[1] + 0.5)))


def sign_kind(entry):
    if len(entry.codes) != 1 or len(entry.text) != 1:
        return "letter"
    cp = ord(entry.text)
    if cp in POSTFIX_SIGNS:
        return "postfix"
    if cp in PREFIX_SIGNS:
        return "prefix"
    return "letter"


def shaped_outlines(entries, source, cell, workdir):
    """Each entry's outlines as HarfBuzz shapes it, and the font-wide
    vertical scales above and below the baseline: one for all, so that every
    letter stands on the same baseline at the same height, the tallest ink
    reaching the top of the band and the deepest its bottom."""
    shaped = source.shape_all([e.text for e in entries], workdir)
    outlines = [source.outline(g) for g in shaped]
    tops, bottoms = [], []
    for o in outlines:
        b = bounds(o)
        if b:
            bottoms.append(b[1])
            tops.append(b[3])
    above = cell.top / max(tops)
    below = cell.bottom / min(bottoms) if min(bottoms) < 0 else above
    return outlines, above, below


def fitted(entries, source, cell, workdir):
    """Each entry's outlines shaped and fitted to its cells, uncut."""
    outlines, above, below = shaped_outlines(entries, source, cell, workdir)
    return [fit(o, len(e.cells), sign_kind(e), cell, above, below)
            for e, o in zip(entries, outlines)]


def ink_widths(entries, source, cell, workdir):
    """The natural width of each entry's ink at the font's height, in the
    output's units, as the word layout (src/tamil/plan_widths.inc) has it."""
    outlines, above, _ = shaped_outlines(entries, source, cell, workdir)
    widths = []
    for o in outlines:
        b = bounds(o)
        widths.append(int(math.floor((b[2] - b[0]) * above + 0.5)) if b else 0)
    return widths


def unit_outlines(entries, source, cell, widths, workdir):
    """Each entry's ink at the font's height with its left edge at 0 and as
    wide as the word layout takes it (the bold ink, a little wider than the
    regular, is narrowed to the same width): the outlines that the word
    glyphs draw, squeezed and moved, as components."""
    outlines, above, below = shaped_outlines(entries, source, cell, workdir)
    units = []
    for o, w in zip(outlines, widths):
        b = bounds(o)
        if not b or w <= 0:
            units.append([])
            continue
        k = w / ((b[2] - b[0]) * above)
        units.append(map_points(o, lambda p, x0=b[0], k=k: (
            (p[0] - x0) * above * k, p[1] * (above if p[1] >= 0 else below))))
    return units


def unit_name(entry):
    return "tamil.unit.%d" % entry


class PlacedGlyph(Glyph):
    """A word glyph: a unit's outline as a component, squeezed and moved.
    Its bounds are the outline's, mapped, so that writing tens of thousands
    of them does not take every component's points again."""

    def __init__(self, base, name, left, xs, ys):
        super().__init__()
        component = GlyphComponent()
        component.glyphName = name
        component.x, component.y = left, 0
        component.transform = [[xs, 0], [0, ys]]
        component.flags = 0
        self.numberOfContours = -1
        self.components = [component]
        self.bounds = (otRound(left + xs * base.xMin), otRound(ys * base.yMin),
                       otRound(left + xs * base.xMax), otRound(ys * base.yMax))
        self.recalcBounds(None)

    def recalcBounds(self, glyfTable, **kwargs):  # noqa: N802 (fontTools' name)
        self.xMin, self.yMin, self.xMax, self.yMax = self.bounds


def word_glyphs(plan, units):
    """The glyphs of the word layout: {code point: (glyph, left side)}, and
    the unit outlines they take as components, {name: glyph}. A unit's word
    glyph is its outline squeezed across, lowered a little and moved to its
    offset; a blank has no ink."""
    bases = {}
    glyphs = {}
    for w in plan.words:
        if w.blank:
            glyphs[w.cp] = (TTGlyphPen(None).glyph(), 0)
            continue
        name = unit_name(w.entry)
        if name not in bases:
            bases[name] = glyph_from(units[w.entry])
            bases[name].recalcBounds(None)
        glyph = PlacedGlyph(bases[name], name, w.left, w.width / plan.widths[w.entry],
                            w.height / 1000)
        glyphs[w.cp] = (glyph, glyph.xMin)
    return glyphs, bases


def fast_glyph_ids(font):
    """The glyf table finds a component's glyph by a dictionary, not by
    searching the glyph order (this fontTools searches the list for each)."""
    ids = {name: i for i, name in enumerate(font.getGlyphOrder())}
    font["glyf"].getGlyphID = ids.__getitem__


def design(entries, source, cell, workdir):
    """The outline of every cell of the plan: {code point: contours}."""
    cells = {}
    for e, whole in zip(entries, fitted(entries, source, cell, workdir)):
        for k, cp in enumerate(e.cells):
            lo, hi = k * cell.advance, (k + 1) * cell.advance
            part = clip(whole, lo, hi)
            cells[cp] = map_points(part, lambda p, lo=lo: (p[0] - lo, p[1]))
    return cells


def draw(contours, pen):
    """Draws outlines of this module's form into a fontTools pen."""
    for start, segments in contours:
        pen.moveTo(start)
        for s in segments:
            if s[0] == "L":
                pen.lineTo(s[1])
            else:
                pen.qCurveTo(s[1], s[2])
        pen.closePath()


def glyph_name(cp):
    return ("uni%04X" % cp) if cp <= 0xFFFF else ("u%05X" % cp)


def version_text(mark):
    """The version string with the plan's mark (the plan's `font-mark`,
    "eluvir-plan-" and a hash of what decides its glyphs): the program finds
    it in an installed font and so takes a font made for another plan (its
    glyphs elsewhere) for none."""
    return "Version %s; %s" % (VERSION, mark)


def name_records(family, style, source_copyright, notice, mark):
    ps = family.replace(" ", "") + "-" + style
    return {
        "copyright": source_copyright,
        "familyName": family,
        "styleName": style,
        "uniqueFontIdentifier": "%s;%s %s" % (VERSION, family, style),
        "fullName": "%s %s" % (family, style),
        "psName": ps,
        "version": version_text(mark),
        "description": notice,
    }


def copy_license(font, source):
    """Copies the licence text and its address from the source's name table."""
    for rec in source["name"].names:
        if rec.platformID == 3 and rec.nameID in (13, 14):
            font["name"].setName(rec.toUnicode(), rec.nameID, 3, 1, 0x409)


def build_tamil_font(path, family, style, cells, words, source, dejavu, mark):
    """The Tamil glyphs alone, with DejaVu Sans Mono's line metrics."""
    word_cells, bases = words
    mapped = sorted(set(cells) | set(word_cells))
    order = [".notdef", "space"] + [glyph_name(cp) for cp in mapped] + sorted(bases)
    fb = FontBuilder(UNITS_PER_EM, isTTF=True)
    fb.setupGlyphOrder(order)
    cmap = {0x20: "space"}
    cmap.update({cp: glyph_name(cp) for cp in mapped})
    fb.setupCharacterMap(cmap)
    glyphs = {".notdef": notdef_glyph(), "space": TTGlyphPen(None).glyph()}
    for cp, contours in cells.items():
        glyphs[glyph_name(cp)] = glyph_from(contours)
    glyphs.update(bases)
    lsb = {n: left_side(glyphs[n]) for n in glyphs}
    for cp, (glyph, left) in word_cells.items():
        glyphs[glyph_name(cp)] = glyph
        lsb[glyph_name(cp)] = left
    fb.setupGlyf(glyphs)
    fb.setupHorizontalMetrics({n: (ADVANCE, lsb[n]) for n in order})
    hhea = dejavu["hhea"]
    fb.setupHorizontalHeader(ascent=hhea.ascent, descent=hhea.descent, lineGap=hhea.lineGap)
    copyright_ = source_name(source, 0) + " Tamil glyphs fitted to terminal cells for ELUVIR."
    fb.setupNameTable(name_records(family, style, copyright_,
                                   "Tamil glyphs of the ELUVIR font code, one terminal cell each, "
                                   "at private-use code points; derived from Noto Sans Tamil.",
                                   mark))
    copy_license(fb.font, source)
    d2 = dejavu["OS/2"]
    bold = style == "Bold"
    fb.setupOS2(sTypoAscender=d2.sTypoAscender, sTypoDescender=d2.sTypoDescender,
                sTypoLineGap=d2.sTypoLineGap, usWinAscent=d2.usWinAscent,
                usWinDescent=d2.usWinDescent, achVendID="NONE",
                usWeightClass=700 if bold else 400, fsSelection=0x20 if bold else 0x40)
    set_panose(fb.font["OS/2"], bold)
    fb.setupPost(isFixedPitch=1)
    fb.setupHead(unitsPerEm=UNITS_PER_EM, fontRevision=float(VERSION),
                 created=source["head"].created, modified=source["head"].modified,
                 macStyle=1 if bold else 0)
    fb.font["gasp"] = gasp()
    finish(fb.font, path)


def set_panose(os2, bold):
    from fontTools.ttLib.tables.O_S_2f_2 import Panose
    p = Panose()
    for field, value in (("bFamilyType", 2), ("bSerifStyle", 11), ("bWeight", 8 if bold else 5),
                         ("bProportion", 9), ("bContrast", 0), ("bStrokeVariation", 0),
                         ("bArmStyle", 0), ("bLetterForm", 0), ("bMidline", 0), ("bXHeight", 0)):
        setattr(p, field, value)  # bProportion 9: monospaced
    os2.panose = p


def gasp():
    t = newTable("gasp")
    t.version = 1
    t.gaspRange = {0xFFFF: 0x000F}
    return t


def notdef_glyph():
    pen = TTGlyphPen(None)
    for (x0, y0, x1, y1, cw) in ((100, 0, ADVANCE - 100, 1400, True),
                                 (200, 100, ADVANCE - 200, 1300, False)):
        pts = [(x0, y0), (x0, y1), (x1, y1), (x1, y0)]
        if not cw:
            pts.reverse()
        pen.moveTo(pts[0])
        for p in pts[1:]:
            pen.lineTo(p)
        pen.closePath()
    return pen.glyph()


def source_name(font, name_id):
    rec = font["name"].getName(name_id, 3, 1, 0x409)
    return rec.toUnicode() if rec else ""


def finish(font, path):
    font.recalcTimestamp = False
    fast_glyph_ids(font)
    if "OS/2" in font:
        font["OS/2"].recalcUnicodeRanges(font)
    font.save(path)


def build_mono_font(path, family, style, cells, words, source, dejavu_path, mark):
    """DejaVu Sans Mono under its new name with the Tamil glyphs added."""
    word_cells, bases = words
    font = TTFont(dejavu_path)
    for tag in ("FFTM",):
        if tag in font:
            del font[tag]
    order = font.getGlyphOrder()
    glyf = font["glyf"]
    hmtx = font["hmtx"]
    mapped = sorted(set(cells) | set(word_cells))
    new_order = order + [glyph_name(cp) for cp in mapped] + sorted(bases)
    font.setGlyphOrder(new_order)
    glyf.setGlyphOrder(new_order)
    for name in sorted(bases):
        glyf[name] = bases[name]
        hmtx[name] = (ADVANCE, left_side(glyf[name]))
    for cp in sorted(cells):
        name = glyph_name(cp)
        glyf[name] = glyph_from(cells[cp])
        hmtx[name] = (ADVANCE, left_side(glyf[name]))
    for cp, (glyph, left) in word_cells.items():
        glyf[glyph_name(cp)] = glyph
        hmtx[glyph_name(cp)] = (ADVANCE, left)
    # Every cmap subtable that can hold the code points gets them; a
    # format 12 table (already in DejaVu) holds the slices beyond the BMP.
    for table in font["cmap"].tables:
        if table.format == 4:
            table.cmap.update({cp: glyph_name(cp) for cp in mapped if cp <= 0xFFFF})
        elif table.format == 12:
            table.cmap.update({cp: glyph_name(cp) for cp in mapped})
    rename(font, family, style, source, mark)
    finish(font, path)


def rename(font, family, style, source, mark):
    """The new family's names; the notices of the originals stay."""
    name = font["name"]
    old_copyright = source_name(font, 0)
    for rec in list(name.names):
        if rec.nameID in (1, 2, 3, 4, 6, 16, 17, 18, 21, 22):
            name.removeNames(nameID=rec.nameID)
    ps = family.replace(" ", "") + "-" + style
    full = family + ("" if style == "Regular" else " " + style)
    for platform, enc, lang in ((3, 1, 0x409), (1, 0, 0)):
        name.setName(family, 1, platform, enc, lang)
        name.setName(style, 2, platform, enc, lang)
        name.setName("%s;%s" % (VERSION, ps), 3, platform, enc, lang)
        name.setName(full, 4, platform, enc, lang)
        name.setName(ps, 6, platform, enc, lang)
        name.setName(version_text(mark), 5, platform, enc, lang)
    notice = (old_copyright + "\nTamil glyphs: " + source_name(source, 0) +
              " Licensed under the SIL Open Font License, Version 1.1.")
    name.setName(notice, 0, 3, 1, 0x409)
    name.setName(notice, 0, 1, 0, 0)
    name.setName("ELUVIR's complete terminal font: DejaVu Sans Mono under a new name, "
                 "with the Tamil glyphs of the ELUVIR font code (from Noto Sans Tamil) at "
                 "private-use code points, one cell each.", 10, 3, 1, 0x409)


# --- the Linux console font ---------------------------------------------------

def rasterize(contours, width, height, threshold, samples=8):
    """Rows of pixels (lists of 0/1) of outlines given in pixel units with y up
    from the cell's bottom: a pixel is set when the ink covers at least
    `threshold` of it (nonzero winding, samples x samples per pixel)."""
    edges = []
    for start, segments in contours:
        p = start
        for s in segments:
            if s[0] == "L":
                edges.append((p, s[1]))
            else:
                prev = p
                for i in range(1, 9):
                    q = quad_at(p, s[1], s[2], i / 8)
                    edges.append((prev, q))
                    prev = q
            p = s[-1]
    cover = [[0] * width for _ in range(height)]
    for row in range(height * samples):
        y = height - (row + 0.5) / samples  # sample line, y up
        crossings = []
        for (x0, y0), (x1, y1) in edges:
            if (y0 <= y < y1) or (y1 <= y < y0):
                x = x0 + (y - y0) * (x1 - x0) / (y1 - y0)
                crossings.append((x, 1 if y1 > y0 else -1))
        crossings.sort()
        wind = 0
        for i, (x, d) in enumerate(crossings):
            wind += d
            if wind != 0 and i + 1 < len(crossings):
                xa, xb = x, crossings[i + 1][0]
                for col in range(width * samples):
                    sx = (col + 0.5) / samples
                    if xa <= sx < xb:
                        cover[row // samples][col // samples] += 1
    full = samples * samples
    return [[1 if c >= threshold * full else 0 for c in r] for r in cover]


def read_psf1(path):
    data = gzip.open(path).read() if path.endswith(".gz") else open(path, "rb").read()
    if data[:2] != b"\x36\x04":
        sys.exit("%s: not a PSF1 console font" % path)
    mode, height = data[2], data[3]
    count = 512 if mode & 1 else 256
    glyphs = [data[4 + i * height:4 + (i + 1) * height] for i in range(count)]
    table = [[] for _ in range(count)]
    if mode & 2:
        rest = data[4 + count * height:]
        values = struct.unpack("<%dH" % (len(rest) // 2), rest)
        i = 0
        seq = False
        for v in values:
            if i >= count:
                break
            if v == 0xFFFF:
                i += 1
                seq = False
            elif v == 0xFFFE:
                seq = True  # sequences of several code points are not kept
            elif not seq:
                table[i].append(v)
    return height, glyphs, table


CONSOLE_SYLLABLE = "console-syllable"


def build_console_font(path, base_path, entries, source, workdir, fingerprint):
    """A PSF2 font of 512 glyphs, 8 x 16: every glyph of the base console font
    with its Unicode table, then one glyph per Tamil
    code at its code point, then the slices of the console's syllables, the
    rest blank. The plan's fingerprint is one more code point of the space,
    so that the program knows the font was made for its syllables."""
    height, base_glyphs, base_table = read_psf1(base_path)
    if height != 16:
        sys.exit("%s: want an 8x16 console font" % base_path)
    # Every glyph of the base font stays: the font is loaded for the whole
    # console, so the shell and every other program keep the letters they had.
    kept = list(range(len(base_table)))
    singles = [e for e in entries if len(e.codes) == 1 and e.name != CONSOLE_SYLLABLE]
    syllables = [e for e in entries if e.name == CONSOLE_SYLLABLE]
    # Pixel units scaled by 64 so that fitting works in whole numbers: the
    # baseline under row 11 as in the VGA font, ink from row 1 to row 15.
    unit = 64
    cell = Cell(8 * unit, 11 * unit, -4 * unit, unit // 2)
    # One design for both, so that a syllable stands at its letters' height.
    outlines = design(singles + syllables, source, cell, workdir)
    glyphs = [base_glyphs[i] for i in kept]
    table = [list(base_table[i]) for i in kept]
    table[[i for i, codes in enumerate(table) if 0x20 in codes][0]].append(fingerprint)
    for cp in [e.cells[0] for e in singles] + [cp for e in syllables for cp in e.cells]:
        contours = map_points(outlines[cp], lambda p: (p[0] / unit, p[1] / unit + 4))
        rows = rasterize(contours, 8, 16, 0.3)
        glyphs.append(bytes(sum(bit << (7 - i) for i, bit in enumerate(r)) for r in rows))
        table.append([cp])
    if len(glyphs) > 512:
        sys.exit("the console font holds 512 glyphs, the plan asks for %d" % len(glyphs))
    while len(glyphs) < 512:
        glyphs.append(bytes(16))
        table.append([])
    header = struct.pack("<8I", 0x864AB572, 0, 32, 1, len(glyphs), 16, 16, 8)
    body = b"".join(glyphs)
    uni = bytearray()
    for codes in table:
        for cp in codes:
            uni += chr(cp).encode("utf-8")
        uni.append(0xFF)
    with open(path, "wb") as f:
        f.write(header + body + bytes(uni))


# --- fontconfig -----------------------------------------------------------------

MONO_FAMILIES = ["monospace", "DejaVu Sans Mono", "Liberation Mono", "Noto Sans Mono",
                 "Ubuntu Mono", "Noto Mono"]


def fontconfig_snippet(tamil_family):
    rules = []
    for fam in MONO_FAMILIES:
        rules.append(
            "  <match target=\"pattern\">\n"
            "    <test qual=\"any\" name=\"family\"><string>%s</string></test>\n"
            "    <edit name=\"family\" mode=\"append_last\" binding=\"weak\">"
            "<string>%s</string></edit>\n"
            "  </match>" % (fam, tamil_family))
    return ("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
            "<!-- ELUVIR: the Tamil cell font is the last fallback of the monospace\n"
            "     families, so that terminals find its private-use glyphs. -->\n"
            "<fontconfig>\n" + "\n".join(rules) + "\n</fontconfig>\n")


def width_table(entries, widths):
    """src/tamil/plan_widths.inc: the natural ink width of every entry."""
    lines = ["// The natural ink width of each glyph plan entry in the screen font's units,",
             "// in plan order: written by font/make_fonts.py --print-widths from the Tamil",
             "// font's outlines; the font build checks them."]
    for e, w in zip(entries, widths):
        lines.append("%d,  // %s" % (w, " ".join("%02X" % c for c in e.codes)))
    return "\n".join(lines) + "\n"


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--plan", required=True)
    ap.add_argument("--tamil", required=True, help="Noto Sans Tamil Regular")
    ap.add_argument("--tamil-bold")
    ap.add_argument("--mono", help="DejaVu Sans Mono")
    ap.add_argument("--mono-bold")
    ap.add_argument("--console-base", help="an 8x16 PSF1 console font")
    ap.add_argument("--hb-shape", default="hb-shape")
    ap.add_argument("--print-widths", metavar="FILE",
                    help="write the entries' ink widths for src/tamil/plan_widths.inc and stop")
    ap.add_argument("--out", required=True)
    args = ap.parse_args()
    plan = read_plan(args.plan)
    entries, families = plan.entries, plan.families
    tamil_family = families.get("tamil-family", "Eluvir Tamil")
    mono_family = families.get("mono-family", "Eluvir Mono")
    os.makedirs(args.out, exist_ok=True)
    work = args.out
    cell = Cell(ADVANCE, TOP, BOTTOM, SIDE, GIVE)
    # The console's syllables are for its font alone; graphical terminals
    # get the plan's slices of every syllable.
    screen = [e for e in entries if e.name != CONSOLE_SYLLABLE]
    # The word layout places the units by the regular face's widths, which
    # the program has compiled in: they must be the outlines' own.
    measured = ink_widths(screen, Source(args.tamil, args.hb_shape), cell, work)
    if args.print_widths:
        with open(args.print_widths, "w", encoding="utf-8") as f:
            f.write(width_table(screen, measured))
        os.remove(os.path.join(work, "shape-input.txt"))
        return
    stale = [i for i, w in enumerate(measured) if abs(plan.widths.get(i, 0) - w) > 1]
    if stale:
        sys.exit("the ink widths of src/tamil/plan_widths.inc do not match %s (entry %d: %d, "
                 "measured %d): write them again with make_fonts.py --print-widths" %
                 (args.tamil, stale[0], plan.widths.get(stale[0], 0), measured[stale[0]]))
    for style, tamil, mono in (("Regular", args.tamil, args.mono),
                               ("Bold", args.tamil_bold, args.mono_bold)):
        source = Source(tamil, args.hb_shape)
        cells = design(screen, source, cell, work)
        words = word_glyphs(plan, unit_outlines(screen, source, cell, measured, work))
        dejavu = TTFont(mono)
        base = tamil_family.replace(" ", "")
        build_tamil_font(os.path.join(args.out, "%s-%s.ttf" % (base, style)),
                         tamil_family, style, cells, words, source.font, dejavu,
                         families["font-mark"])
        build_mono_font(os.path.join(args.out, "%s-%s.ttf" % (mono_family.replace(" ", ""), style)),
                        mono_family, style, cells, words, source.font, mono,
                        families["font-mark"])
        if style == "Regular":
            build_console_font(os.path.join(args.out, tamil_family.replace(" ", "") + "16.psf"),
                               args.console_base, entries, source, work,
                               int(families["console-fingerprint"], 16))
    os.remove(os.path.join(work, "shape-input.txt"))
    with open(os.path.join(args.out, "65-eluvir-tamil.conf"), "w", encoding="utf-8") as f:
        f.write(fontconfig_snippet(tamil_family))


if __name__ == "__main__":
    main()
