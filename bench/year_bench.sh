#!/usr/bin/env bash
# Year-by-year and reading benchmark of dv98: prints three ratios, each the median of
# interleaved pairs (A, B, A, B, ...: the ratio of each pair, so that a drift of the machine's
# speed touches both sides alike), with their least and greatest:
#   study       a study of 12 runs of 2000 x 1096, answer n, -j 4: with --by-year --html over
#               the same study without them (both write a CSV summary)
#   reading     one run of 5000 x 1827, answer n, on all cores, over `cat` of its input
#               (to /dev/null)
#   one thread  --threads 1, answer n, on 2000 x 1096, over another dv98 (--base PATH), when
#               one is given: an earlier build to compare with
# It asserts nothing.
#
#   bench/year_bench.sh [--quick] [--pairs N] [--base PATH] [--only study|reading|one]
#                       [--dv98 PATH] [--gen PATH] [--build-dir DIR] [--scratch DIR] [--keep]
#
# See bench/README.md for what the figures mean.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(dirname "$here")"
me=year_bench.sh

pairs=7
base=""
only=""
dv98=""
gen=""
build_dir="$repo/build-bench"
scratch=""
keep=0
study_dirs=12
study_r=2000
study_d=1096
read_r=5000
read_d=1827

usage() {
  cat <<'EOF'
usage: bench/year_bench.sh [options]

  --quick          small inputs (12 runs of 200x365, one run of 1000x365), 3 pairs
  --pairs N        interleaved pairs of each figure (default 7)
  --base PATH      a dv98 to compare --threads 1 with (an earlier build)
  --only WHAT      one figure: study, reading or one
  --dv98 PATH      the dv98 to measure (default: build it in the build directory)
  --gen PATH       the dv98_gen to use (default: build it in the build directory)
  --build-dir DIR  build directory used when building (default: <repo>/build-bench, Release)
  --scratch DIR    where inputs and outputs are written (default: a new directory under
                   $TMPDIR or /tmp); the full run needs some 5 GB
  --keep           keep the generated inputs and outputs
  --help           this text
EOF
}

# shellcheck source=bench/bench_lib.sh
. "$here/bench_lib.sh"

while [ $# -gt 0 ]; do
  case "$1" in
    --quick) study_r=200; study_d=365; read_r=1000; read_d=365; pairs=3 ;;
    --pairs) positive "$1" "${2:-}"; pairs="$2"; shift ;;
    --base) base="$2"; shift ;;
    --only) only="$2"; shift ;;
    --dv98) dv98="$2"; shift ;;
    --gen) gen="$2"; shift ;;
    --build-dir) build_dir="$2"; shift ;;
    --scratch) scratch="$2"; shift ;;
    --keep) keep=1 ;;
    --help | -h) usage; exit 0 ;;
    *) echo "$me: unknown argument '$1'" >&2; usage >&2; exit 2 ;;
  esac
  shift
done
case "$only" in '' | study | reading | one) ;; *) echo "$me: --only takes study, reading or one" >&2; exit 2 ;; esac
if [ -n "$base" ]; then
  [ -x "$base" ] || { echo "$me: $base is not an executable" >&2; exit 2; }
  base="$(cd "$(dirname "$base")" && pwd)/$(basename "$base")"
fi


bench_programs
bench_scratch

wanted() { [ -z "$only" ] || [ "$only" = "$1" ]; }

# The wall time of one command, in nanoseconds; its output goes nowhere.
wall_ns() {
  local t0 t1
  t0=$(now_ns)
  "$@" >/dev/null 2>&1 || true
  t1=$(now_ns)
  echo $((t1 - t0))
}

# Runs the functions $2 (A) and $3 (B) in $1 interleaved pairs, after one warm-up of each,
# and prints a row: the label $4, the median ratio A/B with its least and greatest, and the
# median times of A and B.
pair_row() {
  local n=$1 a=$2 b=$3 label=$4 i ta tb
  local ratios=() as=() bs=()
  "$a" >/dev/null 2>&1 || true
  "$b" >/dev/null 2>&1 || true
  for ((i = 0; i < n; i++)); do
    ta=$(wall_ns "$a")
    tb=$(wall_ns "$b")
    as+=("$ta")
    bs+=("$tb")
    ratios+=("$(awk -v a="$ta" -v b="$tb" 'BEGIN { printf "%.4f", a / b }')")
  done
  median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
  local rmin rmax
  rmin=$(printf '%s\n' "${ratios[@]}" | sort -g | head -1)
  rmax=$(printf '%s\n' "${ratios[@]}" | sort -g | tail -1)
  printf '%-44s %7.3f %7.3f %7.3f %9s %9s\n' "$label" "$(median "${ratios[@]}")" "$rmin" "$rmax" \
    "$(seconds "$(median "${as[@]}")")" "$(seconds "$(median "${bs[@]}")")"
}

load_now() { awk '{ print $1 }' /proc/loadavg; }

echo "dv98 year-by-year and reading benchmark: $pairs interleaved pairs each, $(nproc) cores," \
  "load average $(load_now) at the start"
printf '%-44s %7s %7s %7s %9s %9s\n' "figure (A over B)" median least most "A s" "B s"

# The study: 12 directories of one shape, inputs of different seeds.
if wanted study; then
  study=()
  for ((k = 1; k <= study_dirs; k++)); do
    d="$work/study/run$(printf '%02d' "$k")"
    mkdir -p "$d"
    "$gen" --receptors "$study_r" --days "$study_d" --seed "$k" --answer n --out "$d" >/dev/null
    study+=("$d")
  done
  study_with() {
    "$dv98" -j 4 --by-year --html --summary "$work/with.csv" -- "${study[@]}"
  }
  study_without() {
    "$dv98" -j 4 --summary "$work/without.csv" -- "${study[@]}"
  }
  pair_row "$pairs" study_with study_without \
    "study ${study_dirs}x ${study_r}x${study_d} n, --by-year --html"
fi

# The reading: one large run on all cores against cat of its input.
if wanted reading; then
  rd="$work/reading"
  mkdir -p "$rd"
  "$gen" --receptors "$read_r" --days "$read_d" --answer n --out "$rd" >/dev/null
  read_run() { (cd "$rd" && "$dv98"); }
  # Written to /dev/null: cat reads every byte (128 KiB at a time), and a pipe would time the
  # pipe instead.
  read_cat() { cat "$rd/deciview24.dat"; }
  pair_row "$pairs" read_run read_cat "run ${read_r}x${read_d} n, all cores, over cat"
fi

# One thread against the earlier build.
if wanted one && [ -n "$base" ]; then
  od="$work/one"
  mkdir -p "$od"
  "$gen" --receptors "$study_r" --days "$study_d" --answer n --out "$od" >/dev/null
  one_new() { (cd "$od" && "$dv98" --threads 1); }
  one_base() { (cd "$od" && "$base" --threads 1); }
  pair_row "$pairs" one_new one_base "--threads 1 ${study_r}x${study_d} n, over base"
fi

echo "load average $(load_now) at the end"
