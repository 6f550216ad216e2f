#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors and runs
# every test (library, programs, Octave MEX plug-ins); then builds again with
# AddressSanitizer and UndefinedBehaviorSanitizer and runs the tests there,
# and, where the processor has FMA, the golden tests once more with -mfma.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh g++ cmake make pkg-config libfftw3-dev googletest libgtest-dev \
  octave octave-dev clang-format
jobs="$(nproc)"

# The tree keeps the layout of its .clang-format files.
find include lib programs matlab tests bench examples \( -name '*.[ch]' -o -name '*.[ch]pp' \) -print0 |
  xargs -0 clang-format --dry-run -Werror

cmake -S . -B build/ci -DCMAKE_BUILD_TYPE=Release -DSPHTRANS_WERROR=ON >/dev/null
cmake --build build/ci -j"$jobs"
ctest --test-dir build/ci -j"$jobs" --output-on-failure --no-tests=error

# The installed package, as outside projects find it: installed to a
# temporary prefix, used through find_package and through pkg-config.
bash tests/consumer/run.sh build/ci

cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSPHTRANS_WERROR=ON \
  -DSPHTRANS_SANITIZE=ON >/dev/null
cmake --build build/sanitize -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/sanitize -j"$jobs" --output-on-failure --no-tests=error

# The library and its golden tests once more with FMA instructions available:
# the bits must not change, which holds only while nothing contracts a*b+c.
if grep -qw fma /proc/cpuinfo; then
  cmake -S . -B build/fma -DCMAKE_BUILD_TYPE=Release -DSPHTRANS_WERROR=ON -DCMAKE_CXX_FLAGS=-mfma \
    -DSPHTRANS_BUILD_MEX=OFF -DSPHTRANS_BUILD_BENCH=OFF >/dev/null
  cmake --build build/fma -j"$jobs" --target test_golden
  build/fma/tests/test_golden
else
  echo "test.sh: this processor has no FMA; the FMA build is skipped"
fi
