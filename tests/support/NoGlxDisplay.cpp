/*
 * Reruns tests of this same executable in a child process whose DISPLAY points at a private Xvfb
 * server started with GLX disabled; an environment variable lets the child recognise itself. The
 * child is launched only once the server has reported its display number, and the server is shut
 * down last.
 */
#include "support/NoGlxDisplay.h"

#include <cstdlib>

bool dalko::test::onDisplayWithoutGlx()
{
    const auto* value = std::getenv (noGlxDisplayVariable);
    return value != nullptr && juce::String (value) == "1";
}

juce::String dalko::test::runOnDisplayWithoutGlx (const juce::String& filter, int& exitCode, int timeoutMs)
{
    // Stays -1 unless the child finishes and its own exit code replaces it.
    exitCode = -1;

    // The server writes its display number to stdout once it accepts clients,
    // and ends by itself (removing its lock) when its last client has gone.
    juce::ChildProcess server;
    if (! server.start (juce::StringArray { "Xvfb", "-displayfd", "1", "-terminate", "-nolisten", "tcp",
                                            "-screen", "0", "1280x1024x24", "-extension", "GLX" },
                        juce::ChildProcess::wantStdOut))
        return {};

    juce::String number;
    const auto end = juce::Time::getMillisecondCounter() + 10000;
    while (! number.containsChar ('\n') && juce::Time::getMillisecondCounter() < end)
    {
        char buffer[32] = {};
        const auto n = server.readProcessOutput (buffer, sizeof (buffer) - 1);
        if (n <= 0)
            break;
        // The number may arrive in pieces, so only the newline ends it: "1" followed by "03\n" is
        // display 103, not 1.
        number << juce::String (buffer, (size_t) n);
    }

    number = number.trim();
    if (number.isEmpty() || ! number.containsOnly ("0123456789"))
    {
        server.kill();
        return {};
    }

    juce::ChildProcess child;
    const juce::StringArray command { "env", "DISPLAY=:" + number, juce::String (noGlxDisplayVariable) + "=1",
                                      juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
                                      "--gtest_filter=" + filter };
    juce::String output;
    if (child.start (command))
    {
        output = child.readAllProcessOutput();
        if (child.waitForProcessToFinish (timeoutMs))
            exitCode = (int) child.getExitCode();
        else
            child.kill();
    }

    // The server normally leaves with its last client; killing it covers a child that never
    // connected.
    if (! server.waitForProcessToFinish (5000))
        server.kill();

    return output;
}
