// Test entry: a private HOME for this process, JUCE's message manager on the
// main thread, then GoogleTest.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <string>

int main (int argc, char** argv)
{
    // A private HOME: settings files and documents land in a throw-away folder.
    std::string tmpl = "/tmp/dalko-test-home-XXXXXX";
    if (char* dir = mkdtemp (tmpl.data()))
        setenv ("HOME", dir, 1);

    ::testing::InitGoogleTest (&argc, argv);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juceInit;
        result = RUN_ALL_TESTS();
    }

    juce::File (juce::String (tmpl.c_str())).deleteRecursively();
    return result;
}
