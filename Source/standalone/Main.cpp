// The Standalone app's entry point: JUCE's own standalone application, started
// only once an X11 display answers. JUCE's windowing does not cope with a
// display it cannot open and dies with a segmentation fault and no word, which
// is all a user on ssh, or one with a mistyped DISPLAY, would otherwise see.
#include <juce_events/juce_events.h>

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// Defined by JUCE's standalone wrapper: makes its StandaloneFilterApp.
juce::JUCEApplicationBase* juce_CreateApplication();

int main (int argc, char* argv[])
{
    // The display JUCE opens: $DISPLAY, or ":0.0" when it is unset or empty.
    const char* fromEnvironment = std::getenv ("DISPLAY");
    const bool isSet = fromEnvironment != nullptr && *fromEnvironment != '\0';
    const std::string name = isSet ? fromEnvironment : ":0.0";

    // Two tries, as JUCE makes: a first open has been seen to fail now and then.
    Display* display = XOpenDisplay (name.c_str());
    if (display == nullptr)
        display = XOpenDisplay (name.c_str());

    if (display != nullptr)
    {
        XCloseDisplay (display);
    }
    else
    {
        if (isSet)
            std::fprintf (stderr, "%s needs an X11 display to show its window, and could not open display \"%s\" (set in DISPLAY).\n",
                          JucePlugin_Name, name.c_str());
        else
            std::fprintf (stderr, "%s needs an X11 display to show its window: DISPLAY is not set, and the default display \"%s\" could not be opened.\n",
                          JucePlugin_Name, name.c_str());

        std::fprintf (stderr, "Start it inside a desktop session, or over ssh with X forwarding (ssh -X).\n");
        return 1;
    }

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}
