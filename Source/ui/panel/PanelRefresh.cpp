#include "DalkoEditorContent.h"

#include "PluginProcessor.h"
#include "ui/DalkoPalette.h"
#include "ui/panel/ControlStyling.h"

// The 33 ms poll: the only way the engine's own changes reach the screen.
// Every write compares first (the framework's setters do so themselves), so
// an idle tick repaints nothing; none sends a notification, so no handler and
// no parameter attachment runs because of a refresh.

namespace
{
    /** Writes a selector's index only when it moved, without onStepChange. */
    void showStep (StepSlider& selector, const juce::RangedAudioParameter* parameter)
    {
        const auto index = dkSelectorIndexFor (parameter, selector.labels.size());

        if (index != selector.selectedIndex)
        {
            selector.selectedIndex = index;
            selector.repaint();
        }
    }

    void showToggle (juce::Button& button, bool on, const char* onText, const char* offText)
    {
        button.setToggleState (on, juce::dontSendNotification);
        button.setButtonText (button.getToggleState() ? onText : offText);
    }

    juce::String fileLine (bool missing, const juce::String& name, int sliceCount)
    {
        if (missing)
            return "MISSING: " + name;

        if (name.isNotEmpty())
            return name + "   |   " + juce::String (sliceCount) + " slices";

        return "no loop loaded";
    }
}

void DalkoEditorContent::timerCallback()
{
    auto& p = processor;

    tempoLabel.setText (juce::String (p.hostBpm.load(), 1) + " BPM", juce::dontSendNotification);

    undoButton.setEnabled (p.undoManager.canUndo());
    redoButton.setEnabled (p.undoManager.canRedo());

    // The overview is copied only when it was rebuilt since the last copy
    // (and on the first tick), holding the lock for the copies alone.
    const int version = p.slicingVersion.load();
    if (version != lastSlicingVersion)
    {
        lastSlicingVersion = version;

        juce::Array<std::pair<float, float>> pairs;
        juce::Array<int> starts;
        int length = 1;
        {
            const juce::ScopedLock sl (p.thumbLock);
            pairs = p.thumbPeaks;
            starts = p.thumbSliceStarts;
            length = p.thumbLength;
        }

        juce::Array<float> peaks;
        peaks.ensureStorageAllocated (pairs.size() * 2);
        for (const auto& pair : pairs)
        {
            peaks.add (pair.first);
            peaks.add (pair.second);
        }

        waveform.setWaveform (std::move (peaks), std::move (starts), length);
    }

    // The view compares both itself and does nothing when they match.
    const bool missing = p.sampleMissing.load();
    waveform.setMissingState (missing, p.sampleFileName);
    fileLabel.setText (fileLine (missing, p.sampleFileName, p.uiSliceCount.load()), juce::dontSendNotification);

    waveform.setActiveSlice (p.lastTriggeredSlice.load());

    // One reading of each serves both the pads and the header.
    const int active = p.activePattern.load();
    const bool muted = p.stopKeyHeld.load();

    for (int k = 0; k < DalkoAudioProcessor::numScenes; ++k)
    {
        padButtons[(size_t) k].setToggleState (k == active, juce::dontSendNotification);
        lockButtons[(size_t) k].setToggleState (p.padLocks[(size_t) k].load(), juce::dontSendNotification);
    }

    patternsLabel.setColour (juce::Label::textColourId, muted ? dalkoSpark : dalkoSteel);
    patternsLabel.setText ("PATTERNS - PAD " + juce::String (active + 1).paddedLeft ('0', 2) + (muted ? " - MUTED" : ""),
                           juce::dontSendNotification);

    // The attachments keep these two toggles' states; only the words follow.
    sliceModeButton.setButtonText (sliceModeButton.getToggleState() ? "GRID" : "TRANSIENT");

    showStep (gridDivSelector, p.apvts.getParameter ("gridDiv"));
    showStep (snapDivSelector, p.apvts.getParameter ("snapDiv"));

    playModeButton.setButtonText (playModeButton.getToggleState() ? "GATE" : "LATCH");

    showToggle (editScopeButton, p.editScopeGlobal.load(), "GLOBAL", "PER PAD");
    showToggle (playButton, p.freeRunRunning.load(), "STOP", "PLAY");
}
