#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The small toggle under a pattern pad: a square box and the word "lock",
    filled in lockColour while locked. Message thread only. */
class LockButton : public juce::Button
{
public:
    LockButton();

    /** Colour of the filled box and of the word while locked. */
    juce::Colour lockColour;

protected:
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LockButton)
};
