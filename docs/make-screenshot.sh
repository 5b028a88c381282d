#!/bin/sh
# Makes docs/tamil-view.png, the picture in the README: the built eluvir in a
# real terminal under Xvfb, showing the Tamil view of a short sample document
# in the ELUVIR screen font. Keys reach the terminal through xdotool.
#
# Needs (Debian): xvfb fonts-noto-core fonts-dejavu-core fontconfig x11-apps
#                 x11-utils imagemagick xdotool, and the terminal itself:
#                 xterm, mlterm, lxterminal, xfce4-terminal (with dbus-x11)
#                 or konsole (with dbus-x11).
# Usage, from the top of the source tree after a build:
#   docs/make-screenshot.sh [BUILD_DIR [TERMINAL [MODE [OUTPUT]]]]
# BUILD_DIR defaults to build, TERMINAL to xterm, MODE (ELUVIR_TAMIL: font,
# runs or glyphs; auto leaves the choice to eluvir) to font, OUTPUT to
# docs/tamil-view.png. With font, the build's screen fonts are installed for
# the terminal's scratch user with `eluvir --install-font`, and the terminal
# is set up as the README says (xterm and mlterm with Eluvir Mono, the others
# keep DejaVu Sans Mono and take the Tamil by fallback). Set RECORD=FILE to
# keep, in FILE, every byte eluvir sent to the terminal (through script(1)).
set -eu

build=$(cd "${1:-build}" && pwd)
terminal=${2:-xterm}
mode=${3:-font}
docs=$(cd "$(dirname "$0")" && pwd)
output=${4:-$docs/tamil-view.png}
work=$(mktemp -d)
display=:57
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT

Xvfb "$display" -screen 0 1400x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY="$display"
for _ in 1 2 3 4 5 6 7 8 9 10; do xdpyinfo >/dev/null 2>&1 && break; sleep 0.5; done

cat > "$work/letter.txt" <<'TEXT'
vaNakkam! naan thamizh pEsuvEn.
##ELUVIR## oru thamizh - aangila sol seyali.
kaalai vaNakkam, nanRi. pOy vaa, nalamaaka iru.
TEXT

# The terminals keep their settings under a home of their own, so that what
# the user has set does not change the picture.
home="$work/home"
mkdir -p "$home"
run="$work/run-eluvir"
{
  echo '#!/bin/sh'
  echo "cd '$work'"
  [ "$mode" = auto ] || echo "export ELUVIR_TAMIL=$mode"
  if [ -n "${RECORD:-}" ]; then
    echo "exec script -q -f -c '$build/eluvir' '$work/typescript'"
  else
    echo "exec '$build/eluvir'"
  fi
} > "$run"
chmod +x "$run"

export HOME="$home" LC_ALL=C.UTF-8
unset XDG_DATA_HOME XDG_CONFIG_HOME
size=15
mono="DejaVu Sans Mono"
if [ "$mode" = font ]; then
  "$build/eluvir" --install-font >/dev/null
  mono="Eluvir Mono"
fi
case "$terminal" in
  xterm)
    # The frames from the monospace font; the letters from Noto Sans Tamil,
    # or in font mode from Eluvir Mono itself (xterm takes no fallback for
    # private-use characters).
    fa="DejaVu Sans Mono:size=$size,Noto Sans Tamil:size=$size"
    [ "$mode" != font ] || fa="Eluvir Mono:size=$size"
    xterm -geometry 80x25+0+0 -fa "$fa" \
      -bg black -fg grey80 -xrm 'XTerm*allowBoldFonts: false' -e "$run" &
    ;;
  mlterm)
    # OpenType shaping (otl) is off by default and without it mlterm's own
    # Indic layout gets the letters wrong. Noto Sans Tamil for the Tamil block.
    mkdir -p "$home/.mlterm"
    printf 'DEFAULT=DejaVu Sans Mono\nU+0B80-0BFF=Noto Sans Tamil\n' > "$home/.mlterm/aafont"
    [ "$mode" != font ] || echo 'ISO10646_UCS4_1=Eluvir Mono' >> "$home/.mlterm/aafont"
    mlterm --otl=true -w 20 -g 80x25+0+0 --bg=black --fg=gray80 --sb=false -e "$run" &
    ;;
  lxterminal)
    mkdir -p "$home/.config/lxterminal"
    cat > "$home/.config/lxterminal/lxterminal.conf" <<CONF
[general]
fontname=DejaVu Sans Mono $size
bgcolor=rgb(0,0,0)
fgcolor=rgb(204,204,204)
hidescrollbar=true
hidemenubar=true
disallowbold=true
geometry_columns=80
geometry_rows=25
CONF
    dbus-run-session -- lxterminal --no-remote --geometry=80x25 -e "$run" &
    ;;
  xfce4-terminal)
    dbus-run-session -- xfce4-terminal --disable-server --geometry=80x25+0+0 \
      --font="DejaVu Sans Mono $size" --hide-menubar --hide-toolbar --hide-scrollbar \
      --hide-borders -x "$run" &
    ;;
  konsole)
    dbus-run-session -- konsole --nofork --hide-menubar --hide-tabbar \
      -p TerminalColumns=80 -p TerminalRows=25 -p "Font=DejaVu Sans Mono,$size,-1,5,50,0,0,0,0,0" \
      -p ScrollBarPosition=2 -e "$run" &
    ;;
  *)
    echo "unknown terminal $terminal (xterm, mlterm, lxterminal, xfce4-terminal, konsole)" >&2
    exit 2
    ;;
esac

window=
for _ in $(seq 1 40); do
  window=$(xdotool search --onlyvisible --pid "$!" 2>/dev/null | tail -n 1) && [ -n "$window" ] && break
  window=$(xdotool search --onlyvisible --name . 2>/dev/null | tail -n 1) && [ -n "$window" ] && break
  sleep 0.5
done
[ -n "$window" ] || { echo "no $terminal window appeared" >&2; exit 1; }
sleep 2
# No window manager: give the terminal the keyboard focus and type through
# XTEST, which every terminal accepts (unlike synthetic events).
xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
sleep 0.5

# Name the document, leave the editor with Esc: the Tamil view follows.
xdotool type --delay 30 letter.txt
xdotool key Return
sleep 1.5
xdotool key Escape
sleep 3

xwd -silent -id "$window" | convert xwd:- -strip -colors 64 "png8:$output"
xdotool key Escape
sleep 0.5
xdotool type q 2>/dev/null || true
sleep 1
[ -z "${RECORD:-}" ] || cp "$work/typescript" "$RECORD"
echo "wrote $output"
