#!/usr/bin/env bash
# The editor widget tests once more under AddressSanitizer and UBSan: timers,
# callbacks and child components must never touch a freed widget.
# Uses its own build tree (build/asan), which other sanitizer stages may share.
set -euo pipefail
cd "$(dirname "$0")/../.."

source scripts/lib/ccache.sh

cmake -S . -B build/asan -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DDALKO_SANITIZE=address,undefined \
  -DDALKO_BUILD_BENCH=OFF \
  "${launcher[@]}"
cmake --build build/asan -j "$(nproc)" --target DalkoTests

# Leak checking stays on: the widget tests leave nothing behind.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
xvfb-run -a ./build/asan/DalkoTests --gtest_filter='Widget*'
