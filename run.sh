#!/usr/bin/env bash
# Installs what is missing, builds the program without sanitizers and tests into build-release/
# and starts it with the arguments given (./run.sh, ./run.sh some.ovf). The build uses all cores
# unless CMAKE_BUILD_PARALLEL_LEVEL says otherwise.
set -euo pipefail
# The program starts in the caller's directory, so that a file named relative to it is found.
root="$(cd "$(dirname "$0")" && pwd)"

"$root/packaging/install-missing.sh" "$root/packaging/debian-packages.txt" \
    "$root/packaging/debian-packages-run.txt"

build="$root/build-release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOV_SANITIZE=OFF -DOV_TESTS=OFF
cmake --build "$build" --target OrvalinFinance --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
# The heap takes large pages where the system offers them: a file of a million transactions then
# opens with a fraction of the page faults, which a fresh process pays for all its memory.
export GLIBC_TUNABLES="${GLIBC_TUNABLES:+$GLIBC_TUNABLES:}glibc.malloc.hugetlb=1"
exec "$build/Finance/OrvalinFinance" "$@"
