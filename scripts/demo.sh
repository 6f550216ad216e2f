#!/usr/bin/env bash
# The main job on the shipped examples: installs what is missing, builds the
# library and programs, then runs legendrebench, tablesynth and globefilter.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh g++ cmake make pkg-config libfftw3-dev
build=build/release
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DSPHTRANS_BUILD_TESTS=OFF \
  -DSPHTRANS_BUILD_BENCH=OFF -DSPHTRANS_BUILD_MEX=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target legendrebench tablesynth globefilter
out=build/demo
mkdir -p "$out"

echo "== legendrebench: one-order Legendre transform pair, random coefficients"
# Enough loops that the 10 ms ticks of processor time average out.
for args in "0 64 100000" "32 64 100000" "0 256 20000" "128 256 20000"; do
  "$build/programs/legendrebench" $args
  echo
done

echo "== tablesynth: coefficients of examples/coeffs_bw8.txt to samples on the 16 x 16 grid"
"$build/programs/tablesynth" examples/coeffs_bw8.txt "$out/samples_bw8.txt" 8
echo "samples written to $out/samples_bw8.txt"

echo "== globefilter: examples/signal_bw16.txt smoothed by examples/filter_bw16.txt"
"$build/programs/globefilter" examples/signal_bw16.txt examples/filter_bw16.txt \
  "$out/filtered_bw16.txt" 16
echo "filtered grid written to $out/filtered_bw16.txt"
