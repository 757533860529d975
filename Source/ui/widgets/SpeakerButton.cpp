/*
 * Shows one parsed icon in the middle of the button and recolours it to match the mouse state.
 * Each paint replaces the colour left by the one before, so the icon and its remembered colour
 * must change together.
 */
#include "SpeakerButton.h"

#include "ui/DalkoPalette.h"

#include <cstring>

namespace
{
    // A speaker and two sound waves to its right, all in the icon's base fill.
    const char* const speakerIconSvg =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" viewBox=\"0 0 86.66 73.15\">\n"
        "<path fill=\"#3e9bb7\" d=\"M0 24.58 L15.5 24.58 L38 4 L38 69.15 L15.5 48.57 L0 48.57 Z\"/>\n"
        "<path fill=\"#3e9bb7\" d=\"M53.43 18.19 A24 24 0 0 1 53.43 54.96 L49.57 50.36 A18 18 0 0 0 49.57 22.79 Z\"/>\n"
        "<path fill=\"#3e9bb7\" d=\"M62.43 7.46 A38 38 0 0 1 62.43 65.69 L58.57 61.09 A32 32 0 0 0 58.57 12.06 Z\"/>\n"
        "</svg>\n";

    // Must equal the fill in the SVG text, or the first replacement finds nothing to recolour.
    const juce::Colour iconBaseColour { 0xff3e9bb7 };
}

SpeakerButton::SpeakerButton()
    : juce::Button ("audition"),
      icon (juce::Drawable::createFromImageData (speakerIconSvg, std::strlen (speakerIconSvg))),
      iconColour (iconBaseColour)
{
    setTooltip ("Audition original file");
}

void SpeakerButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // JUCE returns null for image data it cannot parse; the button then stays clickable but draws
    // nothing.
    if (icon == nullptr)
        return;

    // Pressed is tested first because a pressed button is usually hovered as well.
    const auto c = shouldDrawButtonAsDown        ? dalkoSpark
                 : shouldDrawButtonAsHighlighted ? dalkoSteel.brighter (0.25f)
                                                 : dalkoSteel;

    icon->replaceColour (iconColour, c);
    iconColour = c;

    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // The icon keeps its proportions inside the middle half: a 40 by 20 button gives it 20 by 10
    // at (10, 5).
    icon->drawWithin (g, juce::Rectangle<float> (w / 4.0f, h / 4.0f, w / 2.0f, h / 2.0f),
                      juce::RectanglePlacement::centred, 1.0f);
}
