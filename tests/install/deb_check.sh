#!/usr/bin/env bash
# deb_check.sh BUILD_DIR SOURCE_DIR: makes the Debian package with "cpack -G DEB" in the build
# directory, checks its control fields (name, the program's version, a maintainer, the
# dependencies dpkg-shlibdeps found, a description), unpacks it with dpkg-deb -x and runs
# its usr/bin/dv98 on examples/basic to the expected report. Needs cpack, dpkg-deb, and
# dpkg-shlibdeps (dpkg-dev) and file for the dependencies. Run by .ci/run.
set -u
build=$(cd "${1:?usage: deb_check.sh BUILD_DIR SOURCE_DIR}" && pwd)
src=$(cd "${2:?usage: deb_check.sh BUILD_DIR SOURCE_DIR}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

version=$("$build/dv98" --version | sed -n 's/^dv98 //p')
deb=$build/dv98_${version}_$(dpkg --print-architecture).deb
rm -f "$deb"
if ! (cd "$build" && cpack -G DEB) >"$work/log" 2>&1 || [ ! -f "$deb" ]; then
  echo "cpack -G DEB did not make $deb:"; cat "$work/log"; exit 1
fi

bad=0
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = dv98 ] || { echo "Package: '$(field Package)', expected dv98"; bad=1; }
[ "$(field Version)" = "$version" ] || { echo "Version: '$(field Version)', expected $version"; bad=1; }
[ -n "$(field Maintainer)" ] || { echo "no Maintainer field"; bad=1; }
grep -q '^libc6 ' <<<"$(field Depends | tr ',' '\n' | sed 's/^ *//')" ||
  { echo "Depends: '$(field Depends)' does not name libc6: dependencies not computed"; bad=1; }
[ -n "$(field Description)" ] || { echo "no Description field"; bad=1; }

dpkg-deb -x "$deb" "$work/root" || exit 1
for f in usr/bin/dv98 usr/share/man/man1/dv98.1 usr/share/doc/dv98/README.md \
         usr/share/doc/dv98/examples/basic/deciview24.dat; do
  [ -f "$work/root/$f" ] || { echo "the package holds no $f"; bad=1; }
done
"$here/run_example.sh" "$work/root/usr/bin/dv98" "$src/examples/basic" \
  "$here/example_report_ALL.txt" || bad=1
[ "$bad" = 0 ] && echo "$(basename "$deb"): Depends: $(field Depends); its dv98 runs the example"
exit "$bad"
