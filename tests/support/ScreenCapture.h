#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace dalko::test
{
    /** What the display shows of a component that is on the desktop, read
        back from the X server (whatever rendered it: JUCE's software
        renderer or an OpenGL context). A null image when it cannot be read. */
    juce::Image captureFromScreen (juce::Component& onDesktop);
}
