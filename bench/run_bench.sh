#!/usr/bin/env bash
# Whole-run benchmark of dv98: generates synthetic inputs with dv98_gen, runs dv98 on each
# with the QA answer "n" and "y", and prints wall time, peak resident memory, throughput and
# the ratio of dv98's wall time to the I/O floor measured on the same files.
#
#   bench/run_bench.sh [--quick] [--dv98 PATH] [--gen PATH] [--build-dir DIR]
#                      [--scratch DIR] [--repeat N] [--keep] [--baseline PATH]
#                      [--scaling-only] [--threads-env NAME]
#
# After the cases it measures the scaling of one run over the threads (--threads 1, 2, 4, 8
# and all cores) on the largest realistic case, answers n and y, with the ratio of each to
# the floors and, given --baseline, the same input through another dv98 (the state to
# compare with) in the same run.
#
# See bench/README.md for what the figures mean.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(dirname "$here")"

quick=0
dv98=""
gen=""
build_dir="$repo/build-bench"
scratch=""
repeat=3
keep=0
baseline=""
scaling_only=0
threads_env=""

usage() {
  cat <<'EOF'
usage: bench/run_bench.sh [options]

  --quick          only 200x365 and 1000x365, and the adversarial shapes at reduced size
  --dv98 PATH      the dv98 to measure (default: build it in the build directory)
  --gen PATH       the dv98_gen to use (default: build it in the build directory)
  --build-dir DIR  build directory used when building (default: <repo>/build-bench, Release)
  --scratch DIR    where inputs and outputs are written (default: a new directory under
                   $TMPDIR or /tmp); the directory's file system must hold the largest case
  --repeat N       measurements of each figure; the best is printed (default 3)
  --keep           keep the generated inputs and outputs
  --baseline PATH  another dv98 (say, the state before a change) timed on the scaling case
                   beside dv98, with the ratio of the two
  --scaling-only   only the scaling over the threads, not the table of cases
  --threads-env NAME
                   give the thread count through the environment variable NAME instead of
                   --threads (for a build that reads it there)
  --help           this text
EOF
}

while [ $# -gt 0 ]; do
  case "$1" in
    --quick) quick=1 ;;
    --dv98) dv98="$2"; shift ;;
    --gen) gen="$2"; shift ;;
    --build-dir) build_dir="$2"; shift ;;
    --scratch) scratch="$2"; shift ;;
    --repeat) repeat="$2"; shift ;;
    --keep) keep=1 ;;
    --baseline) baseline="$2"; shift ;;
    --scaling-only) scaling_only=1 ;;
    --threads-env) threads_env="$2"; shift ;;
    --help|-h) usage; exit 0 ;;
    *) echo "run_bench.sh: unknown argument '$1'" >&2; usage >&2; exit 2 ;;
  esac
  shift
done

me=run_bench.sh
# shellcheck source=bench/bench_lib.sh
. "$here/bench_lib.sh"
positive --repeat "$repeat"

# ---------------------------------------------------------------------------------------------
# The programs.

bench_programs

timer=""
if [ -x /usr/bin/time ]; then
  timer=/usr/bin/time
else
  log "NOTE: /usr/bin/time is missing (Debian package 'time'): peak memory is not measured"
fi

# ---------------------------------------------------------------------------------------------
# Scratch space.

bench_scratch

# ---------------------------------------------------------------------------------------------
# Helpers.

# Bytes of the files dv98 wrote in directory $1.
output_bytes() {
  find "$1" -maxdepth 1 -type f ! -name deciview24.dat ! -name nephel_options.txt \
    ! -name floor.bin -printf '%s\n' | awk '{ s += $1 } END { printf "%.0f\n", s }'
}

# Best wall time in ns of `cat input > /dev/null`.
floor_read() {  # file
  local best="" t0 t1 i
  for ((i = 0; i < repeat; ++i)); do
    t0=$(now_ns)
    cat "$1" >/dev/null
    t1=$(now_ns)
    if [ -z "$best" ] || [ $((t1 - t0)) -lt "$best" ]; then best=$((t1 - t0)); fi
  done
  echo "$best"
}

# Best wall time in ns of writing `bytes` bytes with dd into dir/floor.bin.
floor_write() {  # dir bytes
  local dir="$1" bytes="$2" best="" t0 t1 i bs count
  if [ "$bytes" -le 0 ]; then echo 0; return; fi
  if [ "$bytes" -lt 1048576 ]; then
    bs="$bytes"; count=1
  else
    bs=1M; count=$(((bytes + 1048575) / 1048576))
  fi
  for ((i = 0; i < repeat; ++i)); do
    rm -f "$dir/floor.bin"
    t0=$(now_ns)
    dd if=/dev/zero of="$dir/floor.bin" bs="$bs" count="$count" status=none
    t1=$(now_ns)
    rm -f "$dir/floor.bin"
    if [ -z "$best" ] || [ $((t1 - t0)) -lt "$best" ]; then best=$((t1 - t0)); fi
  done
  echo "$best"
}

