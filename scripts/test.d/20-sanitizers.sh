#!/usr/bin/env bash
# One clang build with AddressSanitizer and UBSan for everything (JUCE
# included), in build/asan, serving these checks:
#  - the editor widget tests: timers, callbacks and child components must
#    never touch a freed widget;
#  - the processor's host-thread tests: a processor destroyed on a host
#    thread while its timer ticks must never be touched once freed;
#  - the saved-state fuzzer, run for about a minute from a seed corpus made
#    here.
set -euo pipefail
cd "$(dirname "$0")/../.."

source scripts/lib/ccache.sh
source scripts/lib/sanitizers.sh

cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DDALKO_BUILD_FUZZ=ON -DDALKO_BUILD_TESTS=ON -DDALKO_BUILD_BENCH=OFF "${launcher[@]}"
cmake --build build/asan --target DalkoTests StateFuzzer -j "$(nproc)"

echo "-- widget tests under ASan and UBSan"
# Leak checking stays on: the widget tests leave nothing behind.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  xvfb-run -a ./build/asan/DalkoTests --gtest_filter='Widget*'

echo "-- processors saved, restored and destroyed from a host thread under ASan and UBSan"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  xvfb-run -a ./build/asan/DalkoTests --gtest_filter='ProcessorThreads.*'

echo "-- saved-state fuzzer"
corpus=build/asan/corpus
rm -rf "$corpus"
mkdir -p "$corpus"

# Seeds: the first byte selects the entry (0 state block, 1 patterns,
# 2 scene settings, 3 slices).
seed() { printf "$1" > "$corpus/$2"; }
seed '\x01'"3,-5,,2;;1;x,4" patterns
seed '\x02'"0.4,0,2,1,0,0,1,20,1,1;0.9,1,5,4,12,1,7,70,0.25,0,99;nan,1e999,-3" params
seed '\x02'"inf,1,inf,inf,inf,1,inf,inf,inf,1;-inf,0,-inf,-inf,-inf,0,-inf,-inf,-inf,0;1e30,1,1e30,1e30,1e30,1,1e30,1e30,1e30,1;-1e30,0,-1e30,-1e30,-1e30,0,-1e30,-1e30,-1e30,0" extremes
seed '\x03'"500,100,100,x;0,1000,2000,3999;-1,4000" slices
xml='<?xml version="1.0" encoding="UTF-8"?> <Parameters dalkoFile="/tmp/dalko-fuzz-loop.wav" dalkoPatterns="0,1,2;3,-1" dalkoSceneParams="0.4,1,2,2,0,0,1,20,1,1" dalkoSceneSlices="0,100,2000" dalkoActivePattern="3" dalkoLocks="1,0,1" dalkoEditScopeGlobal="1"><PARAM id="gain" value="-3"/><PARAM id="bars" value="2"/></Parameters>'
python3 - "$corpus/state" "$xml" <<'PY'
import struct, sys
text = sys.argv[2].encode()
open(sys.argv[1], "wb").write(b"\x00" + b"VC2!" + struct.pack("<I", len(text)) + text + b"\x00")
PY

# A throw-away HOME keeps the processor's settings file out of the user's.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

# ASan's leak check would report JUCE's process-lifetime singletons.
HOME="$home" ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
  ./build/asan/StateFuzzer -max_total_time=60 -max_len=4096 -artifact_prefix=build/asan/ -print_final_stats=1 "$corpus"
