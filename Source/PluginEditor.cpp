#include "PluginEditor.h"
#include "PluginProcessor.h"

#include "compat/OpenGLProbe.h"

#include <cmath>

namespace
{
    constexpr int designWidth = 820;
    constexpr int designHeight = 620;
    constexpr float minScale = 0.5f;
    constexpr float maxScale = 2.0f;
    constexpr int cornerSize = 18;
    constexpr int nudgeDelayMs = 60;

    /** The scale the window opens at: "uiScale" of the state, 1 when absent,
        limited to 0.5 .. 2. A value that does not read as a finite number
        counts as 0, so the window opens at half size. */
    float openingScale (const juce::ValueTree& state)
    {
        auto s = (float) static_cast<double> (state.getProperty ("uiScale", 1.0));

        if (std::isnan (s))
            s = 0.0f;

        s = juce::jmin (s, maxScale);
        if (s < minScale)
            s = minScale;

        return s;
    }

    int roundHalfAway (float v)
    {
        return (int) std::lround (v);
    }
}

DalkoAudioProcessorEditor::DalkoAudioProcessorEditor (DalkoAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      processorRef (p),
      content (p),
      cornerResizer (this, &boundsConstrainer)
{
    setOpaque (true);

    // Where no context can be made, JUCE's software renderer paints the window.
    if (dalko::canCreateOpenGLContext())
        openGLContext.attachTo (*this);

    addAndMakeVisible (content);
    addAndMakeVisible (cornerResizer);
    cornerResizer.setAlwaysOnTop (true);

    content.onLayout = [this] { applyScale(); };

    boundsConstrainer.setMinimumSize (designWidth / 2, designHeight / 2);
    boundsConstrainer.setMaximumSize (designWidth * 2, designHeight * 2);

    // Host-resizable, with our own corner instead of the framework's.
    setResizable (true, false);
    setConstrainer (&boundsConstrainer);

    const auto s = openingScale (processorRef.apvts.state);
    setSize (roundHalfAway ((float) designWidth * s), roundHalfAway ((float) designHeight * s));

    startTimer (nudgeDelayMs);
}

DalkoAudioProcessorEditor::~DalkoAudioProcessorEditor()
{
    stopTimer();
    openGLContext.detach();
}

void DalkoAudioProcessorEditor::resized()
{
    applyScale();
}

void DalkoAudioProcessorEditor::applyScale()
{
    boundsConstrainer.setFixedAspectRatio ((double) designWidth / (double) designHeight);

    const auto s = (float) getWidth() / (float) designWidth;
    const auto h = roundHalfAway ((float) designHeight * s);

    // Out of proportion: fix the height; that resize comes back here.
    if (getHeight() != h)
    {
        setBounds (getX(), getY(), getWidth(), h);
        return;
    }

    content.setTransform (juce::AffineTransform::scale (s));
    content.setBounds (0, 0, designWidth, designHeight);
    cornerResizer.setBounds (getWidth() - cornerSize, getHeight() - cornerSize, cornerSize, cornerSize);

    const auto stored = (double) s;
    processorRef.apvts.state.setProperty ("uiScale", stored, nullptr);

    if (auto* file = processorRef.globalUiSettings.file.get())
        file->setValue ("uiScale", stored);
}

void DalkoAudioProcessorEditor::timerCallback()
{
    stopTimer();

    const auto w = getWidth();
    const auto h = getHeight();
    setBounds (getX(), getY(), w + 1, h);
    setBounds (getX(), getY(), w, h);
}
