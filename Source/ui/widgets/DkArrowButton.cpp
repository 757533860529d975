/*
 * Draws an open arc with a triangular head at its end over the look-and-feel's background. The
 * arc's end angle also gives the head its place and direction, so undo and redo share one
 * computation and differ only in sign.
 */
#include "DkArrowButton.h"

#include <cmath>

namespace
{
    constexpr float arcEnd = 2.268928f;   // 130 degrees either side of twelve o'clock
}

DkArrowButton::DkArrowButton (bool redo)
    : juce::Button ({}), isRedo (redo)
{
}

void DkArrowButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    getLookAndFeel().drawButtonBackground (g, *this, findColour (juce::TextButton::buttonColourId),
                                           shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);

    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto cx = w * 0.5f;
    const auto cy = h * 0.5f;
    const auto r = 0.28f * juce::jmin (w, h);

    // Angles run clockwise from twelve o'clock; undo runs back over the top
    // to the lower left, redo forward to the lower right.
    const auto from = isRedo ? -arcEnd : arcEnd;
    const auto to = -from;

    // The off colour serves every state; a disabled button shows it at 40 percent of its alpha.
    auto colour = findColour (juce::TextButton::textColourOffId);
    if (! isEnabled())
        colour = colour.withMultipliedAlpha (0.4f);

    g.setColour (colour);

    juce::Path arc;
    arc.addCentredArc (cx, cy, r, r, 0.0f, from, to, true);
    g.strokePath (arc, juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    const auto d = isRedo ? 1.0f : -1.0f;
    // With angles clockwise from twelve and y growing downwards, a point on the circle is (sin,
    // -cos). At 130 degrees that is about (0.77, 0.64) times r from the centre, the lower right.
    const juce::Point<float> end (cx + r * std::sin (to), cy - r * std::cos (to));
    // The derivative of that point, a unit tangent; d reverses it for undo, whose angle decreases
    // along the arc.
    const juce::Point<float> travel (d * std::cos (to), d * std::sin (to));
    const juce::Point<float> normal (-travel.y, travel.x);
    const auto length = 0.85f * r;
    const auto base = 0.75f * r;

    // The head straddles the arc's end, half its length ahead and half behind.
    const auto tip = end + travel * (length / 2.0f);
    const auto back = end - travel * (length / 2.0f);
    const auto c1 = back + normal * (base / 2.0f);
    const auto c2 = back - normal * (base / 2.0f);

    juce::Path head;
    head.addTriangle (tip, c1, c2);
    g.fillPath (head);
}
