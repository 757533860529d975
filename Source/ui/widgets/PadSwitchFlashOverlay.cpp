/*
 * Tints its whole area with a colour whose alpha follows a level that the timer lowers to zero. A
 * new flash replaces both colour and level at once, even while one is fading.
 */
#include "PadSwitchFlashOverlay.h"
#include "ui/widgets/FlashDecay.h"

namespace
{
    constexpr int tickMillis = 33;
    constexpr float decayPerTick = 0.065f;
}

PadSwitchFlashOverlay::PadSwitchFlashOverlay()
{
    // The second false lets clicks pass child components too.
    setInterceptsMouseClicks (false, false);
    setOpaque (false);
}

PadSwitchFlashOverlay::~PadSwitchFlashOverlay()
{
    stopTimer();
}

void PadSwitchFlashOverlay::startFlash (juce::Colour colour)
{
    flashColour = colour;
    flashLevel = 1.0f;
    startTimer (tickMillis);
    repaint();
}

void PadSwitchFlashOverlay::timerCallback()
{
    dkDecayFlash (flashLevel, decayPerTick, *this);
    repaint();
}

void PadSwitchFlashOverlay::paint (juce::Graphics& g)
{
    if (flashLevel > 0.001f)
        g.fillAll (flashColour.withAlpha (flashLevel * 0.22f));
}
