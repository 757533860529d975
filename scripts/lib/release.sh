# Sourced by run.sh and test.sh: configures build/release, the release build
# both of them use. They must configure it alike: any option one sets
# differently makes the other's next run reconfigure and relink everything.
# The tests and benchmarks are configured even for run.sh, which builds only
# the plug-in's targets: a second folder would mean building JUCE twice.
source scripts/lib/ccache.sh

configure_release() {
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DDALKO_BUILD_TESTS=ON -DDALKO_BUILD_BENCH=ON "${launcher[@]}"
}
