#!/usr/bin/env bash
# Runs the shipped whole-run cases against the built binary. Where the cases are not beside the
# project the test is skipped (77), unless DV98_REQUIRE_CONFORMANCE=1 (CI sets it): there a
# missing case set fails the test, so that the cases cannot go unrun unnoticed.
check=$1
bin=$2
if [ ! -x "$check" ]; then
  if [ "${DV98_REQUIRE_CONFORMANCE:-}" = 1 ]; then
    echo "conformance cases not found at $check, and DV98_REQUIRE_CONFORMANCE=1 requires them" >&2
    exit 1
  fi
  echo "conformance cases not found at $check: skipped"
  exit 77
fi
exec "$check" "$bin"
