/*
 * Maps a horizontal mouse position to the nearest of several evenly spaced labelled steps, and
 * draws them with a pointer under the selected one. Press and drag share one path, which reports a
 * step only when it differs from the selected one. Mouse and paint use the same margin, so a step
 * is picked where it is drawn.
 */
#include "StepSlider.h"

#include "WidgetFonts.h"
#include "ui/DalkoPalette.h"

#include <cmath>

namespace
{
    constexpr float margin = 14.0f;
    const juce::Colour trackColour    { 0xff3a3a3a };
    const juce::Colour idleTickColour { 0xff555555 };
}

StepSlider::StepSlider() = default;

void StepSlider::mouseDown (const juce::MouseEvent& e)  { jumpToNearestStep (e.position.x); }
void StepSlider::mouseDrag (const juce::MouseEvent& e)  { jumpToNearestStep (e.position.x); }

void StepSlider::jumpToNearestStep (float px)
{
    const auto n = labels.size();

    if (n < 1)
        return;

    // The lower bound of 1 avoids dividing by zero or a negative span in a slider narrower than
    // its margins.
    const auto t = juce::jlimit (0.0f, 1.0f, (px - margin) / juce::jmax ((float) getWidth() - 2.0f * margin, 1.0f));
    // With 5 labels and a width of 228, px = 120 gives t = 0.53, and 4 * 0.53 = 2.12 rounds to
    // step 2.
    const auto index = (int) std::round ((float) (n - 1) * t);

    if (index == selectedIndex)
        return;

    // Stored before the callback runs, so a callback that reads the selection finds the new step.
    selectedIndex = index;
    repaint();

    if (onStepChange)
        onStepChange (index);
}

void StepSlider::paint (juce::Graphics& g)
{
    const auto n = labels.size();

    if (n < 1)
        return;

    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto span = w - 2.0f * margin;
    const auto labelBand = juce::jmin (h, 0.55f * h);
    const auto y = labelBand + (h - labelBand) * 0.5f;
    // A single label sits at the left margin; the test avoids dividing by zero.
    const auto stepT = [n] (int i) { return n > 1 ? (float) i / (float) (n - 1) : 0.0f; };

    g.setColour (trackColour);
    g.drawLine (margin, y, w - margin, y, 2.0f);

    for (int i = 0; i < n; ++i)
    {
        const auto x = margin + stepT (i) * span;
        const auto selected = i == selectedIndex;

        g.setColour (selected ? dalkoSteel : idleTickColour);
        g.drawLine (x, y - 5.0f, x, y + 5.0f, selected ? 2.0f : 1.2f);

        g.setColour (selected ? dalkoSteel : dalkoDim);
        g.setFont (selected ? dkWidgetFont (10.0f, juce::Font::bold) : dkWidgetFont (9.0f, juce::Font::plain));
        g.drawText (labels[i], juce::Rectangle<float> (x - 24.0f, 0.0f, 48.0f, labelBand),
                    juce::Justification::centred, false);
    }

    const auto p = margin + stepT (selectedIndex) * span;
    juce::Path pointer;
    pointer.addTriangle (p - 6.0f, y + 11.0f, p + 6.0f, y + 11.0f, p, y + 3.0f);
    g.setColour (dalkoSteel);
    g.fillPath (pointer);
}
