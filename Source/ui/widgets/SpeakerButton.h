#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The audition button: a speaker icon, steel at rest, brighter while
    hovered and spark while pressed. Clicks reach the owner through onClick.
    Message thread only. */
class SpeakerButton : public juce::Button
{
public:
    SpeakerButton();

protected:
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    friend struct WidgetTestProbe;

    // Parsed once; recoloured in place at each paint, so iconColour always
    // holds the colour the icon's fills have now.
    std::unique_ptr<juce::Drawable> icon;
    juce::Colour iconColour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpeakerButton)
};
