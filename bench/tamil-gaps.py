#!/usr/bin/python3
"""tamil-gaps.py PICTURE EXPECTED

The gaps of a photographed Tamil view (tamil-view-ocr's TERMINAL.png and
expected.txt): on each line of text, the blank columns between inks. A line
of EXPECTED with n words has n - 1 word spaces; the n - 1 widest blanks of
the picture's line are taken for them, every other blank is a gap inside a
word. Prints the narrowest word space, the widest gap inside a word and
their ratio (the goal is at most a third), then the widest gaps, each with
the line it is on. Where a gap inside a word is wider than a word space the
two are taken for each other, so a ratio near 1 means gaps as wide as the
word spaces, or wider.

The picture is cut to the window's background (its commonest colour but
black); ink is anything far from that colour, and the columns inked on
nearly every row (the window's frame) are left out.
"""

import sys
from collections import Counter

from PIL import Image


def ink_mask(path):
    img = Image.open(path).convert("RGB")
    bg = next(c for c, _ in Counter(img.getdata()).most_common(3) if c != (0, 0, 0))
    w, h = img.size
    px = img.load()

    def near(c):
        return sum((a - b) ** 2 for a, b in zip(c, bg)) < 1600

    rows = [y for y in range(h) if sum(near(px[x, y]) for x in range(0, w, 4)) > w // 16]
    cols = [x for x in range(w) if sum(near(px[x, y]) for y in range(0, h, 4)) > h // 16]
    x0, x1, y0, y1 = min(cols), max(cols) + 1, min(rows), max(rows) + 1
    return [[not near(px[x, y]) for x in range(x0, x1)] for y in range(y0, y1)]


def bands(mask):
    """The bands of rows with ink, as (first, end) pairs; a band ends at two
    blank rows running, so the pulli and the vowel signs stay with their line."""
    inked = [any(r) for r in mask]
    out, start, blank = [], None, 0
    for y, on in enumerate(inked + [False, False]):
        if on:
            if start is None:
                start = y
            blank = 0
        elif start is not None:
            blank += 1
            if blank >= 2:
                out.append((start, y - blank + 1))
                start, blank = None, 0
    return out


def blanks(columns):
    """The runs of blank columns between the first and the last ink."""
    out, run, seen = [], 0, False
    for on in columns:
        if on:
            if seen and run:
                out.append(run)
            seen, run = True, 0
        elif seen:
            run += 1
    return out


def main():
    picture, expected = sys.argv[1:3]
    lines = [ln.split() for ln in open(expected, encoding="utf-8").read().splitlines() if ln.strip()]
    mask = ink_mask(picture)
    height = len(mask)
    # The frame: columns inked on nearly every row.
    frame = [sum(r[x] for r in mask) > 0.9 * height for x in range(len(mask[0]))]
    text = [b for b in bands(mask) if b[1] - b[0] > 3][:len(lines)]
    spaces, marks, inner = [], [], []
    for (y0, y1), words in zip(text, lines):
        columns = [any(mask[y][x] for y in range(y0, y1)) and not frame[x]
                   for x in range(len(frame))]
        runs = sorted(blanks(columns), reverse=True)
        n = len(words) - 1
        # Marks beside a word: its characters that are neither Tamil nor letters.
        p = sum(1 for w in words for end in (w[:1], w[-1:])
                if end and not ("\u0b80" <= end <= "\u0bff" or end.isalnum()))
        spaces += runs[:n]
        marks += runs[n:n + p]
        inner += [(g, " ".join(words)) for g in runs[n + p:]]
    if not spaces:
        sys.exit("no word spaces found in %s" % picture)
    narrowest = min(spaces)
    inner.sort(reverse=True)
    widest = inner[0][0] if inner else 0
    print("word spaces %d px at the narrowest (median %d), widest gap inside a word %d px: "
          "%.2f of a word space" % (narrowest, sorted(spaces)[len(spaces) // 2], widest,
                                    widest / narrowest))
    if marks:
        print("  punctuation %d px from its word (median)" % sorted(marks)[len(marks) // 2])
    for g, line in inner[:3]:
        print("  %d px in: %s" % (g, line))


if __name__ == "__main__":
    main()
