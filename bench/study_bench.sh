#!/usr/bin/env bash
# Study benchmark of dv98: generates a study of run directories with dv98_gen and times
#   answer n: `dv98 -j 1 DIR...` against `dv98 -j J DIR...`
#   answer y: `dv98 -j J DIR...` against `xargs -P J` of single runs `(cd DIR && dv98)`
# printing the wall times and their ratios. It asserts nothing.
#
#   bench/study_bench.sh [--quick] [--dirs N] [--receptors R] [--days D] [--jobs J]
#                        [--dv98 PATH] [--gen PATH] [--build-dir DIR] [--scratch DIR]
#                        [--repeat N] [--keep]
#
# See bench/README.md for what the figures mean.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(dirname "$here")"
me=study_bench.sh

dirs=24
receptors=1000
days=365
jobs=8
dv98=""
gen=""
build_dir="$repo/build-bench"
scratch=""
repeat=3
keep=0

usage() {
  cat <<'EOF'
usage: bench/study_bench.sh [options]

  --quick          8 directories of 200x365, one measurement each
  --dirs N         run directories in the study (default 24)
  --receptors R    receptors of each directory's input (default 1000)
  --days D         days of each directory's input (default 365)
  --jobs J         runs at once: dv98 -j J and xargs -P J (default 8)
  --dv98 PATH      the dv98 to measure (default: build it in the build directory)
  --gen PATH       the dv98_gen to use (default: build it in the build directory)
  --build-dir DIR  build directory used when building (default: <repo>/build-bench, Release)
  --scratch DIR    where inputs and outputs are written (default: a new directory under
                   $TMPDIR or /tmp); it must hold the study's inputs and QA outputs
  --repeat N       measurements of each figure; the best is printed (default 3)
  --keep           keep the generated inputs and outputs
  --help           this text
EOF
}

# shellcheck source=bench/bench_lib.sh
. "$here/bench_lib.sh"

while [ $# -gt 0 ]; do
  case "$1" in
    --quick) dirs=8; receptors=200; repeat=1 ;;
    --dirs) positive "$1" "${2:-}"; dirs="$2"; shift ;;
    --receptors) positive "$1" "${2:-}"; receptors="$2"; shift ;;
    --days) positive "$1" "${2:-}"; days="$2"; shift ;;
    --jobs) positive "$1" "${2:-}"; jobs="$2"; shift ;;
    --dv98) dv98="$2"; shift ;;
    --gen) gen="$2"; shift ;;
    --build-dir) build_dir="$2"; shift ;;
    --scratch) scratch="$2"; shift ;;
    --repeat) positive "$1" "${2:-}"; repeat="$2"; shift ;;
    --keep) keep=1 ;;
    --help|-h) usage; exit 0 ;;
    *) echo "$me: unknown argument '$1'" >&2; usage >&2; exit 2 ;;
  esac
  shift
done


bench_programs
bench_scratch

# ---------------------------------------------------------------------------------------------
# The study: directories run01, run02, ... with inputs of different seeds.

records=$((receptors * days))
# About 119 input bytes and, with the QA files, 200 output bytes per record (bench/README.md).
need=$((dirs * records * (119 + 240) + 64 * 1048576))
free=$(free_bytes)
if [ "$need" -gt "$free" ]; then
  log "$me: the study needs about $((need / 1048576)) MiB in $work, $((free / 1048576)) MiB free"
  exit 1
fi

study=()
t0=$(now_ns)
for ((k = 1; k <= dirs; ++k)); do
  d=$(printf 'run%02d' "$k")
  mkdir -p "$work/$d"
  "$gen" --receptors "$receptors" --days "$days" --mode plume --seed "$k" --answer n \
    --out "$work/$d"
  study+=("$d")
done
t1=$(now_ns)
in_bytes=$(du -cb "$work"/run*/deciview24.dat | awk 'END { print $1 }')
log "generated $dirs directories of ${receptors}x$days, $((in_bytes / 1048576)) MiB, in $(seconds $((t1 - t0))) s"
cat "$work"/run*/deciview24.dat >/dev/null  # warm the page cache

# ---------------------------------------------------------------------------------------------
# Measuring.

for_all() {  # command on each directory of the study
  local d
  for d in "${study[@]}"; do "$@" "$work/$d"; done
}

