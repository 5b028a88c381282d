#!/usr/bin/python3
"""Checks the built screen fonts against the glyph plan.

  test_fonts.py --fonts DIR --plan FILE -- GENERATOR COMMAND...

DIR holds what the build made; the generator command (without --out) is run
once more into a scratch directory to see that it gives the same bytes.
"""

import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

from fontTools.pens.areaPen import AreaPen
from fontTools.ttLib import TTFont

sys.dont_write_bytecode = True  # nothing of a test run lands in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_fonts  # noqa: E402

ARGS = None
TTFS = ["EluvirTamil-Regular.ttf", "EluvirTamil-Bold.ttf", "EluvirMono-Regular.ttf",
        "EluvirMono-Bold.ttf"]
PSF = "EluvirTamil16.psf"
CONF = "65-eluvir-tamil.conf"
FRAMES = [0x2500, 0x2502, 0x250C, 0x2510, 0x2514, 0x2518]


def plan():
    """The plan's entries for the graphical terminals' fonts, and the families."""
    p = make_fonts.read_plan(ARGS.plan)
    return [e for e in p.entries if e.name != make_fonts.CONSOLE_SYLLABLE], p.families


def console_syllables():
    return [e for e in make_fonts.read_plan(ARGS.plan).entries
            if e.name == make_fonts.CONSOLE_SYLLABLE]


class TrueTypeFontsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.entries, cls.families = plan()
        cls.fonts = {name: TTFont(os.path.join(ARGS.fonts, name)) for name in TTFS}

    def test_every_cell_of_the_plan_has_its_glyph_one_cell_wide(self):
        for name, font in self.fonts.items():
            cmap = font.getBestCmap()
            hmtx = font["hmtx"]
            for e in self.entries:
                for cp in e.cells:
                    with self.subTest(font=name, cell="%X" % cp):
                        self.assertIn(cp, cmap)
                        self.assertEqual(hmtx[cmap[cp]][0], make_fonts.ADVANCE)

    def test_ink_stays_inside_the_cell_and_the_baseline_band(self):
        for name, font in self.fonts.items():
            cmap, glyf = font.getBestCmap(), font["glyf"]
            for e in self.entries:
                for cp in e.cells:
                    g = glyf[cmap[cp]]
                    if not g.numberOfContours:
                        continue
                    g.recalcBounds(glyf)
                    with self.subTest(font=name, cell="%X" % cp, text=e.text):
                        self.assertGreaterEqual(g.xMin, 0)
                        self.assertLessEqual(g.xMax, make_fonts.ADVANCE)
                        self.assertGreaterEqual(g.yMin, make_fonts.BOTTOM)
                        self.assertLessEqual(g.yMax, make_fonts.TOP)

    def test_letters_stand_on_the_baseline_at_one_height(self):
        # A Tamil letter or digit in a cell of its own reaches down to the
        # baseline and up to the body height of the consonants; a glyph drawn
        # shifted or shrunk misses one of the two.
        font = self.fonts["EluvirTamil-Regular.ttf"]
        cmap, glyf = font.getBestCmap(), font["glyf"]
        ka = glyf[cmap[0xECB5]]  # க
        ka.recalcBounds(glyf)
        for e in self.entries:
            if len(e.codes) != 1 or not ("LETTER" in e.name or "DIGIT" in e.name):
                continue
            g = glyf[cmap[e.cells[0]]]
            g.recalcBounds(glyf)
            with self.subTest(text=e.text, name=e.name):
                self.assertLessEqual(g.yMin, 40)
                self.assertGreaterEqual(g.yMax, 0.75 * ka.yMax)

    def test_slices_side_by_side_are_the_whole_syllable(self):
        # Cutting keeps every part of the shaped syllable in exactly one
        # cell: the ink areas of the slices add up to the area of the
        # syllable fitted to its cells (signed, so overlapping contours and
        # holes count as they fill).
        font = self.fonts["EluvirMono-Regular.ttf"]
        cmap, glyphs = font.getBestCmap(), font.getGlyphSet()
        syllables = [e for e in self.entries if len(e.codes) > 1]
        source = make_fonts.Source(ARGS.generator[ARGS.generator.index("--tamil") + 1],
                                   ARGS.generator[ARGS.generator.index("--hb-shape") + 1])
        cell = make_fonts.Cell(make_fonts.ADVANCE, make_fonts.TOP, make_fonts.BOTTOM,
                               make_fonts.SIDE, make_fonts.GIVE)
        with tempfile.TemporaryDirectory() as tmp:
            wholes = make_fonts.fitted(syllables, source, cell, tmp)
        for e, whole in zip(syllables, wholes):
            expected = AreaPen()
            make_fonts.draw(whole, expected)
            total = 0
            for cp in e.cells:
                pen = AreaPen(glyphs)
                glyphs[cmap[cp]].draw(pen)
                total += pen.value
            with self.subTest(text=e.text):
                self.assertGreater(abs(expected.value), 0)
                self.assertAlmostEqual(total / expected.value, 1, delta=0.01)

    def test_word_glyphs_draw_their_unit_where_the_layout_puts_it(self):
        # The presenter places a word's units by the plan's offsets and
        # widths: a glyph whose ink stood elsewhere would open a gap or run
        # into its neighbour. Every one is a cell wide and keeps to the band.
        words = make_fonts.read_plan(ARGS.plan).words
        self.assertGreater(len(words), 1000)
        for name, font in self.fonts.items():
            cmap, glyf, hmtx = font.getBestCmap(), font["glyf"], font["hmtx"]
            for w in words[::37] + [w for w in words if w.blank]:
                g = glyf[cmap[w.cp]]
                with self.subTest(font=name, cp="%X" % w.cp):
                    self.assertEqual(hmtx[cmap[w.cp]][0], make_fonts.ADVANCE)
                    g.recalcBounds(glyf)
                    if w.blank:
                        self.assertFalse(g.numberOfContours)
                        continue
                    self.assertAlmostEqual(g.xMin, w.left, delta=3)
                    self.assertAlmostEqual(g.xMax - g.xMin, w.width, delta=3)
                    self.assertGreaterEqual(g.yMin, make_fonts.BOTTOM - 1)
                    self.assertLessEqual(g.yMax, make_fonts.TOP + 1)

    def test_every_font_carries_the_plan_mark_in_its_one_byte_version_string(self):
        # The program looks for it, as bytes, in an installed font's name
        # table: a font of another plan is no screen font to it.
        mark = self.families["font-mark"]
        self.assertRegex(mark, r"^eluvir-plan-[0-9a-f]{8}$")
        for name, font in self.fonts.items():
            with self.subTest(font=name):
                mac = [r for r in font["name"].names if r.nameID == 5 and r.platformID == 1]
                self.assertTrue(mac)
                self.assertTrue(all(mark.encode("ascii") in r.string for r in mac))

    def test_the_complete_family_is_the_monospace_font_renamed(self):
        source = TTFont(ARGS.generator[ARGS.generator.index("--mono") + 1])
        font = self.fonts["EluvirMono-Regular.ttf"]
        self.assertEqual(font["name"].getDebugName(1), self.families["mono-family"])
        self.assertEqual(self.fonts["EluvirTamil-Regular.ttf"]["name"].getDebugName(1),
                         self.families["tamil-family"])
        for f in self.fonts.values():
            for rec in f["name"].names:
                if rec.nameID in (1, 3, 4, 6, 16, 17, 21, 22):
                    text = rec.toUnicode()
                    self.assertNotIn("DejaVu", text)
                    self.assertNotIn("Noto", text)
        # Every glyph of the source is there, as wide as before, and the
        # font stays monospaced.
        hmtx, src_hmtx = font["hmtx"], source["hmtx"]
        src_cmap, cmap = source.getBestCmap(), font.getBestCmap()
        for cp, name in src_cmap.items():
            self.assertEqual(cmap.get(cp), name, "%X" % cp)
            self.assertEqual(hmtx[name], src_hmtx[name])
        self.assertEqual(font["post"].isFixedPitch, 1)
        self.assertEqual(font["OS/2"].panose.bProportion, 9)


class ConsoleFontTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.entries, _ = plan()
        with open(os.path.join(ARGS.fonts, PSF), "rb") as f:
            cls.data = f.read()

    def table(self):
        magic, version, size, flags, count, charsize, height, width = struct.unpack(
            "<8I", self.data[:32])
        glyphs = [self.data[32 + i * charsize:32 + (i + 1) * charsize] for i in range(count)]
        rest = self.data[32 + count * charsize:]
        mapping = {}
        for index, chunk in enumerate(rest.split(b"\xff")[:count]):
            for ch in chunk.decode("utf-8"):
                self.assertIn(mapping.get(ord(ch), index), (index,), "U+%04X twice" % ord(ch))
                mapping[ord(ch)] = index
        return (magic, version, size, flags, count, charsize, height, width), glyphs, mapping

    def test_header_and_unicode_table(self):
        header, glyphs, mapping = self.table()
        self.assertEqual(header, (0x864AB572, 0, 32, 1, 512, 16, 16, 8))
        for cp in [ord(c) for c in "AZaz09 .,;"] + FRAMES:
            self.assertIn(cp, mapping, "U+%04X" % cp)
        for e in self.entries:
            if len(e.codes) == 1:
                with self.subTest(text=e.text, name=e.name):
                    self.assertIn(e.cells[0], mapping)
                    self.assertTrue(any(glyphs[mapping[e.cells[0]]]), "no ink")
        # The slices are for graphical terminals only.
        self.assertFalse([cp for cp in mapping if cp >= 0x10000])

    def test_the_commonest_syllables_are_drawn_whole(self):
        # Each of the console's syllables has its slices, in the Basic
        # Multilingual Plane, and they draw something else than the glyphs of
        # its codes side by side: கு is not க followed by a hook.
        _, glyphs, mapping = self.table()
        singles = {e.codes[0]: e.cells[0] for e in self.entries if len(e.codes) == 1}
        syllables = console_syllables()
        self.assertGreaterEqual(len(syllables), 40)
        for e in syllables:
            with self.subTest(text=e.text):
                self.assertEqual(len(e.cells), len(e.codes))
                self.assertTrue(all(cp < 0x10000 and cp in mapping for cp in e.cells))
                whole = [glyphs[mapping[cp]] for cp in e.cells]
                self.assertTrue(all(any(g) for g in whole), "a slice without ink")
                apart = [glyphs[mapping[singles[c]]] for c in e.codes]
                self.assertNotEqual(whole, apart)

    def test_it_keeps_what_the_console_shows_and_the_fingerprint(self):
        # The base font's glyphs for ASCII, Latin-1, the frames and the PC
        # set the program shows stay, with all their code points (the double
        # frame lines drawn as the single ones), and so do all the others.
        _, families = plan()
        _, glyphs, mapping = self.table()
        base_path = ARGS.generator[ARGS.generator.index("--console-base") + 1]
        _, base_glyphs, base_table = make_fonts.read_psf1(base_path)
        shows = {int(x, 16) for x in families["console-shows"].split()}
        base = {cp: g for g, codes in zip(base_glyphs, base_table) for cp in codes}
        for cp in sorted(shows | set(range(0x20, 0x7F)) | set(range(0xA0, 0x100))
                         | {0x2550, 0x2551, 0x2554, 0x2557, 0xFFFD, 0x2018, 0x2019, 0x2026}):
            if cp in base:
                with self.subTest(cp="U+%04X" % cp):
                    self.assertIn(cp, mapping)
                    self.assertEqual(glyphs[mapping[cp]], base[cp])
        for cp in (0x0152, 0x0160, 0x2260, 0x2122):  # Œ Š ≠ ™: the shell's letters stay too
            if cp in base:
                with self.subTest(cp="U+%04X" % cp):
                    self.assertEqual(glyphs[mapping[cp]], base[cp])
        fingerprint = int(families["console-fingerprint"], 16)
        self.assertEqual(mapping.get(fingerprint), mapping[0x20])

    def test_kbd_reads_the_font_and_its_table(self):
        psfxtable = shutil.which("psfxtable")
        if not psfxtable:
            self.skipTest("psfxtable (Debian kbd) is not installed")
        with tempfile.TemporaryDirectory() as tmp:
            out = os.path.join(tmp, "table")
            subprocess.run([psfxtable, "-i", os.path.join(ARGS.fonts, PSF), "-ot", out],
                           check=True, capture_output=True)
            text = open(out, encoding="ascii").read()
        listed = {}
        for line in text.splitlines():
            if line.startswith("0x"):
                index, *cps = line.split()
                for cp in cps:
                    listed[int(cp[2:], 16)] = int(index, 16)
        _, _, mapping = self.table()
        self.assertEqual(listed, mapping)


