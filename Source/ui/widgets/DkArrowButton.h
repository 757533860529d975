#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The undo or redo button: a circular arrow over the look-and-feel's button
    background. Colours come from TextButton::buttonColourId (background)
    and TextButton::textColourOffId (arrow). Message thread only. */
class DkArrowButton : public juce::Button
{
public:
    /** redo false: the undo arrow; true: its mirror image, the redo arrow. */
    explicit DkArrowButton (bool redo);

protected:
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    bool isRedo;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DkArrowButton)
};
