#!/usr/bin/env bash
# Installs what building dv98 needs, when it is missing, on Debian or Ubuntu (apt-get):
#
#   bash tools/setup.sh           a C++20 compiler (g++), CMake, make and the JSON library
#                                 (header only) that writes a study's summary
#   bash tools/setup.sh --tests   those, and what the tests need: GoogleTest, and xmllint,
#                                 python3, Chromium and a font for the results-page tests
#                                 (those tests are skipped where the tool is not there)
#
# It says what it installs, and installs nothing that is already there. It runs apt-get as
# root, or through sudo. Elsewhere it names what is missing and stops.
set -euo pipefail

tests=0
case "${1-}" in
  "") ;;
  --tests) tests=1 ;;
  -h|--help) sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  *) echo "setup.sh: unknown argument '$1' (use --tests, or nothing)" >&2; exit 2 ;;
esac

have_command() { command -v "$1" >/dev/null 2>&1; }
have_package() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

# CMake 3.25 or later.
cmake_recent() {
  have_command cmake || return 1
  local v
  v=$(cmake --version | sed -n 's/^cmake version \([0-9]*\)\.\([0-9]*\).*/\1 \2/p')
  set -- $v
  [ "${1:-0}" -gt 3 ] || { [ "${1:-0}" -eq 3 ] && [ "${2:-0}" -ge 25 ]; }
}

# Packages to install, each with why.
need=()
why=()
want() { need+=("$1"); why+=("$2"); }

have_command g++ || want g++ "the C++ compiler"
cmake_recent || want cmake "the build system (3.25 or later)"
have_command make || want make "the build tool CMake drives"
have_package nlohmann-json3-dev || want nlohmann-json3-dev "the JSON library that writes a study's summary (header only)"
if [ "$tests" = 1 ]; then
  have_package libgtest-dev || want libgtest-dev "GoogleTest, the test framework"
  # Debian's GoogleTest CMake package also names the GoogleMock libraries.
  have_package libgmock-dev || want libgmock-dev "GoogleMock, which GoogleTest's CMake files name"
  have_command xmllint || want libxml2-utils "xmllint, which checks the results page"
  have_command python3 || want python3 "python3, which reads the rendered page's pixels"
  if ! have_command chromium-headless-shell && ! have_command chromium &&
     ! have_command chromium-browser; then
    want chromium-headless-shell "Chromium, which renders the results page"
  fi
  have_package fonts-dejavu-core || want fonts-dejavu-core "a font for the rendered page"
fi

if [ ${#need[@]} -eq 0 ]; then
  echo "setup.sh: nothing to install: everything needed is there"
  exit 0
fi

if ! have_command apt-get; then
  echo "setup.sh: missing, and no apt-get to install it with:" >&2
  for i in "${!need[@]}"; do echo "  ${need[$i]}: ${why[$i]}" >&2; done
  exit 1
fi

as_root=()
if [ "$(id -u)" != 0 ]; then
  if have_command sudo; then
    as_root=(sudo)
  else
    echo "setup.sh: installing needs root, and sudo is not there; as root, run:" >&2
    echo "  apt-get update && apt-get install -y --no-install-recommends ${need[*]}" >&2
    exit 1
  fi
fi

echo "setup.sh: installing with apt-get:"
for i in "${!need[@]}"; do echo "  ${need[$i]}: ${why[$i]}"; done
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -q

# A package the configured archives do not carry (Chromium comes from the security archive
# on Debian 12) is named and left out; only the page-rendering test needs it.
install=()
for i in "${!need[@]}"; do
  if [ -n "$(apt-cache policy "${need[$i]}" 2>/dev/null | sed -n 's/^ *Candidate: *//p' |
             grep -v '(none)')" ]; then
    install+=("${need[$i]}")
  elif [ "${need[$i]}" = chromium-headless-shell ]; then
    echo "setup.sh: chromium-headless-shell is not in the configured archives: the page" \
         "rendering test will be skipped"
  else
    echo "setup.sh: ${need[$i]} is not in the configured archives" >&2
    exit 1
  fi
done
[ ${#install[@]} -eq 0 ] ||
  "${as_root[@]}" apt-get install -y -q --no-install-recommends "${install[@]}"
echo "setup.sh: installed ${install[*]}"