class FontconfigTest(unittest.TestCase):
    def fontconfig(self, tmp, *command):
        conf = os.path.join(tmp, "fonts.conf")
        with open(conf, "w") as f:
            f.write('<?xml version="1.0"?>\n<fontconfig><dir>%s</dir><cachedir>%s</cachedir>'
                    '<include>%s</include></fontconfig>\n'
                    % (ARGS.fonts, os.path.join(tmp, "cache"), os.path.join(ARGS.fonts, CONF)))
        tool = shutil.which(command[0])
        if not tool:
            self.skipTest(command[0] + " (Debian fontconfig) is not installed")
        return subprocess.run([tool] + list(command[1:]), env=dict(os.environ, FONTCONFIG_FILE=conf),
                              check=True, capture_output=True, text=True).stdout

    def test_the_monospace_families_fall_back_to_the_tamil_font(self):
        _, families = plan()
        tamil = families["tamil-family"]
        with tempfile.TemporaryDirectory() as tmp:
            for family in ("monospace", "DejaVu Sans Mono", "Liberation Mono"):
                out = self.fontconfig(tmp, "fc-pattern", "-c", family, "family")
                with self.subTest(family=family):
                    self.assertIn(tamil, out)
                    self.assertLess(out.index(family), out.index(tamil))
            self.assertNotIn(tamil, self.fontconfig(tmp, "fc-pattern", "-c", "serif", "family"))

    def test_fontconfig_sees_the_glyphs_and_the_slices(self):
        _, families = plan()
        with tempfile.TemporaryDirectory() as tmp:
            for charset in ("ec86", "fe05c"):
                out = self.fontconfig(tmp, "fc-list", ":charset=" + charset, "family")
                with self.subTest(charset=charset):
                    self.assertIn(families["tamil-family"], out)
                    self.assertIn(families["mono-family"], out)


class ReproducibleTest(unittest.TestCase):
    def test_a_second_generation_gives_the_same_bytes(self):
        with tempfile.TemporaryDirectory() as tmp:
            subprocess.run(ARGS.generator + ["--out", tmp], check=True)
            made = sorted(os.listdir(tmp))
            self.assertEqual(made, sorted(TTFS + [PSF, CONF]))
            for name in made:
                with open(os.path.join(tmp, name), "rb") as a, \
                        open(os.path.join(ARGS.fonts, name), "rb") as b:
                    self.assertTrue(a.read() == b.read(), name + " differs")


def main():
    global ARGS
    ap = argparse.ArgumentParser()
    ap.add_argument("--fonts", required=True)
    ap.add_argument("--plan", required=True)
    ap.add_argument("rest", nargs=argparse.REMAINDER)
    ARGS = ap.parse_args()
    rest = ARGS.rest[1:] if ARGS.rest[:1] == ["--"] else ARGS.rest
    ARGS.generator = rest
    unittest.main(argv=[sys.argv[0], "-v"])


if __name__ == "__main__":
    main()