# Best wall time in ns over `repeat` runs of a command started in $work, every output removed
# before each run; the command's status must be 0.
best_ns=""
measure() {  # label command...
  local label="$1" t0 t1 i rc
  shift
  best_ns=""
  for ((i = 0; i < repeat; ++i)); do
    for_all clean_outputs
    rc=0
    t0=$(now_ns)
    (cd "$work" && "$@") >"$work/stdout.txt" 2>"$work/stderr.txt" || rc=$?
    t1=$(now_ns)
    if [ "$rc" != 0 ]; then
      log "$label failed with status $rc:"
      tail -n 5 "$work/stderr.txt" >&2
      best_ns=""
      return 0
    fi
    if [ -z "$best_ns" ] || [ $((t1 - t0)) -lt "$best_ns" ]; then best_ns=$((t1 - t0)); fi
  done
  log "$label: $(seconds "$best_ns") s"
}

# Single runs of the study, J at a time, each in its own directory as a user would start them.
single_runs() {
  printf '%s\0' "${study[@]}" |
    xargs -0 -n 1 -P "$jobs" sh -c 'cd "$1" && exec "$0" >/dev/null' "$dv98"
}

out_bytes() {
  local d total=0 b
  for d in "${study[@]}"; do
    b=$(find "$work/$d" -maxdepth 1 -type f ! -name deciview24.dat ! -name nephel_options.txt \
      -printf '%s\n' | awk '{ s += $1 } END { printf "%.0f\n", s }')
    total=$((total + b))
  done
  echo "$total"
}

rows=()
row() {  # answer what ns_a label_a ns_b label_b out_bytes
  rows+=("$(printf '%s|' "$@")")
}

# Answer n: the same study on one core and on J.
for d in "${study[@]}"; do write_options "$work/$d" n; done
log "answer n"
measure "dv98 -j 1" "$dv98" -j 1 "${study[@]}"
n_j1="$best_ns"
measure "dv98 -j $jobs" "$dv98" -j "$jobs" "${study[@]}"
n_jj="$best_ns"
row n "-j 1 / -j $jobs" "$n_j1" "dv98 -j 1" "$n_jj" "dv98 -j $jobs" "$(out_bytes)"

# Answer y: the study on J cores against J single runs at a time.
for d in "${study[@]}"; do write_options "$work/$d" y; done
log "answer y"
measure "dv98 -j $jobs" "$dv98" -j "$jobs" "${study[@]}"
y_jj="$best_ns"
measure "xargs -P $jobs" single_runs
y_x="$best_ns"
row y "xargs / -j $jobs" "$y_x" "xargs -P $jobs" "$y_jj" "dv98 -j $jobs" "$(out_bytes)"
for_all clean_outputs

# ---------------------------------------------------------------------------------------------
# The table.

echo
echo "dv98 study benchmark: $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, best of $repeat"
echo "$dirs directories of ${receptors}x$days ($records records each, $((in_bytes / 1048576)) MiB of input in all)"
if [ "$(nproc)" -lt "$jobs" ]; then
  echo "(fewer cores than $jobs: the $jobs runs at once share $(nproc))"
fi
printf '%3s  %-16s %8s  %-16s %8s %8s %9s %9s\n' \
  ans first wall_s second wall_s ratio runs/s out_MiB
for r in "${rows[@]}"; do
  IFS='|' read -r a what ns1 l1 ns2 l2 out <<<"$r"
  if [ -z "$ns1" ] || [ -z "$ns2" ]; then
    printf '%3s  %-16s %8s  %-16s %8s  FAILED\n' "$a" "$l1" "${ns1:--}" "$l2" "${ns2:--}"
    continue
  fi
  awk -v a="$a" -v l1="$l1" -v ns1="$ns1" -v l2="$l2" -v ns2="$ns2" -v n="$dirs" -v out="$out" \
      'BEGIN {
    printf "%3s  %-16s %8.3f  %-16s %8.3f %8.2f %9.1f %9.1f\n", a, l1, ns1 / 1e9, l2, ns2 / 1e9,
      ns1 / ns2, n / (ns2 / 1e9), out / 1048576
  }'
done
echo
echo "ratio: the first wall time over the second (for answer n the speed-up of -j $jobs over"
echo "-j 1; for answer y above 1 when dv98 -j $jobs is faster than xargs -P $jobs)."
echo "runs/s: directories per second of the second command."
