#!/usr/bin/env bash
# Builds the plug-in, installs the VST3 and LV2 bundles for this user's hosts
# (~/.vst3 and ~/.lv2) and starts the Standalone app.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

source scripts/lib/release.sh
configure_release
cmake --build build/release --target Dalko_VST3 Dalko_LV2 Dalko_Standalone -j "$(nproc)"

artefacts=build/release/Dalko_artefacts/Release
mkdir -p "$HOME/.vst3" "$HOME/.lv2"
rm -rf "$HOME/.vst3/Dalko.vst3" "$HOME/.lv2/Dalko.lv2"
cp -r "$artefacts/VST3/Dalko.vst3" "$HOME/.vst3/"
cp -r "$artefacts/LV2/Dalko.lv2" "$HOME/.lv2/"
echo "Installed Dalko.vst3 into ~/.vst3 and Dalko.lv2 into ~/.lv2"

if [ "${DALKO_NO_LAUNCH:-0}" = "1" ]; then exit 0; fi
exec "$artefacts/Standalone/Dalko"
