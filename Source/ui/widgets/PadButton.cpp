#include "PadButton.h"

void PadButton::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
    {
        if (onPopupClick)
            onPopupClick();

        return;
    }

    juce::TextButton::mouseDown (e);
}

void PadButton::mouseUp (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
        return;

    juce::TextButton::mouseUp (e);
}
