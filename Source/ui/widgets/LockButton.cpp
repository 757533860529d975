/*
 * Draws a toggle as a small box with a word beside it, both coloured by the button's own toggle
 * state.
 */
#include "LockButton.h"

#include "WidgetFonts.h"
#include "ui/DalkoPalette.h"

LockButton::LockButton()
    : juce::Button ("lock"), lockColour (dalkoSpark)
{
    setClickingTogglesState (true);
}

void LockButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto on = getToggleState();
    // The box is at most 9 pixels and shrinks in low buttons: a height of 20 gives s = 9 and y =
    // 5.5.
    const auto s = juce::jmin (9.0f, h - 1.0f);
    const auto y = h * 0.5f - s * 0.5f;

    if (on)
    {
        g.setColour (lockColour);
        g.fillRoundedRectangle (0.0f, y, s, s, 1.5f);
    }
    else
    {
        const auto side = juce::jmax (s - 1.0f, 0.0f);
        g.setColour (juce::Colour (shouldDrawButtonAsHighlighted ? 0xffaaaaaa : 0xff666666));
        // The stroke is centred on its path, so the half-pixel inset keeps the outline within the
        // filled box's square.
        g.drawRoundedRectangle (0.5f, y + 0.5f, side, side, 1.5f, 1.0f);
    }

    g.setColour (on ? lockColour : dalkoDim);
    g.setFont (dkWidgetFont (7.0f, juce::Font::plain));
    g.drawText ("lock", juce::Rectangle<float> (s + 3.0f, 0.0f, juce::jmax (w - (s + 3.0f), 0.0f), h),
                juce::Justification::centredLeft, false);
}
