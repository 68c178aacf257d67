#!/bin/bash
# Builds the program for speed, as it is built by default, as a static PIE
# and, where musl-gcc is installed, against musl, and the two earlier
# programs that it is measured against, writes the cases once, and measures
# them.
#
#   bench/run.sh [ROUNDS] [--busy]
#
# Loading is measured against the program of 65655dd, the 30 MB tables
# against that of 2e8fa5a.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-15}
shift $(($# < 1 ? $# : 1))
for kind in default static; do
    cmake -S . -B build-bench/$kind -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DPCIANNOTATE_BENCHMARKS=ON \
        -DPCIANNOTATE_STATIC=$([ $kind = static ] && echo ON || echo OFF) >/dev/null
    cmake --build build-bench/$kind -j2 >/dev/null
done
musl=()
if command -v musl-gcc >/dev/null; then
    cmake -S . -B build-bench/musl --toolchain cmake/musl.cmake -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
    cmake --build build-bench/musl -j2 --target pciannotate >/dev/null
    musl=(--musl build-bench/musl/pciannotate)
fi
[ -f bench/data/real/table.c ] || python3 bench/gen.py bench/data
[ -d bench/data/crafted ] || build-bench/default/crafted bench/data
# An earlier program, built once into build-bench/REV.
earlier() {
    if [ ! -x "build-bench/$1/build/pciannotate" ]; then
        rm -rf "build-bench/$1"
        mkdir -p "build-bench/$1/src"
        git archive "$1" | tar -x -C "build-bench/$1/src"
        cmake -S "build-bench/$1/src" -B "build-bench/$1/build" -DCMAKE_BUILD_TYPE=Release -DPCIANNOTATE_TESTS=OFF \
            -DBUILD_TESTING=OFF >/dev/null
        cmake --build "build-bench/$1/build" -j2 --target pciannotate >/dev/null
    fi
}
earlier 65655dd
earlier 2e8fa5a
python3 bench/run.py bench/data "$rounds" --program build-bench/default/pciannotate \
    --static build-bench/static/pciannotate "${musl[@]}" --old build-bench/65655dd/build/pciannotate \
    --t1old build-bench/2e8fa5a/build/pciannotate --rusage build-bench/default/rusage "$@"