# Runs dv98 `repeat` times in dir; sets run_ns (best wall), run_rss_kb (largest peak RSS,
# empty without /usr/bin/time) and run_out (bytes written by the last run). The program and
# its arguments are `run_cmd` (default: dv98 alone).
run_cmd=()
run_dv98() {  # dir
  local dir="$1" t0 t1 i rc rss
  local cmd=("${run_cmd[@]}")
  [ "${#cmd[@]}" -gt 0 ] || cmd=("$dv98")
  run_ns=""
  run_rss_kb=""
  cd "$dir"
  for ((i = 0; i < repeat; ++i)); do
    clean_outputs "$dir"
    rc=0
    t0=$(now_ns)
    if [ -n "$timer" ]; then
      "$timer" -v -o "$work/time.txt" "${cmd[@]}" >"$work/stdout.txt" 2>"$work/stderr.txt" || rc=$?
    else
      "${cmd[@]}" >"$work/stdout.txt" 2>"$work/stderr.txt" || rc=$?
    fi
    t1=$(now_ns)
    if [ "$rc" != 0 ]; then
      cd "$work"
      log "dv98 failed in $dir with status $rc:"
      tail -n 5 "$work/stderr.txt" >&2
      return 1
    fi
    if [ -z "$run_ns" ] || [ $((t1 - t0)) -lt "$run_ns" ]; then run_ns=$((t1 - t0)); fi
    if [ -n "$timer" ]; then
      rss=$(awk -F': *' '/Maximum resident set size/ { print $2 }' "$work/time.txt")
      if [ -z "$run_rss_kb" ] || [ "$rss" -gt "$run_rss_kb" ]; then run_rss_kb="$rss"; fi
    fi
  done
  cd "$work"
  run_out=$(output_bytes "$dir")
  clean_outputs "$dir"
}

rows=()
declare -A measured=()  # "label answer" -> "records wall_ns"
# Output bytes per record of the last answer-y run, for the disk space estimate.
out_per_record=200

add_row() { rows+=("$(printf '%s|' "$@")"); }

# One case: generate, then measure each answer in turn.
bench_case() {  # label receptors days mode answers...
  local label="$1" nrec="$2" ndays="$3" mode="$4"
  shift 4
  local answers=("$@")
  local records=$((nrec * ndays))
  local in_est=$((records * 119 + 400))
  local need=$((in_est + 16 * 1048576))
  local a
  for a in "${answers[@]}"; do
    if [ "$a" = y ]; then need=$((in_est + records * out_per_record * 12 / 10 + 16 * 1048576)); fi
  done
  local free
  free=$(free_bytes)
  if [ "$need" -gt "$free" ]; then
    log "SKIPPED $label: needs about $((need / 1048576)) MiB in $work, $((free / 1048576)) MiB free"
    add_row "$label" "-" "$records" "skipped: needs $((need / 1048576)) MiB, $((free / 1048576)) MiB free"
    return 0
  fi
  local dir="$work/case"
  rm -rf "$dir"
  mkdir -p "$dir"
  local t0 t1
  t0=$(now_ns)
  "$gen" --receptors "$nrec" --days "$ndays" --mode "$mode" --seed 1 --answer n --out "$dir"
  t1=$(now_ns)
  local in_bytes
  in_bytes=$(stat -c %s "$dir/deciview24.dat")
  log "$label: generated $records records, $((in_bytes / 1048576)) MiB, in $(awk -v n=$((t1 - t0)) 'BEGIN { printf "%.2f", n / 1e9 }') s"
  cat "$dir/deciview24.dat" >/dev/null  # warm the page cache
  local read_ns
  read_ns=$(floor_read "$dir/deciview24.dat")
  for a in "${answers[@]}"; do
    write_options "$dir" "$a"
    if ! run_dv98 "$dir"; then
      add_row "$label" "$a" "$records" "FAILED"
      continue
    fi
    local write_ns floor_ns
    write_ns=$(floor_write "$dir" "$run_out")
    floor_ns=$((read_ns + write_ns))
    if [ "$a" = y ] && [ "$records" -gt 0 ]; then out_per_record=$(((run_out + records - 1) / records)); fi
    add_row "$label" "$a" "$records" "$run_ns" "${run_rss_kb:-}" "$floor_ns" "$in_bytes" "$run_out"
    measured["$label $a"]="$records $run_ns"
    log "$label answer $a: $(awk -v n="$run_ns" 'BEGIN { printf "%.3f", n / 1e9 }') s"
  done
  rm -rf "$dir"
}

