/*
 * Paints a fading glow over an ordinary text button. startFlash sets the level and starts the
 * timer, each tick lowers the level through dkDecayFlash, and the paint turns it into the glow's
 * alpha.
 */
#include "FlashButton.h"
#include "ui/widgets/FlashDecay.h"

namespace
{
    constexpr int tickMillis = 33;
    constexpr float decayPerTick = 0.05f;
}

FlashButton::~FlashButton()
{
    stopTimer();
}

void FlashButton::startFlash()
{
    flashLevel = 1.0f;
    startTimer (tickMillis);
    repaint();
}

void FlashButton::timerCallback()
{
    dkDecayFlash (flashLevel, decayPerTick, *this);
    // Also needed on the tick that reaches zero, to erase the last glow.
    repaint();
}

void FlashButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    juce::TextButton::paintButton (g, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);

    if (flashLevel > 0.001f)
    {
        g.setColour (flashColour.withAlpha (flashLevel * 0.85f));
        g.fillRoundedRectangle (0.5f, 0.5f, juce::jmax ((float) getWidth() - 1.0f, 0.0f),
                                juce::jmax ((float) getHeight() - 1.0f, 0.0f), 3.0f);
    }
}
