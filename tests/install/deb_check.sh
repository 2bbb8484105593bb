#!/usr/bin/env bash
# deb_check.sh BUILD_DIR SOURCE_DIR: makes the Debian package with "cpack -G DEB" in the build
# directory, checks its control fields (name, the program's version, a maintainer of the form
# Name <address>, the dependencies dpkg-shlibdeps found, a description), has lintian check it
# (no error and no warning), unpacks it with dpkg-deb -x, checks its copyright file, its
# compressed changelog and manual page, and runs its usr/bin/dv98 on examples/basic to the
# expected report. Needs cpack, dpkg-deb, dpkg-shlibdeps (dpkg-dev) and file for the
# dependencies, gzip, and lintian. The build must know a maintainer (-DDV98_MAINTAINER).
# Run by .ci/run.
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
[[ "$(field Maintainer)" =~ ^[^\<\>]+\ \<[^@\ ]+@[^@\ ]+\>$ ]] ||
  { echo "Maintainer: '$(field Maintainer)', expected Name <address>"; bad=1; }
grep -q '^libc6 ' <<<"$(field Depends | tr ',' '\n' | sed 's/^ *//')" ||
  { echo "Depends: '$(field Depends)' does not name libc6: dependencies not computed"; bad=1; }
[ -n "$(field Description)" ] || { echo "no Description field"; bad=1; }

# lintian, at its usual levels: no error and no warning.
if ! command -v lintian >/dev/null; then
  echo "lintian is not installed (Debian package lintian)"; bad=1
elif ! lintian --fail-on error,warning "$deb" >"$work/lintian" 2>&1; then
  echo "lintian finds faults in $(basename "$deb"):"; cat "$work/lintian"; bad=1
fi

dpkg-deb -x "$deb" "$work/root" || exit 1
doc=usr/share/doc/dv98
for f in usr/bin/dv98 usr/share/man/man1/dv98.1.gz $doc/README.md $doc/copyright \
         $doc/changelog.gz $doc/examples/basic/deciview24.dat; do
  [ -f "$work/root/$f" ] || { echo "the package holds no $f"; bad=1; }
done
for f in usr/share/man/man1/dv98.1.gz $doc/changelog.gz; do
  [ -f "$work/root/$f" ] && ! gzip -t "$work/root/$f" && { echo "$f is not gzip data"; bad=1; }
done
# The changelog's latest entry is this version, signed by the package's maintainer.
if [ -f "$work/root/$doc/changelog.gz" ]; then
  log=$(gzip -dc "$work/root/$doc/changelog.gz")
  head -n 1 <<<"$log" | grep -qF "dv98 ($version) " ||
    { echo "the changelog's first entry is not dv98 ($version)"; bad=1; }
  grep -qF -- " -- $(field Maintainer)  " <<<"$log" ||
    { echo "the changelog is not signed by $(field Maintainer)"; bad=1; }
fi
"$here/run_example.sh" "$work/root/usr/bin/dv98" "$src/examples/basic" \
  "$here/example_report_ALL.txt" || bad=1
[ "$bad" = 0 ] && echo "$(basename "$deb"): Depends: $(field Depends); its dv98 runs the example"
exit "$bad"
