#include "WaveformDisplay.h"

#include "WidgetFonts.h"
#include "ui/DalkoPalette.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
    const juce::Colour viewFill       { 0xff0c0c0c };
    const juce::Colour viewOutline    { 0xff1a1a1a };
    const juce::Colour columnColour   { 0xff3a6f7e };
    const juce::Colour markerColour   { 0xff56daff };
    const juce::Colour bannerFill     { 0xeb1e1e1e };
    const juce::Colour relocateFill   { 0xff1e1e1e };

    constexpr float hitDistance = 5.0f;   // pixels around a marker that grab it
    constexpr float gapPixels = 4.0f;     // closest two markers may come, in pixels
    constexpr int bannerMillis = 3000;

}

WaveformDisplay::WaveformDisplay()
{
    relocateButton.setColour (juce::TextButton::buttonColourId, relocateFill);
    relocateButton.setColour (juce::TextButton::textColourOffId, dalkoSteel);
    relocateButton.onClick = [this]
    {
        if (onRelocate)
            onRelocate();
    };
    addChildComponent (relocateButton);
}

WaveformDisplay::~WaveformDisplay()
{
    stopTimer();
}

//==============================================================================
void WaveformDisplay::setWaveform (juce::Array<float> newPeaks, juce::Array<int> newMarkers, int length)
{
    peaks = std::move (newPeaks);
    markers = std::move (newMarkers);
    lengthInSamples = juce::jmax (length, 1);
    showMessage = false;
    stopTimer();
    repaint();
}

void WaveformDisplay::setMissingState (bool missing, const juce::String& fileName)
{
    if (missing == showMissing && fileName == missingFileName)
        return;

    showMissing = missing;
    missingFileName = fileName;
    relocateButton.setVisible (missing);
    resized();
    repaint();
}

void WaveformDisplay::setActiveSlice (int sliceIndex)
{
    if (sliceIndex == activeSlice)
        return;

    activeSlice = sliceIndex;
    repaint();
}

void WaveformDisplay::setAcceptedFileTypes (const juce::String& wildcards)
{
    acceptedExtensions.clear();
    for (auto pattern : juce::StringArray::fromTokens (wildcards, ";", {}))
    {
        pattern = pattern.trim().trimCharactersAtStart ("*");
        if (pattern.startsWithChar ('.') && pattern.length() > 1)
            acceptedExtensions.addIfNotAlreadyThere (pattern, true);
    }
}

void WaveformDisplay::showUnsupportedFile (const juce::String& fileName)
{
    showBanner ("UNSUPPORTED FILE FORMAT", fileName);
}

void WaveformDisplay::showBanner (const juce::String& title, const juce::String& detail)
{
    messageTitle = title;
    messageDetail = detail;
    showMessage = true;
    startTimer (bannerMillis);
    repaint();
}

bool WaveformDisplay::isAbletonLiveHost()
{
    static const bool cached = juce::PluginHostType().isAbletonLive();
    return cached;
}

void WaveformDisplay::timerCallback()
{
    showMessage = false;
    stopTimer();
    repaint();
}

//==============================================================================
float WaveformDisplay::markerX (int index) const
{
    return (float) markers[index] / (float) lengthInSamples * (float) getWidth();
}

int WaveformDisplay::markerAt (int x) const
{
    // Nearest marker strictly closer than the hit distance; ties go to the
    // lower index.
    int hit = -1;
    float best = hitDistance;

    for (int i = 0; i < markers.size(); ++i)
    {
        const auto d = std::abs (markerX (i) - (float) x);

        if (d < best)
        {
            best = d;
            hit = i;
        }
    }

    return hit;
}

int WaveformDisplay::sampleAtX (int x) const
{
    const auto wf = juce::jmax ((float) getWidth(), 1.0f);
    const auto pos = (int) ((float) x / wf * (float) lengthInSamples);
    return juce::jlimit (0, lengthInSamples - 1, pos);
}

