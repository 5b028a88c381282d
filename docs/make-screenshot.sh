#!/bin/sh
# Makes docs/tamil-view.png, the picture in the README: the built eluvir in a
# real xterm under Xvfb, with a Tamil font, showing the Tamil view of a short
# sample document. Keys are typed into the xterm window with xdotool.
#
# Needs (Debian): xvfb xterm fonts-noto-core fonts-dejavu-core x11-apps x11-utils
#                 imagemagick xdotool
# Usage, from the top of the source tree after a build:
#   docs/make-screenshot.sh [BUILD_DIR]      (default: build)
set -eu

build=$(cd "${1:-build}" && pwd)
docs=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
display=:57
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT

Xvfb "$display" -screen 0 1400x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY="$display"
for _ in 1 2 3 4 5 6 7 8 9 10; do xdpyinfo >/dev/null 2>&1 && break; sleep 0.5; done

cat > "$work/letter.txt" <<'TEXT'
vaNakkam!
naan thamizh pEsuvEn. ##ELUVIR## oru thamizh - aangkila sol seyali.
inRu kaalai mazhai peythathu; maalaiyil veyil adiththathu.
pOy vaa, nalamaaka iru.
TEXT

# xterm draws Tamil glyph by glyph, which is what eluvir gives it there;
# DejaVu Sans Mono holds the frames, Noto Sans Tamil the letters.
(cd "$work" && LC_ALL=C.UTF-8 TERM=xterm-256color xterm -name eluvir -geometry 80x25+0+0 \
  -fa 'DejaVu Sans Mono:size=15,Noto Sans Tamil:size=15' -bg black -fg grey80 \
  -xrm 'XTerm*allowBoldFonts: false' -xrm 'XTerm*allowSendEvents: true' -e "$build/eluvir") &
for _ in 1 2 3 4 5 6 7 8 9 10; do
  window=$(xdotool search --onlyvisible --classname eluvir 2>/dev/null | head -n 1) && [ -n "$window" ] && break
  sleep 0.5
done
sleep 1

# Name the document, leave the editor with Esc: the Tamil view follows.
xdotool type --window "$window" --delay 20 letter.txt
xdotool key --window "$window" Return
sleep 1
xdotool key --window "$window" Escape
sleep 2

xwd -silent -id "$window" | convert xwd:- -strip "$docs/tamil-view.png"
xdotool key --window "$window" Escape
sleep 0.5
xdotool type --window "$window" q 2>/dev/null || true
sleep 0.5
echo "wrote $docs/tamil-view.png"
