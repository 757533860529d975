# Sourced by the build scripts: sets `launcher` to the CMake arguments that
# route compiles through ccache when it is installed. Paths are made relative
# to the checkout so that build folders and clones share cache entries.
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="$PWD"
fi
