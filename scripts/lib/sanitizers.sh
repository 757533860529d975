# Sourced by the sanitizer stages: points every sanitizer at llvm-14's
# llvm-symbolizer (package llvm-14, installed by scripts/install-deps.sh), so
# that any report comes with readable stacks. Stages that set *_OPTIONS of
# their own add "$symbolizer_option" to them.
symbolizer=/usr/lib/llvm-14/bin/llvm-symbolizer
if [ ! -x "$symbolizer" ]; then
  echo "llvm-symbolizer not found at $symbolizer: run ./scripts/install-deps.sh (package llvm-14)." >&2
  exit 1
fi
export ASAN_SYMBOLIZER_PATH="$symbolizer"
symbolizer_option="external_symbolizer_path=$symbolizer"
