# Helpers shared by the whole-run benchmark scripts (sourced, not run, before the arguments
# are read: it only defines functions). The caller sets `repo`, `build_dir`, `dv98`, `gen`,
# `scratch` and `keep`, and names itself in `me`.

log() { echo "$*" >&2; }

now_ns() { date +%s%N; }

# Nanoseconds as seconds with three decimals.
seconds() { awk -v n="$1" 'BEGIN { printf "%.3f", n / 1e9 }'; }

# An option's value that must be a positive count: exits naming the option otherwise.
positive() {  # option value
  case "$2" in ''|*[!0-9]*|0) echo "$me: $1 needs a positive count" >&2; exit 2 ;; esac
}

# Builds the targets given in build_dir (Release).
bench_build() {
  log "building $* in $build_dir (Release)"
  cmake -S "$repo" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build_dir" -j "$(nproc)" --target "$@" >/dev/null
}

# The path $1 made absolute; exits unless it is an executable.
absolute_program() {
  local p
  p="$(cd "$(dirname "$1")" 2>/dev/null && pwd)/$(basename "$1")"
  [ -x "$p" ] || { echo "$me: $1 is not an executable" >&2; exit 2; }
  echo "$p"
}

# Builds dv98 (Release) unless given, and makes its path absolute.
bench_dv98() {
  if [ -z "$dv98" ]; then
    bench_build dv98
    dv98="$build_dir/dv98"
  fi
  dv98="$(absolute_program "$dv98")" || exit 2
}

# Builds dv98 and dv98_gen (Release) unless both are given, and makes both paths absolute.
bench_programs() {
  if [ -z "$dv98" ] || [ -z "$gen" ]; then
    bench_build dv98 dv98_gen
    [ -n "$dv98" ] || dv98="$build_dir/dv98"
    [ -n "$gen" ] || gen="$build_dir/tools/dv98_gen"
  fi
  dv98="$(absolute_program "$dv98")" || exit 2
  gen="$(absolute_program "$gen")" || exit 2
}

# Makes the scratch directory (a new one under $TMPDIR or /tmp unless given) and `work`
# inside it, removed at exit unless `keep` is 1.
bench_scratch() {
  own_scratch=0
  if [ -z "$scratch" ]; then
    scratch="$(mktemp -d "${TMPDIR:-/tmp}/dv98-bench.XXXXXX")"
    own_scratch=1
  else
    mkdir -p "$scratch"
  fi
  scratch="$(cd "$scratch" && pwd)"
  work="$scratch/run.$$"
  mkdir -p "$work"
  trap bench_cleanup EXIT
}

bench_cleanup() {
  if [ "$keep" = 0 ]; then
    rm -rf "$work"
    [ "$own_scratch" = 0 ] || rmdir "$scratch" 2>/dev/null || true
  fi
}

# Free bytes on the file system of $work.
free_bytes() { df -Pk "$work" | awk 'NR == 2 { printf "%.0f\n", $4 * 1024 }'; }

write_options() {  # dir answer
  printf 'ALL\r\n0.5\r\n%s\r\n' "$2" >"$1/nephel_options.txt"
}

# Deletes what dv98 wrote in directory $1: every file but its two inputs.
clean_outputs() {
  find "$1" -maxdepth 1 -type f ! -name deciview24.dat ! -name nephel_options.txt -delete
}
