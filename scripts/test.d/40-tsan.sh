#!/usr/bin/env bash
# ThreadSanitizer stage: the engine tests built once more with -fsanitize=thread,
# running the thread tests: the parameter listener's (host automation, the
# audio callback and the message thread's timer at once) and the host calls'
# (state methods and destruction from a host thread while the timer runs),
# and the slicing helpers' pool (instances holding it on several threads).
# Any report fails the stage.
set -euo pipefail
cd "$(dirname "$0")/../.."

source scripts/lib/ccache.sh
source scripts/lib/sanitizers.sh

cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DDALKO_SANITIZE=thread -DDALKO_BUILD_BENCH=OFF "${launcher[@]}"
cmake --build build/tsan -j "$(nproc)" --target DalkoTests

export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/tsan-suppressions.txt $symbolizer_option"

# Kernels with many ASLR bits map memory where ThreadSanitizer cannot shadow it;
# running without address randomisation avoids that where setarch allows it.
runner=()
if setarch "$(uname -m)" -R true 2>/dev/null; then
  runner=(setarch "$(uname -m)" -R)
fi

xvfb-run -a "${runner[@]}" ./build/tsan/DalkoTests --gtest_filter='ParameterListenerThreads.*:ProcessorThreads.*:HostCallThreads.*:ParallelWork.*'
