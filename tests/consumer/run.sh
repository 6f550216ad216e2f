#!/usr/bin/env bash
# Installs the build in $1 to a temporary prefix and builds two outside users
# of the package from copies of their sources, so that they see only what is
# installed: one with CMake's find_package, one with pkg-config and the C
# compiler. Each runs a round trip and must succeed.
set -euo pipefail
build="$(cd "$1" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null

# The archive defines no global name beyond the header's and the library's own
# namespace: a stray one would clash with a user's name at link time.
archive="$(find "$work/prefix" -name libsphtrans.a)"
sed -nE 's/^[a-z][a-z *]* \**([A-Za-z_0-9]+)\(.*/\1/p' "$work/prefix/include/sphtrans.h" |
  sort -u >"$work/declared"
nm -g --defined-only "$archive" | awk 'NF == 3 && $3 !~ /15sphtrans_detail/ {print $3}' |
  sort -u >"$work/defined"
stray="$(comm -13 "$work/declared" "$work/defined")"
if [ -n "$stray" ]; then
  echo "libsphtrans.a defines names that sphtrans.h does not declare:" $stray >&2
  exit 1
fi
mkdir "$work/src"
cp "$here/CMakeLists.txt" "$here/roundtrip.c" "$work/src/"

cmake -S "$work/src" -B "$work/cmake" -DCMAKE_PREFIX_PATH="$work/prefix" \
  -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >/dev/null
if ! grep -q "^sphtrans_DIR:PATH=$work/prefix/" "$work/cmake/CMakeCache.txt"; then
  echo "find_package(sphtrans) found a package outside the temporary prefix" >&2
  exit 1
fi
cmake --build "$work/cmake" >/dev/null
"$work/cmake/roundtrip"

pc="$(find "$work/prefix" -name sphtrans.pc)"
export PKG_CONFIG_PATH="${pc%/*}"
cflags="$(pkg-config --cflags sphtrans)"
libs="$(pkg-config --libs sphtrans)"
# shellcheck disable=SC2086  # each holds several words
cc -std=c99 -pedantic -Wall -Wextra -Wconversion -Werror $cflags "$work/src/roundtrip.c" \
  -o "$work/roundtrip" $libs
"$work/roundtrip"
