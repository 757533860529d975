#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Picks one of a few labelled steps on a horizontal track: labels above,
    a tick per step, a pointer under the selected one. A click or drag jumps
    to the nearest step. The owner writes labels and selectedIndex directly
    (no callback then) and repaints. Message thread only. */
class StepSlider : public juce::Component
{
public:
    StepSlider();

    /** Called with the new index after the user picked another step. */
    std::function<void (int)> onStepChange;
    /** One text per step; the number of steps is the number of labels. */
    juce::StringArray labels;
    /** The selected step. */
    int selectedIndex = 0;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    void jumpToNearestStep (float px);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StepSlider)
};
