#!/usr/bin/env bash
# layout_check.sh README SRC LAYERS_CHECK: README's Layout lists every folder under SRC, no
# folder that is not there, and in the order of the layers that LAYERS_CHECK knows (top to
# bottom), so that the Layout, the tree and the layers test cannot drift apart.
set -u
readme=${1:?usage: layout_check.sh README SRC LAYERS_CHECK}
src=${2:?}
layers_check=${3:?}
listed=$(sed -n 's/^- `src\/\([a-z_]*\)\/`:.*/\1/p' "$readme")
present=$(for d in "$src"/*/; do basename "$d"; done | sort)
bad=0
for d in $present; do
  grep -qx "$d" <<<"$listed" || { echo "src/$d/ is not in README's Layout"; bad=1; }
done
for d in $listed; do
  [ -d "$src/$d" ] || { echo "README's Layout lists src/$d/, which is not there"; bad=1; }
done
# The layers, bottom to top, as the layers test lists them; README lists them top to bottom.
layers=$(sed -n 's/^layers=(\(.*\))$/\1/p' "$layers_check" | tr ' ' '\n' | tac)
if [ "$(tr '\n' ' ' <<<"$listed")" != "$(tr '\n' ' ' <<<"$layers")" ]; then
  echo "README's Layout lists $(tr '\n' ' ' <<<"$listed")but the layers are, top to bottom, $(tr '\n' ' ' <<<"$layers")"
  bad=1
fi
[ "$bad" = 0 ] && echo "README's Layout names every folder under src/, in the layers' order"
exit "$bad"
