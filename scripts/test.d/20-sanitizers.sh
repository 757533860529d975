#!/usr/bin/env bash
# One clang build with AddressSanitizer and UBSan for everything (JUCE
# included), in build/asan, serving these checks:
#  - the editor widget tests: timers, callbacks and child components must
#    never touch a freed widget;
#  - the processor's host-thread tests: a processor destroyed on a host
#    thread while its timer ticks must never be touched once freed;
#  - loop files (FLAC, AIFF and Ogg among them, crafted ones too) loaded
#    under both;
#  - the saved-state fuzzer, run for about a minute, the preset-file fuzzer
#    and the loop-file fuzzer, each run for half a minute, each from a seed
#    corpus made here; the loop-file fuzzer under memory limits, so that an
#    allocation a header drives fails the stage.
# UBSan skips exactly the reports of tests/ubsan-suppressions.txt (JUCE's).
set -euo pipefail
cd "$(dirname "$0")/../.."

source scripts/lib/ccache.sh
source scripts/lib/sanitizers.sh

cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DDALKO_BUILD_FUZZ=ON -DDALKO_BUILD_TESTS=ON -DDALKO_BUILD_BENCH=OFF "${launcher[@]}"
cmake --build build/asan --target DalkoTests StateFuzzer PresetFuzzer LoopFileFuzzer -j "$(nproc)"

ubsan_suppressions="suppressions=$PWD/tests/ubsan-suppressions.txt"

echo "-- widget and editor tests under ASan and UBSan"
# Leak checking stays on: the widget and editor tests leave nothing behind.
# Their display has no GLX, so the editor paints through JUCE's software
# renderer: Mesa's driver and JUCE 7's GL context keep a few allocations of
# their own to the end of the process.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:$ubsan_suppressions \
  xvfb-run -a -s "-screen 0 1280x1024x24 -extension GLX" ./build/asan/DalkoTests --gtest_filter='Widget*:Panel*:Editor*:Preset*'

echo "-- the editor windows on Mesa's OpenGL under ASan and UBSan"
# The same windows with their GL context and render thread: freed memory is
# still caught; leak checking is off for the GL driver's allocations.
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:strict_string_checks=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:$ubsan_suppressions \
  xvfb-run -a ./build/asan/DalkoTests --gtest_filter='EditorLifecycle*:EditorOpenGL*:EditorWindow*'

echo "-- processors saved, restored and destroyed from a host thread under ASan and UBSan"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:$ubsan_suppressions \
  xvfb-run -a ./build/asan/DalkoTests --gtest_filter='ProcessorThreads.*'

echo "-- numbers read from saved states under UBSan"
# JUCE's number reader overflows an int on exponents of ten digits or more.
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:$ubsan_suppressions \
  ./build/asan/DalkoTests --gtest_filter='SceneStrings.NumberFormats:SavedState.ExponentsTooLong*'

echo "-- loop files loaded and states restored under ASan and UBSan"
# Real FLAC, AIFF and Ogg loops, crafted loops and states of every kind, and
# the saved-state and scene-string readers.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:$ubsan_suppressions \
  xvfb-run -a ./build/asan/DalkoTests --gtest_filter='LoadFile*:HostileLoops.*:HostileStates.*:SavedState*:SceneStrings*'