int WaveformDisplay::gapInSamples() const
{
    const auto wf = juce::jmax ((float) getWidth(), 1.0f);
    return juce::jmax (1, (int) (gapPixels / wf * (float) lengthInSamples));
}

int WaveformDisplay::limitToNeighbours (int index, int position) const
{
    const auto gap = gapInSamples();
    const auto lo = markers[index - 1] + gap;
    const auto next = index + 1 < markers.size() ? markers[index + 1] : lengthInSamples;
    const auto hi = juce::jmax (next - gap, lo);

    return position < lo ? lo : juce::jmin (position, hi);
}

//==============================================================================
void WaveformDisplay::mouseMove (const juce::MouseEvent& e)
{
    const auto hit = markerAt (e.x);

    if (hit != hoverMarker)
    {
        hoverMarker = hit;
        repaint();
    }

    // The loop start highlights but cannot be moved.
    setMouseCursor (hit >= 1 ? juce::MouseCursor::LeftRightResizeCursor
                             : juce::MouseCursor::NormalCursor);
}

void WaveformDisplay::mouseExit (const juce::MouseEvent&)
{
    if (hoverMarker != -1)
    {
        hoverMarker = -1;
        repaint();
    }
}

void WaveformDisplay::mouseDown (const juce::MouseEvent& e)
{
    dragMarker = markerAt (e.x);
}

void WaveformDisplay::mouseDrag (const juce::MouseEvent& e)
{
    // The owner may have replaced the list since the press.
    if (dragMarker < 1 || dragMarker >= markers.size())
        return;

    markers.set (dragMarker, limitToNeighbours (dragMarker, sampleAtX (e.x)));
    repaint();
}

void WaveformDisplay::mouseUp (const juce::MouseEvent&)
{
    const auto released = dragMarker;
    dragMarker = -1;

    if (released < 1 || released >= markers.size())
        return;

    auto p = markers[released];

    if (snapPosition)
        p = limitToNeighbours (released, snapPosition (p));

    markers.set (released, p);
    repaint();

    if (onSlicesEdited)
        onSlicesEdited (markers);
}

void WaveformDisplay::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (peaks.isEmpty())
        return;

    dragMarker = -1;
    const auto hit = markerAt (e.x);

    if (hit >= 1)
    {
        markers.remove (hit);
    }
    else
    {
        auto pos = sampleAtX (e.x);

        if (snapPosition)
            pos = snapPosition (pos);

        int at = 0;
        while (at < markers.size() && markers[at] < pos)
            ++at;

        if (at == markers.size() || markers[at] != pos)
            markers.insert (at, pos);
    }

    hoverMarker = -1;
    repaint();

    if (onSlicesEdited)
        onSlicesEdited (markers);
}

//==============================================================================
bool WaveformDisplay::isInterestedInFileDrag (const juce::StringArray& files)
{
    if (isAbletonLiveHost())
        return false;

    for (auto& path : files)
        for (auto& extension : acceptedExtensions)
            if (path.endsWithIgnoreCase (extension))
                return true;

    return false;
}

void WaveformDisplay::fileDragEnter (const juce::StringArray&, int, int)
{
    fileDragOver = true;
    repaint();
}

void WaveformDisplay::fileDragExit (const juce::StringArray&)
{
    fileDragOver = false;
    repaint();
}

void WaveformDisplay::filesDropped (const juce::StringArray& files, int, int)
{
    fileDragOver = false;
    repaint();

    if (! onFileDropped)
        return;

    for (auto& path : files)
    {
        // Drag sources hand over absolute paths; anything else names no file.
        if (! juce::File::isAbsolutePath (path))
            continue;

        const juce::File file (path);

        if (file.existsAsFile())
        {
            onFileDropped (file);
            return;
        }
    }
}

//==============================================================================
void WaveformDisplay::resized()
{
    relocateButton.setBounds ((getWidth() - 168) / 2, getHeight() / 2 + 8, 168, 24);
}

