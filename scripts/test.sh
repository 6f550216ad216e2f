#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors and runs
# every test (library, programs, Octave MEX plug-ins); then builds again with
# AddressSanitizer and UndefinedBehaviorSanitizer and runs the tests there.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh g++ cmake make pkg-config libfftw3-dev googletest libgtest-dev \
  octave octave-dev
jobs="$(nproc)"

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
