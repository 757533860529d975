// Test entry: a private HOME for this process, JUCE's message manager on the
// main thread, then GoogleTest.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <cstdlib>
#include <string>

namespace
{
    XErrorHandler previousXErrorHandler = nullptr;

    /** Parallel test processes share one X server, and JUCE asks it about
        the window holding the input focus, which may be another process's
        window that is going away. The server then answers BadWindow, and
        Xlib's default handler ends the process. A host gives its plug-ins
        a handler of its own; this one passes over a vanished window and
        leaves every other error fatal. */
    int toleratingVanishedWindows (Display* display, XErrorEvent* event)
    {
        if (event->error_code == BadWindow)
            return 0;

        return previousXErrorHandler != nullptr ? previousXErrorHandler (display, event) : 0;
    }

    void tolerateVanishedWindows()
    {
        // JUCE loads Xlib at run time; so do the tests, from the same library.
        auto* lib = dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (lib == nullptr)
            return;

        using SetErrorHandler = XErrorHandler (*) (XErrorHandler);
        if (auto set = reinterpret_cast<SetErrorHandler> (dlsym (lib, "XSetErrorHandler")))
            previousXErrorHandler = set (toleratingVanishedWindows);
    }
}

int main (int argc, char** argv)
{
    // A private HOME: settings files and documents land in a throw-away folder.
    std::string tmpl = "/tmp/dalko-test-home-XXXXXX";
    if (char* dir = mkdtemp (tmpl.data()))
        setenv ("HOME", dir, 1);

    ::testing::InitGoogleTest (&argc, argv);
    tolerateVanishedWindows();

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juceInit;
        result = RUN_ALL_TESTS();
    }

    juce::File (juce::String (tmpl.c_str())).deleteRecursively();
    return result;
}
