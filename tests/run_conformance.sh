#!/usr/bin/env bash
# Runs the shipped whole-run cases against the built binary; skipped (77) when the cases are
# not beside the project.
check=$1
bin=$2
if [ ! -x "$check" ]; then
  echo "conformance cases not found at $check: skipped"
  exit 77
fi
exec "$check" "$bin"
