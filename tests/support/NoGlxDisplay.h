#pragma once

#include <juce_core/juce_core.h>

namespace dalko::test
{
    /** Set (to "1") in the environment of a test run by runOnDisplayWithoutGlx. */
    constexpr const char* noGlxDisplayVariable = "DALKO_TEST_DISPLAY_WITHOUT_GLX";

    /** True inside a run started by runOnDisplayWithoutGlx. */
    bool onDisplayWithoutGlx();

    /** Runs the tests of this binary that match filter in a child process on
        a private Xvfb display that offers no GLX. Returns the child's output
        (empty when the display or the child could not be started) and sets
        exitCode. The display gets its number from the server itself, so
        several of these can start at once. */
    juce::String runOnDisplayWithoutGlx (const juce::String& filter, int& exitCode, int timeoutMs = 60000);
}