void WaveformDisplay::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto centred = juce::Justification::centred;

    g.setColour (viewFill);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 3.0f);
    g.setColour (viewOutline);
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 3.0f, 1.0f);

    if (showMissing)
    {
        const auto m = (float) (getHeight() / 2);

        g.setColour (dalkoSpark);
        g.setFont (dkWidgetFont (12.0f, juce::Font::bold));
        g.drawText ("MISSING OR CORRUPT FILE", juce::Rectangle<float> (0.0f, m - 40.0f, w, 18.0f), centred, false);

        g.setColour (dalkoDim);
        g.setFont (dkWidgetFont (10.0f, juce::Font::plain));
        g.drawText (missingFileName.isNotEmpty() ? missingFileName : juce::String ("(no file name saved)"),
                    juce::Rectangle<float> (0.0f, m - 20.0f, w, 16.0f), centred, false);
    }
    else if (peaks.isEmpty())
    {
        g.setColour (dalkoDim);
        g.setFont (dkWidgetFont (12.0f, juce::Font::bold));
        const auto* hint = fileDragOver        ? "RELEASE TO LOAD"
                         : isAbletonLiveHost() ? "USE \"LOAD\" TO ADD DRUM LOOP"
                                               : "DROP A DRUM LOOP";
        g.drawText (hint, juce::Rectangle<float> (0.0f, 0.0f, w, h), centred, false);
    }
    else
    {
        const auto numMarkers = markers.size();

        if (activeSlice >= 0 && activeSlice < numMarkers)
        {
            const auto x0 = markerX (activeSlice);
            const auto x1 = activeSlice + 1 < numMarkers ? markerX (activeSlice + 1) : w;
            g.setColour (dalkoSpark.withAlpha ((juce::uint8) 0x1a));
            g.fillRect (juce::Rectangle<float> (x0, 0.0f, x1 - x0, h));
        }

        const auto numBins = peaks.size() / 2;

        if (numBins > 0)
        {
            const auto mid = 0.5f * h;
            const auto scale = 0.5f * h - 2.0f;
            g.setColour (columnColour);

            for (int x = 0; x < getWidth(); ++x)
            {
                const auto bin = juce::jlimit (0, numBins - 1, (int) ((float) x / w * (float) numBins));
                const auto yA = mid - peaks[2 * bin] * scale;
                const auto yB = mid - peaks[2 * bin + 1] * scale;
                const auto top = juce::jmin (yA, yB);
                const auto bottom = juce::jmax (yA, yB);

                if (bottom > top)
                    g.fillRect (juce::Rectangle<float> ((float) x, top, 1.0f, bottom - top));
            }
        }

        for (int i = 0; i < numMarkers; ++i)
        {
            const auto x = markerX (i);

            if (i == hoverMarker || i == dragMarker)
            {
                g.setColour (dalkoSpark);
                g.drawLine (x, 0.0f, x, h, 2.0f);
            }
            else if (i == activeSlice || i == activeSlice + 1)
            {
                g.setColour (dalkoSpark);
                g.drawLine (x, 0.0f, x, h, 1.5f);
            }
            else
            {
                g.setColour (markerColour);
                g.drawLine (x, 0.0f, x, h, 1.0f);
            }
        }
    }

    if (showMessage)
    {
        const auto bh = juce::jmin (h, 0.34f * h);
        const auto y0 = h - bh;

        g.setColour (bannerFill);
        g.fillRect (juce::Rectangle<float> (0.0f, y0, w, bh));
        g.setColour (dalkoSpark.withAlpha ((juce::uint8) 0x8c));
        g.drawLine (0.0f, y0, w, y0, 1.0f);

        g.setColour (dalkoSpark);
        g.setFont (dkWidgetFont (11.0f, juce::Font::bold));
        g.drawText (messageTitle, juce::Rectangle<float> (0.0f, y0, w, bh / 2.0f), centred, false);

        g.setColour (dalkoDim);
        g.setFont (dkWidgetFont (9.0f, juce::Font::plain));
        g.drawText (messageDetail, juce::Rectangle<float> (0.0f, y0 + bh / 2.0f, w, bh / 2.0f), centred, false);
    }
}
