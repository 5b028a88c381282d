#!/usr/bin/env bash
# tamil-ocr.sh BUILD_DIR [TERMINAL...]
#
# The figures of BENCHMARKS.md's "Tamil view in the screen font" tables: each
# terminal (default xterm xfce4-terminal konsole mlterm) shows the Tamil
# view of bench/tamil-names.txt, bench/tamil-prose.txt and
# bench/tamil-prose-2.txt with the built screen fonts (ELUVIR_TAMIL=font,
# Eluvir Mono as the terminal's font), read back by OCR with tamil-view-ocr
# (TAMIL_VIEW_OCR, default on PATH); then the Linux console's view of the
# same documents with tools/console-view-ocr. Prints one line per terminal
# and document, with the gaps of the picture that bench/tamil-gaps.py
# measures (the narrowest word space and the widest gap inside a word); the
# pictures stay in OCR_OUT (default a new temporary directory).
set -eu
build=$(cd "$1" && pwd); shift
here=$(cd "$(dirname "$0")" && pwd)
ocr=${TAMIL_VIEW_OCR:-tamil-view-ocr}
out=${OCR_OUT:-$(mktemp -d)}
terminals=("$@"); [ ${#terminals[@]} -gt 0 ] || terminals=(xterm xfce4-terminal konsole mlterm)
docs=(tamil-names tamil-prose tamil-prose-2)
for term in "${terminals[@]}"; do
  family='Eluvir Mono'
  # mlterm takes a private-use character only from a font its aafont names
  # for Unicode; the script writes the family as the aafont's DEFAULT line.
  [ "$term" = mlterm ] && family=$'Eluvir Mono\nISO10646_UCS4_1=Eluvir Mono'
  for doc in "${docs[@]}"; do
    line=$(ELUVIR_TAMIL=font FONT_DIR="$build/fonts" FONT_FAMILY="$family" \
      "$ocr" "$build" "$term" "$here/$doc.txt" "$out/$term-$doc" 2>/dev/null | grep 'read back')
    gaps=$(/usr/bin/python3 "$here/tamil-gaps.py" "$out/$term-$doc/$term.png" \
      "$out/$term-$doc/expected.txt" 2>/dev/null | head -n 1)
    echo "$doc $line; $gaps"
  done
done
for doc in "${docs[@]}"; do
  echo "$doc $("$here/../tools/console-view-ocr" "$build" "$here/$doc.txt" "$out/console-$doc" | head -n 1)"
done
echo "pictures in $out"
