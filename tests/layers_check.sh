#!/usr/bin/env bash
# layers_check.sh SRC: every file under SRC/<layer>/ includes only headers of its own layer or
# of the layers below it. The order, top to bottom: entry, study, run, pages, files, summary, stats, input, format, base.
set -u
src=${1:?usage: layers_check.sh SRC}
layers=(base format input stats summary files pages run study entry)
rank() { local i; for i in "${!layers[@]}"; do [ "${layers[$i]}" = "$1" ] && { echo "$i"; return; }; done; echo -1; }
bad=0
for dir in "$src"/*/; do
  layer=$(basename "$dir")
  own=$(rank "$layer")
  if [ "$own" -lt 0 ]; then echo "$layer: not a known layer"; bad=1; continue; fi
  while IFS=: read -r file line; do
    inc=$(sed -n 's/^#include "\([a-z_]*\)\/.*"/\1/p' <<<"$line")
    [ -n "$inc" ] || continue
    r=$(rank "$inc")
    if [ "$r" -lt 0 ] || [ "$r" -gt "$own" ]; then
      echo "${file#"$src"/}: includes $inc/, above its layer $layer"; bad=1
    fi
  done < <(grep -H '^#include "' "$dir"*.h "$dir"*.cpp 2>/dev/null)
done
[ "$bad" = 0 ] && echo "every include runs downward"
exit "$bad"
