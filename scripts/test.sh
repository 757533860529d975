#!/usr/bin/env bash
# Builds the plug-in and every test binary, then runs the whole test suite.
# Usage: scripts/test.sh            (from the repository root)
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh
bash tests/scripts/install-deps-test.sh

jobs=$(nproc)
source scripts/lib/release.sh

echo "== Release build and tests"
configure_release
cmake --build build/release -j "$jobs"

# run.sh configures and builds the same folder: after this build it must find
# nothing to do, or switching between the two scripts rebuilds everything.
configure_release > /dev/null
again=$(cmake --build build/release --target Dalko_VST3 Dalko_LV2 Dalko_Standalone)
if ! grep -q "no work to do" <<< "$again"; then
  printf '%s\n' "$again" >&2
  echo "run.sh's build would redo work after this one" >&2
  exit 1
fi
# The tests run in parallel processes on one X server, and each opens the
# display before main (tests/ui/widgets/X11Atoms.cpp). Xvfb resets itself
# whenever its last client leaves, and a process connecting during a reset
# died of SIGPIPE before printing anything: -noreset keeps the server, and
# the atoms interned on it, from one test to the next.
(cd build/release && xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --output-on-failure -j "$jobs")

for stage in scripts/test.d/*.sh; do
  [ -e "$stage" ] || continue
  echo "== $(basename "$stage" .sh)"
  bash "$stage"
done

echo "All test stages passed."
