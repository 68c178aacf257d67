#!/bin/bash
# Builds the program for speed, as it is built by default and as a static
# PIE, writes the cases once, and measures them.
#
#   bench/run.sh [ROUNDS] [REV] [--busy]
#
# REV (default 65655dd) is the earlier program that loading is measured
# against.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-15}
rev=${2:-65655dd}
shift $(($# < 2 ? $# : 2))
for kind in default static; do
    cmake -S . -B build-bench/$kind -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DPCIANNOTATE_BENCHMARKS=ON \
        -DPCIANNOTATE_STATIC=$([ $kind = static ] && echo ON || echo OFF) >/dev/null
    cmake --build build-bench/$kind -j2 >/dev/null
done
[ -f bench/data/table-300k.c ] || python3 bench/gen.py bench/data
[ -d bench/data/crafted ] || build-bench/default/crafted bench/data
if [ ! -x build-bench/old/build/pciannotate ] || [ "$(cat build-bench/old/rev 2>/dev/null)" != "$rev" ]; then
    rm -rf build-bench/old
    mkdir -p build-bench/old/src
    git archive "$rev" | tar -x -C build-bench/old/src
    cmake -S build-bench/old/src -B build-bench/old/build -DCMAKE_BUILD_TYPE=Release -DPCIANNOTATE_TESTS=OFF >/dev/null
    cmake --build build-bench/old/build -j2 --target pciannotate >/dev/null
    echo "$rev" >build-bench/old/rev
fi
python3 bench/run.py bench/data "$rounds" --program build-bench/default/pciannotate \
    --static build-bench/static/pciannotate --old build-bench/old/build/pciannotate --rusage build-bench/default/rusage "$@"
