#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A transparent layer over the whole panel, in front of every control, that
    draws the hover-help box. It never takes a mouse event, so everything
    under it works as if it were not there. The panel writes the two fields
    and repaints the areas that changed. Message thread only.
*/
class HelpTooltipOverlay : public juce::Component
{
public:
    HelpTooltipOverlay();

    void paint (juce::Graphics&) override;

    /** Where the box is drawn, in panel coordinates; empty while hidden. */
    juce::Rectangle<int> tooltipBox;
    /** The laid-out help text (the panel's); null while hidden. */
    const juce::TextLayout* tooltipLayout = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HelpTooltipOverlay)
};