echo "-- editor panel flow tests under ASan and UBSan"
# They open the real editor; see tests/lsan-suppressions.txt for the one
# allocation of Mesa's that full unwinding lets the leak check set aside.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:fast_unwind_on_malloc=0 \
LSAN_OPTIONS=suppressions=$PWD/tests/lsan-suppressions.txt \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:$ubsan_suppressions \
  xvfb-run -a ./build/asan/DalkoTests --gtest_filter='PanelFlow*'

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
seed '\x02'"1e3099999999999999,1,2,1e-99999999999,0,0,1,20,1,1" hugeexponents
seed '\x03'"500,100,100,x;0,1000,2000,3999;-1,4000" slices
xml='<?xml version="1.0" encoding="UTF-8"?> <Parameters dalkoFile="/tmp/dalko-fuzz-loop.wav" dalkoPatterns="0,1,2;3,-1" dalkoSceneParams="0.4,1,2,2,0,0,1,20,1,1" dalkoSceneSlices="0,100,2000" dalkoActivePattern="3" dalkoLocks="1,0,1" dalkoEditScopeGlobal="1"><PARAM id="gain" value="-3"/><PARAM id="bars" value="2"/></Parameters>'
# The same state once more with exponents too long for JUCE's number reader.
huge=${xml//value=\"-3\"/value=\"1e3099999999999\"}
huge=${huge//dalkoSceneParams=\"0.4/dalkoSceneParams=\"4e-77777777777}
# The parameter tree finds a parameter's child by its id, whatever its tag.
retagged=${huge//<PARAM id=\"gain\"/<Value id=\"gain\"}
# JUCE's parser never returns from an instruction inside the root.
instruction=${xml//<PARAM id=\"bars\"/ <?pi?>text<PARAM id=\"bars\"}
python3 - "$corpus" "$xml" "$huge" "$retagged" "$instruction" <<'PY'
import struct, sys
head = '<?xml version="1.0" encoding="UTF-8"?> <Parameters dalkoActivePattern="3"'
hostile = (
    # Deep nesting, nesting hidden behind quoted closers, many attributes and
    # entities, a document type, and step- and group-heavy patterns.
    ("state-deep", head + ">" + "<a>" * 600 + "</a>" * 600 + "</Parameters>"),
    ("state-quoted-closers", head + ">" + '<a b="/>">' * 12 + "</a>" * 12 + "</Parameters>"),
    ("state-attributes", head + "".join(' a%d="1"' % i for i in range(300)) + "/>"),
    ("state-entities", head + ' dalkoFile="/' + "&amp;&#233;" * 300 + '"/>'),
    ("state-doctype", '<!DOCTYPE Parameters [<!ENTITY e "x">]>' + head + ' dalkoFile="&e;"/>'),
    ("state-steps", head + ' dalkoPatterns="' + "1," * 1500 + '-7;;3"/>'),
    ("state-groups", head + ' dalkoPatterns="' + "1;" * 1500 + '2"/>'),
)
for name, xml in (("state", sys.argv[2]), ("state-huge-exponents", sys.argv[3]), ("state-retagged", sys.argv[4]),
                  ("state-instruction", sys.argv[5])) + hostile:
    text = xml.encode()
    open(sys.argv[1] + "/" + name, "wb").write(b"\x00" + b"VC2!" + struct.pack("<I", len(text)) + text + b"\x00")
PY

# A throw-away HOME keeps the processor's settings file out of the user's.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

# ASan's leak check would report JUCE's process-lifetime singletons. A fixed
# seed makes each run retrace the same inputs: longer campaigns with other
# seeds are for a developer's machine, and what they find becomes a seed here.
HOME="$home" ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:$ubsan_suppressions \
  ./build/asan/StateFuzzer -seed=1 -timeout=10 -max_total_time=60 -max_len=4096 -artifact_prefix=build/asan/ -print_final_stats=1 "$corpus"

echo "-- preset-file fuzzer"
presets=build/asan/preset-corpus
rm -rf "$presets"
mkdir -p "$presets"
# Seeds: a preset as the plug-in writes it (CR LF, wrapped attributes), a
# legacy one without scene settings, one of odd values, one of exponents too
# long for JUCE's number reader, and one with an instruction inside its root.
pseed() { printf '%s' "$1" > "$presets/$2"; }
pseed $'<?xml version="1.0" encoding="UTF-8"?>\r\n\r\n<Parameters uiScale="1.0" dalkoSceneParams="0.4,0,2,1,0,0,1,20,1,1;0.9,1,5,4,12,1,7,70,0.25,0"\r\n            dalkoSceneSlices="0,1000,2000;0,500" dalkoPatterns="0,1,2;3,-1,0"\r\n            dalkoSamplePath="/tmp/dalko-preset-fuzz-loop.wav">\r\n  <PARAM id="gain" value="-3.0"/>\r\n  <PARAM id="bars" value="2.0"/>\r\n  <PARAM id="sliceMode" value="1.0"/>\r\n</Parameters>\r\n' written
pseed $'<?xml version="1.0"?>\n<parameters dalkoSamplePath="">\n  <!-- legacy -->\n  <PARAM id="threshold" value="0.25"/><PARAM id="gridDiv" value="4"/><PARAM id="pitch" value="7"/>\n</parameters>\n' legacy
pseed $'<Parameters dalkoSceneParams="" dalkoSamplePath="rel/x.wav"><PARAM id="gain" value="nan"/><PARAM id="pitch" value="1e39"/><PARAM id="attack" value="-inf"/><PARAM id="bogus" value="1"/><X id="gain" value="&amp;&#60;"/>text</Parameters>' odd
pseed $'<Parameters uiScale="2e99999999999" dalkoSceneParams="1e-3099999999999,0,2,1,0,0,1,20,1,1"><PARAM id="gain" value="-1e12345678901"/></Parameters>' huge
pseed $'<Parameters>  <?pi?>text<PARAM id="gain" value="6"/></Parameters>' instruction
# Nesting, entities and a step-heavy pattern, and loops that are no loop.
pseed "<Parameters>$(printf '<a>%.0s' {1..80})$(printf '</a>%.0s' {1..80})</Parameters>" deep
pseed "<Parameters dalkoSamplePath=\"/$(printf '&amp;%.0s' {1..300})\"/>" entities
pseed "<Parameters dalkoSceneParams=\"\" dalkoPatterns=\"$(printf '1,%.0s' {1..2000})2\"/>" steps
pseed $'<Parameters dalkoSamplePath="/dev/zero" dalkoSceneParams=""/>' device

HOME="$home" ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:$ubsan_suppressions \
  ./build/asan/PresetFuzzer -seed=1 -timeout=10 -max_total_time=30 -max_len=16384 -artifact_prefix=build/asan/preset- -print_final_stats=1 "$presets"

echo "-- loop-file fuzzer"
loops=build/asan/loop-corpus
rm -rf "$loops"
mkdir -p "$loops"
# Seeds (first byte 0 WAV, 1 AIFF): true headers, headers claiming far more
# frames than they hold, 2,881 channels, a frame wider than JUCE's read
# buffer, and float data holding NaN and infinities.
python3 - "$loops" <<'PY'
import struct, sys
def wav(fmt, ch, bits, rate, data_bytes, payload):
    frame = ch * bits // 8
    fmt_chunk = struct.pack("<HHIIHH", fmt, ch, rate, (rate * frame) & 0xffffffff, frame & 0xffff, bits)
    return (b"RIFF" + struct.pack("<I", 36 + len(payload)) + b"WAVEfmt " + struct.pack("<I", 16) + fmt_chunk
            + b"data" + struct.pack("<I", data_bytes) + payload)
def aiff(ch, bits, frames, ssnd_bytes, payload):
    comm = struct.pack(">hIh", ch, frames, bits) + bytes([0x40, 0x0e, 0xac, 0x44, 0, 0, 0, 0, 0, 0])
    return (b"FORM" + struct.pack(">I", 46 + len(payload)) + b"AIFFCOMM" + struct.pack(">I", 18) + comm
            + b"SSND" + struct.pack(">III", ssnd_bytes, 0, 0) + payload)
nan, inf = float("nan"), float("inf")
floats = struct.pack("<8f", 0.5, nan, inf, -inf, -0.25, nan, 0.0, 1.0)
seeds = {
    "wav": b"\x00" + wav(1, 2, 16, 44100, 400, bytes(range(200)) * 2),
    "wav-claim": b"\x00" + wav(1, 1, 8, 44100, 0x7fffffff, b""),
    "wav-claim-data": b"\x00" + wav(1, 2, 16, 44100, 4000000000, b"\x11" * 400),
    "wav-channels": b"\x00" + wav(1, 2881, 16, 44100, 5762, bytes(5762)),
    "wav-wide-frame": b"\x00" + wav(1, 1, 65535, 44100, 8191, bytes(64)),
    "wav-float": b"\x00" + wav(3, 2, 32, 44100, len(floats), floats),
    # An extensible format chunk of 8,959 channels, whose channel layout JUCE builds while opening it.
    "wav-extensible": bytes.fromhex("005249464663fffffa57415645666d742010010300feffff222222222222d30000000000000000000000000040000000000000000000"),
    "aiff": b"\x01" + aiff(2, 16, 100, 408, b"\x22" * 400),
    "aiff-claim": b"\x01" + aiff(2, 16, 1000000000, 0x7ffffff0, b""),
    "aiff-channels": b"\x01" + aiff(2881, 16, 1, 5770, bytes(5762)),
}
for name, data in seeds.items():
    open(sys.argv[1] + "/" + name, "wb").write(data)
PY

# Any one allocation above 256 MB, or 2 GB in all, fails the run: a few
# kilobytes of header must never cost that.
HOME="$home" ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:$ubsan_suppressions \
  ./build/asan/LoopFileFuzzer -seed=1 -timeout=10 -max_total_time=30 -max_len=8192 -rss_limit_mb=2048 -malloc_limit_mb=256 \
  -artifact_prefix=build/asan/loop- -print_final_stats=1 "$loops"
