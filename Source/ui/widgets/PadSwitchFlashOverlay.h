#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/DalkoPalette.h"

/** A transparent layer over the pattern pads that briefly tints the whole
    row in the colour of the pad just selected; the flash fades over 16 ticks
    of 33 ms. Clicks pass through to the pads. Message thread only. */
class PadSwitchFlashOverlay : public juce::Component,
                              private juce::Timer
{
public:
    PadSwitchFlashOverlay();
    ~PadSwitchFlashOverlay() override;

    /** Starts (or restarts) a flash in the given colour at full strength. */
    void startFlash (juce::Colour colour);

    void paint (juce::Graphics&) override;

private:
    friend struct WidgetTestProbe;

    void timerCallback() override;

    float flashLevel = 0.0f;
    juce::Colour flashColour { dalkoSteel };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadSwitchFlashOverlay)
};