# ---------------------------------------------------------------------------------------------
# The cases.

log "dv98: $dv98"
log "scratch: $work ($(($(free_bytes) / 1048576)) MiB free)"

if [ "$scaling_only" = 1 ]; then
  adv=()
elif [ "$quick" = 1 ]; then
  bench_case "200x365" 200 365 plume n y
  bench_case "1000x365" 1000 365 plume n y
  adv=("2000x10 2000 10 plume" "4000x10 4000 10 plume"
       "3x4000 3 4000 plume" "3x8000 3 8000 plume"
       "equal 100x365 100 365 equal" "equal 200x365 200 365 equal"
       "above 100x365 100 365 above" "above 200x365 200 365 above")
else
  bench_case "200x365" 200 365 plume n y
  bench_case "1000x365" 1000 365 plume n y
  bench_case "2000x1095" 2000 1095 plume n y
  bench_case "5000x1827" 5000 1827 plume n y
  adv=("10000x10 10000 10 plume" "20000x10 20000 10 plume"
       "3x20000 3 20000 plume" "3x40000 3 40000 plume"
       "equal 500x365 500 365 equal" "equal 1000x365 1000 365 equal"
       "above 500x365 500 365 above" "above 1000x365 1000 365 above")
fi
for c in "${adv[@]}"; do
  # Label words, then receptors, days and mode.
  read -r -a f <<<"$c"
  n=${#f[@]}
  label="${f[*]:0:n-3}"
  bench_case "$label" "${f[n-3]}" "${f[n-2]}" "${f[n-1]}" y
done

# ---------------------------------------------------------------------------------------------
# The table.

if [ "$scaling_only" = 0 ]; then
echo
echo "dv98 whole-run benchmark: $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, best of $repeat"
[ -n "$timer" ] || echo "(no /usr/bin/time: install the Debian package 'time' for peak memory)"
printf '%-15s %3s %9s %8s %10s %8s %7s %8s %8s %6s %8s %8s\n' \
  case ans records wall_s rec/s rss_MiB B/rec ns/rec floor_s ratio in_MiB out_MiB
for r in "${rows[@]}"; do
  IFS='|' read -r label a records ns rss floor in out <<<"$r"
  if [ -z "${floor:-}" ]; then
    printf '%-15s %3s %9s  %s\n' "$label" "$a" "$records" "$ns"
    continue
  fi
  awk -v label="$label" -v a="$a" -v rec="$records" -v ns="$ns" -v rss="$rss" \
      -v floor="$floor" -v in_b="$in" -v out_b="$out" 'BEGIN {
    s = ns / 1e9
    rs = rss == "" ? "n/a" : sprintf("%.1f", rss / 1024)
    bpr = rss == "" ? "n/a" : sprintf("%.1f", rss * 1024 / rec)
    ratio = floor > 0 ? sprintf("%.2f", ns / floor) : "n/a"
    printf "%-15s %3s %9d %8.3f %10.0f %8s %7s %8.1f %8.3f %6s %8.1f %8.1f\n",
      label, a, rec, s, rec / s, rs, bpr, ns / rec, floor / 1e9, ratio,
      in_b / 1048576, out_b / 1048576
  }'
done

