#include "PluginEditor.h"
#include "PluginProcessor.h"

#include "compat/OpenGLProbe.h"
#include "ui/DalkoPalette.h"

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

void DalkoAudioProcessorEditor::paint (juce::Graphics& g)
{
    // Only the margins a window of another shape leaves beside the panel.
    g.excludeClipRegion (content.getBoundsInParent());
    g.fillAll (dalkoBgDark);
}

void DalkoAudioProcessorEditor::resized()
{
    applyScale();
}

void DalkoAudioProcessorEditor::applyScale()
{
    boundsConstrainer.setFixedAspectRatio ((double) designWidth / (double) designHeight);

    const auto w = getWidth();
    const auto byWidth = (float) w / (float) designWidth;
    const auto h = roundHalfAway ((float) designHeight * byWidth);

    // Out of proportion: ask for the height that fits the width, once. A host
    // that accepts comes back here in proportion; one that keeps its own
    // shape comes back here with it while the request is still running.
    if (getHeight() != h && ! askingForHeight)
    {
        const juce::ScopedValueSetter<bool> asking (askingForHeight, true);
        setBounds (getX(), getY(), w, h);
        return;
    }

    // In proportion and wholly inside its parent, the width alone gives the
    // scale. Otherwise the host kept a window of its own shape, either as
    // the window's size or as a parent smaller than the window: the whole
    // panel at the scale that fits what is shown, centred in it.
    const auto shown = shownArea();
    auto s = byWidth;
    auto offset = juce::Point<int>();

    if (shown != juce::Rectangle<int> (0, 0, w, h))
    {
        s = juce::jmin ((float) shown.getWidth() / (float) designWidth, (float) shown.getHeight() / (float) designHeight);
        offset = shown.getPosition() + juce::Point<int> (roundHalfAway (((float) shown.getWidth() - (float) designWidth * s) * 0.5f),
                                                         roundHalfAway (((float) shown.getHeight() - (float) designHeight * s) * 0.5f));
    }

    content.setTransform (juce::AffineTransform::scale (s).translated (offset.toFloat()));
    content.setBounds (0, 0, designWidth, designHeight);
    cornerResizer.setBounds (shown.getRight() - cornerSize, shown.getBottom() - cornerSize, cornerSize, cornerSize);

    const auto stored = (double) s;
    processorRef.apvts.state.setProperty ("uiScale", stored, nullptr);

    if (auto* file = processorRef.globalUiSettings.file.get())
        file->setValue ("uiScale", stored);
}

void DalkoAudioProcessorEditor::parentSizeChanged()
{
    // A host may resize only the window around the editor.
    applyScale();
}

juce::Rectangle<int> DalkoAudioProcessorEditor::shownArea() const
{
    auto area = getLocalBounds();

    if (auto* parent = getParentComponent())
    {
        const auto inParent = area.getIntersection (getLocalArea (parent, parent->getLocalBounds()));
        if (! inParent.isEmpty())
            area = inParent;
    }

    return area;
}

void DalkoAudioProcessorEditor::timerCallback()
{
    stopTimer();

    const auto w = getWidth();
    const auto h = getHeight();
    setBounds (getX(), getY(), w + 1, h);
    setBounds (getX(), getY(), w, h);
}
