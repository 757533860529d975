#include "PadButton.h"

namespace
{
    // JUCE counts a control-click as a popup click only on macOS; the pads
    // treat it as one everywhere.
    bool isPopupClick (const juce::MouseEvent& e)
    {
        return e.mods.isPopupMenu() || e.mods.isCtrlDown();
    }
}

void PadButton::mouseDown (const juce::MouseEvent& e)
{
    if (isPopupClick (e))
    {
        if (onPopupClick)
            onPopupClick();

        return;
    }

    juce::TextButton::mouseDown (e);
}

void PadButton::mouseUp (const juce::MouseEvent& e)
{
    if (isPopupClick (e))
        return;

    juce::TextButton::mouseUp (e);
}
