#!/usr/bin/env bash
# install_check.sh CMAKE BUILD_DIR SOURCE_DIR: installs the build into a scratch prefix with
# "cmake --install", checks that exactly the program, its compressed manual page, the README
# with its picture, the copyright notice, the compressed changelog (where the build knows a
# maintainer to sign it) and the shipped example are there, with the bytes of the build and
# the source, and that the installed dv98 runs the installed example to the expected report.
set -u
cmake=${1:?usage: install_check.sh CMAKE BUILD_DIR SOURCE_DIR}
build=${2:?usage: install_check.sh CMAKE BUILD_DIR SOURCE_DIR}
src=${3:?usage: install_check.sh CMAKE BUILD_DIR SOURCE_DIR}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

if ! "$cmake" --install "$build" --prefix "$prefix" >"$work/log" 2>&1; then
  echo "cmake --install failed:"; cat "$work/log"; exit 1
fi

doc=share/doc/dv98
bad=0
# Each installed file beside the file it must equal.
pairs=("bin/dv98" ""
       "share/man/man1/dv98.1.gz" "$build/dv98.1.gz"
       "$doc/README.md" "$src/README.md"
       "$doc/copyright" "$src/docs/copyright"
       "$doc/docs/example_view.png" "$src/docs/example_view.png")
[ -f "$build/changelog.gz" ] && pairs+=("$doc/changelog.gz" "$build/changelog.gz")
while IFS= read -r f; do
  pairs+=("$doc/examples/$f" "$src/examples/$f")
done < <(cd "$src/examples" && find . -type f ! -name .gitattributes | sed 's|^\./||' | sort)

expected_list=()
for ((i = 0; i < ${#pairs[@]}; i += 2)); do
  f=${pairs[$i]} from=${pairs[$((i + 1))]}
  expected_list+=("$f")
  if [ ! -f "$prefix/$f" ]; then
    echo "not installed: $f"; bad=1
  elif [ -n "$from" ] && ! cmp -s "$prefix/$f" "$from"; then
    echo "installed $f differs from $from"; bad=1
  fi
done
[ -x "$prefix/bin/dv98" ] || { echo "bin/dv98 is not executable"; bad=1; }
# The manual page, compressed, is the page the build made from docs/dv98.1.in.
if [ -f "$prefix/share/man/man1/dv98.1.gz" ] &&
   ! gzip -dc "$prefix/share/man/man1/dv98.1.gz" | cmp -s - "$build/dv98.1"; then
  echo "share/man/man1/dv98.1.gz does not hold $build/dv98.1"; bad=1
fi

# Nothing else: no test program, tool or library.
extra=$(comm -13 <(printf '%s\n' "${expected_list[@]}" | sort) \
                 <(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort))
[ -z "$extra" ] || { echo "installed beyond the program, its page and its documents:"; echo "$extra"; bad=1; }

if [ -x "$prefix/bin/dv98" ]; then
  "$here/run_example.sh" "$prefix/bin/dv98" "$prefix/$doc/examples/basic" \
    "$here/example_report_ALL.txt" || bad=1
fi
[ "$bad" = 0 ] && echo "cmake --install installs the ${#expected_list[@]} files, and the installed dv98 runs the example"
exit "$bad"
