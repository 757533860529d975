#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A text button whose popup-menu click (right button, or a click with the
    control key) runs onPopupClick instead of pressing it. The LOAD button
    and the pattern pads are pad buttons. Message thread only. */
class PadButton : public juce::TextButton
{
public:
    using juce::TextButton::TextButton;

    /** Run on a popup-menu click instead of a press. */
    std::function<void()> onPopupClick;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadButton)
};
