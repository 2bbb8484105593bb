#!/usr/bin/env bash
# Merge benchmark of dv98: writes one CSV summary of a study of R runs, copies it into N parts
# whose run directories differ, and times `dv98 --merge` of the N parts into a CSV, a JSON and
# an overview summary, printing the rows, the bytes read and the wall time. It asserts
# nothing.
#
#   bench/merge_bench.sh [--parts N] [--rows R] [--dv98 PATH] [--build-dir DIR]
#                        [--scratch DIR] [--repeat N] [--keep]
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(dirname "$here")"
me=merge_bench.sh

parts=100
rows=100
dv98=""
build_dir="$repo/build-bench"
scratch=""
repeat=3
keep=0

usage() {
  cat <<'USAGE'
usage: bench/merge_bench.sh [options]

  --parts N        parts to merge (default 100)
  --rows R         runs, one row each, in every part (default 100)
  --dv98 PATH      the dv98 to measure (default: build it in the build directory)
  --build-dir DIR  build directory used when building (default: <repo>/build-bench, Release)
  --scratch DIR    where the study and the parts are written (default: a new directory
                   under $TMPDIR or /tmp)
  --repeat N       measurements; the best is printed (default 3)
  --keep           keep the study, the parts and the merged summaries
  --help           this text
USAGE
}

# shellcheck source=bench/bench_lib.sh
. "$here/bench_lib.sh"

while [ $# -gt 0 ]; do
  case "$1" in
    --parts) positive "$1" "${2:-}"; parts="$2"; shift ;;
    --rows) positive "$1" "${2:-}"; rows="$2"; shift ;;
    --dv98) dv98="$2"; shift ;;
    --build-dir) build_dir="$2"; shift ;;
    --scratch) scratch="$2"; shift ;;
    --repeat) positive "$1" "${2:-}"; repeat="$2"; shift ;;
    --keep) keep=1 ;;
    --help|-h) usage; exit 0 ;;
    *) echo "$me: unknown argument '$1'" >&2; usage >&2; exit 2 ;;
  esac
  shift
done


bench_dv98
bench_scratch

# One part: a study of `rows` runs of the example input, labelled by a sample sheet.
printf 'area,scenario,directory\r\n' >"$work/sheet.csv"
for ((k = 1; k <= rows; ++k)); do
  d=$(printf 'run%05d' "$k")
  mkdir -p "$work/$d"
  cp "$repo/examples/basic/deciview24.dat" "$repo/examples/basic/nephel_options.txt" "$work/$d/"
  printf 'area %d,%s,%s\r\n' $((k % 7)) "$([ $((k % 2)) = 0 ] && echo base || echo control)" \
    "$d" >>"$work/sheet.csv"
done
(cd "$work" && "$dv98" --study sheet.csv --summary part.csv >/dev/null)

# The parts: the same rows, each part's directories under their own names.
mkdir -p "$work/parts"
for ((p = 1; p <= parts; ++p)); do
  sed "s#run\\([0-9]\\{5\\}\\)#p${p}_run\\1#g" "$work/part.csv" >"$work/parts/$p.csv"
done
list=()
for ((p = 1; p <= parts; ++p)); do list+=("parts/$p.csv"); done
in_bytes=$(cat "$work"/parts/*.csv | wc -c)
log "$parts parts of $rows rows each, $((in_bytes / 1024)) KiB"

# Best wall time in ns over `repeat` merges of all the parts into the summaries given.
best_ns=""
measure() {  # summary files...
  local args=() f t0 t1 i
  for f in "$@"; do args+=(--summary "$f"); done
  best_ns=""
  for ((i = 0; i < repeat; ++i)); do
    t0=$(now_ns)
    (cd "$work" && "$dv98" --merge "${args[@]}" "${list[@]}")
    t1=$(now_ns)
    if [ -z "$best_ns" ] || [ $((t1 - t0)) -lt "$best_ns" ]; then best_ns=$((t1 - t0)); fi
  done
}

measure all.csv
csv_ns=$best_ns
measure all.csv all.json all.html
merged=$(grep -c "^p[0-9]*_run" "$work/all.csv")
echo "merge of $parts parts, $merged rows ($((in_bytes / 1024)) KiB of CSV), best of $repeat:"
echo "  into the CSV alone:                   $(seconds "$csv_ns") s"
echo "  into the CSV, the JSON and the overview: $(seconds "$best_ns") s"
