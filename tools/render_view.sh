#!/usr/bin/env bash
# Renders a dv98 results page to a PNG in headless Chromium.
#
#   tools/render_view.sh PAGE PNG [WIDTH,HEIGHT]
#
# The window size defaults to 1200,2000 pixels; the screenshot covers the window. Chromium is
# looked up on PATH (chromium-headless-shell, chromium, chromium-browser), or taken from the
# CHROMIUM variable. Exit status 3 when none is found.
set -euo pipefail

if [ $# -lt 2 ] || [ $# -gt 3 ]; then
  echo "usage: $0 PAGE PNG [WIDTH,HEIGHT]" >&2
  exit 2
fi
page=$1
png=$2
size=${3:-1200,2000}

browser=${CHROMIUM:-}
if [ -z "$browser" ]; then
  for name in chromium-headless-shell chromium chromium-browser; do
    if command -v "$name" >/dev/null 2>&1; then
      browser=$(command -v "$name")
      break
    fi
  done
fi
if [ -z "$browser" ]; then
  echo "$0: no chromium found on PATH (chromium-headless-shell, chromium, chromium-browser)" >&2
  exit 3
fi
if [ ! -f "$page" ]; then
  echo "$0: $page: no such file" >&2
  exit 2
fi

abs_page=$(cd "$(dirname "$page")" && pwd)/$(basename "$page")
abs_png=$(cd "$(dirname "$png")" && pwd)/$(basename "$png")
profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT

flags=(--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
       --disable-component-update --disable-sync --hide-scrollbars
       "--user-data-dir=$profile" "--screenshot=$abs_png" "--window-size=$size")
# Chromium refuses to start as root with its sandbox on; only then is it turned off.
if [ "$(id -u)" = 0 ]; then
  flags+=(--no-sandbox)
fi

rm -f "$abs_png"
log=$profile/chromium.log
if ! timeout 120 "$browser" "${flags[@]}" "file://$abs_page" >"$log" 2>&1; then
  echo "$0: chromium failed:" >&2
  tail -n 20 "$log" >&2
  exit 1
fi
if [ ! -s "$abs_png" ]; then
  echo "$0: chromium wrote no screenshot" >&2
  tail -n 20 "$log" >&2
  exit 1
fi
