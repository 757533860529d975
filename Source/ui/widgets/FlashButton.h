#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/DalkoPalette.h"

/** A text button that glows briefly in flashColour after it was used
    (SHUFFLE, RANDOMIZE). A flash starts at full strength and fades out over
    20 ticks of 33 ms. Message thread only. */
class FlashButton : public juce::TextButton,
                    private juce::Timer
{
public:
    using juce::TextButton::TextButton;
    ~FlashButton() override;

    /** Colour of the glow. */
    juce::Colour flashColour { dalkoSteel };

    /** Starts (or restarts) a flash at full strength. */
    void startFlash();

protected:
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    friend struct WidgetTestProbe;

    void timerCallback() override;

    float flashLevel = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FlashButton)
};
