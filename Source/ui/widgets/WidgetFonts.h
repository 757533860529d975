#pragma once

#include "compat/FontOptions.h"

/** The widgets' own text font: Verdana at a height and style, with the
    theme's extra kerning of 0.08. Message thread (fonts are made per paint). */
inline juce::Font dkWidgetFont (float height, int styleFlags)
{
    return dalko::makeFont (dalko::FontOptions ("Verdana", height, styleFlags).withKerningFactor (0.08f));
}
