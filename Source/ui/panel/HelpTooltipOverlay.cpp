#include "HelpTooltipOverlay.h"

#include "ui/DalkoPalette.h"

HelpTooltipOverlay::HelpTooltipOverlay()
{
    setInterceptsMouseClicks (false, false);
}

void HelpTooltipOverlay::paint (juce::Graphics& g)
{
    if (tooltipBox.getWidth() <= 0 || tooltipBox.getHeight() <= 0 || tooltipLayout == nullptr)
        return;

    const auto r = tooltipBox.toFloat();
    g.setColour (dalkoBgPanel);
    g.fillRoundedRectangle (r, 4.0f);

    // The outline's centre runs half a unit inside, so its line stays in the box.
    const juce::Rectangle<float> outline (r.getX() + 0.5f, r.getY() + 0.5f,
                                          juce::jmax (0.0f, r.getWidth() - 1.0f), juce::jmax (0.0f, r.getHeight() - 1.0f));
    g.setColour (dalkoSpark.withAlpha ((juce::uint8) 0x8c));
    g.drawRoundedRectangle (outline, 4.0f, 1.0f);

    // The box is 18 units larger than the layout: 9 units of margin all round.
    tooltipLayout->draw (g, { r.getX() + 9.0f, r.getY() + 9.0f,
                              juce::jmax (0.0f, r.getWidth() - 9.0f), juce::jmax (0.0f, r.getHeight() - 9.0f) });
}