# Each adversarial shape runs at two sizes, the second twice the first: a wall-time ratio
# near 2 means linear growth (4 would be quadratic), and the marginal time per record
# (difference of wall times over difference of records) leaves out the fixed start-up cost.
echo
echo "growth of the adversarial shapes (answer y)"
printf '%-31s %8s %8s %11s %12s\n' shapes ns/rec_1 ns/rec_2 wall_ratio marginal_ns
for ((i = 0; i + 1 < ${#adv[@]}; i += 2)); do
  read -r -a f1 <<<"${adv[i]}"
  read -r -a f2 <<<"${adv[i + 1]}"
  l1="${f1[*]:0:${#f1[@]}-3}"
  l2="${f2[*]:0:${#f2[@]}-3}"
  m1="${measured["$l1 y"]:-}"
  m2="${measured["$l2 y"]:-}"
  if [ -z "$m1" ] || [ -z "$m2" ]; then
    printf '%-31s  %s\n' "$l1 -> $l2" "not measured"
    continue
  fi
  awk -v l="$l1 -> $l2" -v m1="$m1" -v m2="$m2" 'BEGIN {
    split(m1, a, " "); split(m2, b, " ")
    printf "%-31s %8.1f %8.1f %11.2f %12.1f\n", l, a[2] / a[1], b[2] / b[1], b[2] / a[2],
      (b[2] - a[2]) / (b[1] - a[1])
  }'
done
fi

# ---------------------------------------------------------------------------------------------
# Scaling over the threads: one input, answers n and y, at --threads 1, 2, 4, 8 and all cores;
# each wall time beside its floor (answer y: `cat` of the input plus `dd` of the same output
# bytes; answer n: `cat`, the output being a few hundred kB) and beside the run on one thread.

cores=$(nproc)
# How a run is given its thread count: --threads, an environment variable, or not at all.
thread_way=option
if [ -n "$threads_env" ]; then
  thread_way=env
else
  probe="$work/probe"
  mkdir -p "$probe"
  probe_err=$(cd "$probe" && "$dv98" --threads 1 2>&1 >/dev/null || true)
  case "$probe_err" in *"unknown option"*) thread_way=none ;; esac
  rm -rf "$probe"
fi

set_run_cmd() {  # threads ("" for none)
  run_cmd=()
  if [ -z "$1" ]; then
    run_cmd=("$dv98")
  elif [ "$thread_way" = env ]; then
    run_cmd=(env "$threads_env=$1" "$dv98")
  else
    run_cmd=("$dv98" --threads "$1")
  fi
}

scaling() {  # label receptors days
  local label="$1" nrec="$2" ndays="$3"
  local records=$((nrec * ndays))
  local need=$((records * (119 + out_per_record * 12 / 10) + 16 * 1048576))
  if [ "$need" -gt "$(free_bytes)" ]; then
    echo "scaling at $label skipped: needs about $((need / 1048576)) MiB in $work"
    return 0
  fi
  local dir="$work/scaling"
  rm -rf "$dir"
  mkdir -p "$dir"
  "$gen" --receptors "$nrec" --days "$ndays" --mode plume --seed 1 --answer n --out "$dir"
  cat "$dir/deciview24.dat" >/dev/null
  local read_ns
  read_ns=$(floor_read "$dir/deciview24.dat")
  echo
  echo "scaling over the threads at $label ($records records, $cores cores, best of $repeat)"
  case "$thread_way" in
    none) echo "(this dv98 takes no --threads: only its default run is measured)" ;;
    env) echo "(threads given through \$$threads_env)" ;;
  esac
  printf '%3s %8s %8s %8s %7s %8s %8s\n' ans threads wall_s floor_s ratio speedup rss_MiB
  local a t floor_ns one_ns
  local counts=(1 2 4 8)
  [ "$cores" -eq 1 ] || [ "$cores" -eq 2 ] || [ "$cores" -eq 4 ] || [ "$cores" -eq 8 ] || counts+=("$cores")
  [ "$thread_way" != none ] || counts=("")
  for a in n y; do
    write_options "$dir" "$a"
    floor_ns=""
    one_ns=""
    for t in "${counts[@]}"; do
      set_run_cmd "$t"
      if ! run_dv98 "$dir"; then
        printf '%3s %8s  FAILED\n' "$a" "${t:-default}"
        continue
      fi
      if [ -z "$floor_ns" ]; then floor_ns=$((read_ns + $(floor_write "$dir" "$run_out"))); fi
      [ -n "$one_ns" ] || one_ns="$run_ns"
      awk -v a="$a" -v t="${t:-default}" -v ns="$run_ns" -v f="$floor_ns" -v one="$one_ns" \
          -v rss="${run_rss_kb:-}" 'BEGIN {
        printf "%3s %8s %8.3f %8.3f %7.2f %8.2f %8s\n", a, t, ns / 1e9, f / 1e9, ns / f,
          one / ns, rss == "" ? "n/a" : sprintf("%.1f", rss / 1024)
      }'
    done
    if [ -n "$baseline" ]; then
      run_cmd=("$baseline")
      if run_dv98 "$dir"; then
        awk -v a="$a" -v ns="$run_ns" -v f="$floor_ns" -v one="$one_ns" \
            -v rss="${run_rss_kb:-}" 'BEGIN {
          printf "%3s %8s %8.3f %8.3f %7.2f %8s %8s   (threads 1 / baseline: %.3f)\n", a,
            "baseline", ns / 1e9, f / 1e9, ns / f, "", rss == "" ? "n/a" : sprintf("%.1f", rss / 1024),
            one / ns
        }'
      else
        printf '%3s %8s  FAILED\n' "$a" baseline
      fi
    fi
  done
  rm -rf "$dir"
  run_cmd=()
}

if [ -n "$baseline" ]; then
  baseline="$(cd "$(dirname "$baseline")" && pwd)/$(basename "$baseline")"
fi
if [ "$quick" = 1 ]; then
  scaling "1000x365" 1000 365
else
  scaling "5000x1827" 5000 1827
fi
