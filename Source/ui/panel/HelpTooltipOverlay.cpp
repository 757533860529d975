#include "HelpTooltipOverlay.h"

HelpTooltipOverlay::HelpTooltipOverlay()
{
    setInterceptsMouseClicks (false, false);
}

void HelpTooltipOverlay::paint (juce::Graphics&)
{
}
