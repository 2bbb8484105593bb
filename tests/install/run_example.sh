#!/usr/bin/env bash
# run_example.sh DV98 EXAMPLE_DIR EXPECTED_REPORT: runs a dv98 binary on the shipped example
# (its deciview24.dat and nephel_options.txt copied into a scratch directory) and checks
# that it ends with status 0, warns of nothing, and writes the expected report byte for byte.
set -u
bin=${1:?usage: run_example.sh DV98 EXAMPLE_DIR EXPECTED_REPORT}
example=${2:?usage: run_example.sh DV98 EXAMPLE_DIR EXPECTED_REPORT}
expected=${3:?usage: run_example.sh DV98 EXAMPLE_DIR EXPECTED_REPORT}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/run" || exit 1
cp "$example/deciview24.dat" "$example/nephel_options.txt" "$work/run/" || exit 1
(cd "$work/run" && "$bin" </dev/null >"$work/stdout" 2>"$work/stderr")
status=$?
bad=0
if [ "$status" != 0 ]; then
  echo "$bin on $example: exit status $status, expected 0"; cat "$work/stderr"; bad=1
elif [ -s "$work/stderr" ]; then
  echo "$bin on $example: unexpected standard error:"; cat "$work/stderr"; bad=1
fi
report=$work/run/EXAMPLE_dv_report_ALL.txt
if [ ! -f "$report" ]; then
  echo "$bin on $example: no EXAMPLE_dv_report_ALL.txt written"; bad=1
elif ! cmp -s "$report" "$expected"; then
  echo "$bin on $example: the report differs from $expected:"; diff "$expected" "$report" | head -n 10
  bad=1
fi
[ "$bad" = 0 ] && echo "$bin on $example: status 0 and the expected report"
exit "$bad"
