/*
 * Builds and tears down the editor panel: the constructor styles the children, wires their
 * callbacks to handlers and adds them, and the destructor takes off the timer, mouse listeners and
 * theme. Parameter controls get their opening state from attachments or from the step selector
 * set-up, while presets, pads and playback go through click handlers. Order carries meaning: the
 * theme comes first, value text is replaced after the knobs are attached, the size is set once the
 * children exist, and the timer starts at the end. The callbacks capture this, so they are valid
 * just as long as the panel.
 */
#include "DalkoEditorContent.h"

#include "BinaryData.h"
#include "PluginProcessor.h"
#include "ui/DalkoPalette.h"
#include "ui/panel/ControlStyling.h"

namespace
{
    using TB = juce::TextButton;

    /** An accent with its alpha byte replaced, as the "on" face of a toggle. */
    juce::Colour onFace (juce::Colour accent, juce::uint8 alpha = 0xd9)
    {
        // The default 0xd9 is 217 of 255, about 85 per cent opaque, so a little of what lies
        // behind shows through.
        return accent.withAlpha (alpha);
    }

    /** The colours of a toggle that shows its "on" state in spark with black text. */
    void setSparkToggleColours (juce::TextButton& b, juce::Colour textOff)
    {
        b.setColour (TB::buttonOnColourId, onFace (dalkoSpark));
        b.setColour (TB::textColourOnId, juce::Colours::black);
        b.setColour (TB::textColourOffId, textOff);
    }

    void setLabel (juce::Label& label, const juce::String& text, juce::Colour colour)
    {
        label.setText (text, juce::dontSendNotification);
        label.setJustificationType (juce::Justification::centredLeft);
        label.setColour (juce::Label::textColourId, colour);
    }
}

std::unique_ptr<juce::Drawable> DalkoEditorContent::makeLogo (const void* data, size_t numBytes)
{
    // Null when the data cannot be read as an image, and that null is returned, so whoever draws
    // the logo has to test for it. The recolouring touches exact white; other colours in the
    // drawing stay as they are.
    auto drawable = juce::Drawable::createFromImageData (data, numBytes);

    if (drawable != nullptr)
        drawable->replaceColour (juce::Colours::white, juce::Colour (0xffa6a6a6));

    return drawable;
}

DalkoEditorContent::DalkoEditorContent (DalkoAudioProcessor& processorToUse)
    : processor (processorToUse),
      presetManager (processorToUse)
{
    // An opaque component must paint its whole area, since JUCE then skips whatever lies behind
    // it.
    setOpaque (true);
    // Set before the children are added, so they find this theme through their parent from the
    // start.
    setLookAndFeel (&theme);

    // Header and waveform, in the order the panel builds its children: the
    // snap callback is set after the audition button is added.
    addAndMakeVisible (waveform);
    waveform.onFileDropped = [this] (const juce::File& file) { handleFileDropped (file); };
    waveform.setAcceptedFileTypes (audioFilePattern());
    waveform.onSlicesEdited = [this] (const juce::Array<int>& markers) { handleSlicesEdited (markers); };
    waveform.onRelocate = [this] { handleRelocate(); };

    addAndMakeVisible (auditionButton);
    auditionButton.onClick = [this] { handleAuditionClicked(); };
    waveform.snapPosition = [this] (int position) { return handleSnapPosition (position); };

    loadButton.setButtonText ("LOAD");
    loadButton.onClick = [this] { handleLoadClicked(); };
    loadButton.onPopupClick = [this] { showLoadFolderMenu(); };
    addAndMakeVisible (loadButton);

    fileLabel.setJustificationType (juce::Justification::centredLeft);
    fileLabel.setColour (juce::Label::textColourId, dalkoDim);
    addAndMakeVisible (fileLabel);

    presetBox.setTextWhenNothingSelected ("-- no preset --");
    presetBox.onChange = [this] { handlePresetChosen(); };
    addAndMakeVisible (presetBox);
    refreshPresetList();

    saveButton.setButtonText ("SAVE");
    saveButton.onClick = [this] { doSavePreset(); };
    addAndMakeVisible (saveButton);

    deleteButton.setButtonText ("DEL");
    deleteButton.setColour (TB::textColourOffId, dalkoSpark);
    deleteButton.onClick = [this] { handleDeletePreset(); };
    addAndMakeVisible (deleteButton);

    // This ID makes drawLabel use the numbers font at height 14.
    tempoLabel.setComponentID ("num");
    tempoLabel.setColour (juce::Label::textColourId, dalkoSteel);
    tempoLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (tempoLabel);

    helpButton.setClickingTogglesState (true);
    helpButton.setColour (TB::buttonColourId, dalkoBgPanel);
    helpButton.setColour (TB::textColourOffId, dalkoDim);
    helpButton.setColour (TB::buttonOnColourId, onFace (dalkoSpark));
    helpButton.onClick = [this] { handleHelpClicked(); };
    addAndMakeVisible (helpButton);

    for (auto* arrow : { &undoButton, &redoButton })
    {
        arrow->setColour (TB::buttonColourId, dalkoBgPanel);
        arrow->setColour (TB::textColourOffId, dalkoDim);
        addAndMakeVisible (*arrow);
    }

    undoButton.onClick = [this] { handleUndoClicked(); };
    redoButton.onClick = [this] { handleRedoClicked(); };

    // Both listeners hear the panel and every component inside it.
    addMouseListener (&helpListener, true);
    addMouseListener (&undoGestureListener, true);

    addAndMakeVisible (helpOverlay);
    logo = makeLogo (BinaryData::pravik_logo_svg, static_cast<size_t> (BinaryData::pravik_logo_svgSize));

    // Knobs, each followed by its title.
    styleKnob (gainKnob,      gainLabel,      "GAIN",      "gain");
    styleKnob (pitchKnob,     pitchLabel,     "PITCH",     "pitch");
    styleKnob (attackKnob,    attackLabel,    "ATTACK",    "attack");
    styleKnob (releaseKnob,   releaseLabel,   "RELEASE",   "release");
    styleKnob (thresholdKnob, thresholdLabel, "THRESHOLD", "threshold");
    styleKnob (barsKnob,      barsLabel,      "BARS",      "bars");
    styleKnob (chanceKnob,    chanceLabel,    "CHANCE",    "chance");

    // The attachment gives the button its state; the text follows from it.
    sliceModeButton.setClickingTogglesState (true);
    setSparkToggleColours (sliceModeButton, dalkoText);
    addAndMakeVisible (sliceModeButton);
    sliceModeAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (processor.apvts, "sliceMode", sliceModeButton);
    // Read after the attachment has set the toggle. Read before it, the text would come from the
    // button's initial off state and show TRANSIENT even when the parameter is on.
    sliceModeButton.setButtonText (sliceModeButton.getToggleState() ? "GRID" : "TRANSIENT");

    styleStepSelector (gridDivSelector, gridDivLabel, "GRID DIV", "gridDiv");
    styleStepSelector (snapDivSelector, snapDivLabel, "SNAP DIV", "snapDiv");

    styleToggle (pitchPreserveButton, "PITCH PRESERVE", "pitchPreserve", dalkoSpark);
    styleToggle (reverseButton,       "REVERSE",        "reverse",       dalkoSpark);
    styleToggle (hostSyncButton,      "HOST SYNC",      "hostSync",      dalkoSpark);

    // No attachment is made for this toggle, so its state lives in the button and reaches no
    // parameter from here.
    snapGridButton.setButtonText ("SNAP GRID");
    snapGridButton.setClickingTogglesState (true);
    setSparkToggleColours (snapGridButton, dalkoDim);
    addAndMakeVisible (snapGridButton);

    playButton.setButtonText ("PLAY");
    playButton.setClickingTogglesState (true);
    setSparkToggleColours (playButton, dalkoSteel);
    // JUCE flips the toggle before it calls onClick, so the handler finds the new state already on
    // the button.
    playButton.onClick = [this] { handlePlayClicked(); };
    addAndMakeVisible (playButton);

    playModeButton.setClickingTogglesState (true);
    setSparkToggleColours (playModeButton, dalkoText);
    addAndMakeVisible (playModeButton);
    playModeAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (processor.apvts, "playMode", playModeButton);
    // The same order as for sliceModeButton: attachment first, then the text.
    playModeButton.setButtonText (playModeButton.getToggleState() ? "GATE" : "LATCH");

    setLabel (playModeLabel, "MODE", dalkoDim);
    addAndMakeVisible (playModeLabel);

    // The scope is shown as the processor holds it; nothing runs and nothing
    // is written back while the panel opens.
    editScopeButton.setClickingTogglesState (true);
    editScopeButton.setToggleState (processor.editScopeGlobal.load(), juce::dontSendNotification);
    setSparkToggleColours (editScopeButton, dalkoText);
    editScopeButton.setButtonText (editScopeButton.getToggleState() ? "GLOBAL" : "PER PAD");
    editScopeButton.onClick = [this] { handleEditScopeClicked(); };
    addAndMakeVisible (editScopeButton);

    setLabel (editScopeLabel, "EDIT", dalkoDim);
    addAndMakeVisible (editScopeLabel);
    setLabel (patternsLabel, "PATTERNS", dalkoSteel);
    addAndMakeVisible (patternsLabel);

    // Pads alternate spark and steel; each lock takes the other accent.
    for (int i = 0; i < (int) padButtons.size(); ++i)
    {
        // The index counts from 0 and the button text from 1, so odd-numbered pads are spark with
        // a steel lock and even-numbered ones the reverse.
        const auto colour = (i % 2 == 0) ? dalkoSpark : dalkoSteel;
        const auto lockColour = (i % 2 == 0) ? dalkoSteel : dalkoSpark;

        auto& pad = padButtons[(size_t) i];
        pad.setButtonText (juce::String (i + 1));
        pad.setComponentID ("num");
        // 0xe6 is 230 of 255, about 90 per cent, so a lit pad is slightly more solid than a lit
        // toggle.
        pad.setColour (TB::buttonOnColourId, onFace (colour, 0xe6));
        pad.setColour (TB::textColourOnId, juce::Colours::black);
        pad.setColour (TB::textColourOffId, colour);
        // i and colour are captured by value because they end with this turn of the loop, while
        // the click comes later.
        pad.onClick = [this, i, colour] { handlePadClicked (i, colour); };
        pad.onPopupClick = [this, i] { showPadContextMenu (i); };
        addAndMakeVisible (pad);

        // Indexed with the pad's own i, so lockButtons needs at least as many entries as
        // padButtons.
        auto& lock = lockButtons[(size_t) i];
        lock.lockColour = lockColour;
        lock.onClick = [this, i] { handleLockClicked (i); };
        addAndMakeVisible (lock);
    }

    shuffleButton.setButtonText ("SHUFFLE");
    shuffleButton.setColour (TB::textColourOffId, dalkoText);
    shuffleButton.flashColour = dalkoSteel;
    shuffleButton.onClick = [this] { handleShuffle(); };
    addAndMakeVisible (shuffleButton);

    randomizeButton.setButtonText ("RANDOMIZE");
    randomizeButton.setColour (TB::textColourOffId, dalkoText);
    randomizeButton.flashColour = dalkoSpark;
    randomizeButton.onClick = [this] { handleRandomize(); };
    addAndMakeVisible (randomizeButton);

    styleToggle (seqButton, "SEQ", "seqOn", dalkoSpark);
    // Added after the pads, so that JUCE's child order puts it in front of them.
    addAndMakeVisible (padFlashOverlay);

    // Attaching a slider installs the parameter's own value text; this
    // replaces it on every knob, so it has to come after the last attachment.
    dkApplyAdaptiveDecimals (*this);
    setupHelpText();
    watchControlGestures();

    // setSize calls resized() at once, so the children have to be in place by now.
    setSize (820, 620);

    // Last: no refresh tick may see a half-built panel.
    startTimer (33);
}

DalkoEditorContent::~DalkoEditorContent()
{
    // A menu still open closes with the editor rather than outliving its theme.
    theme.closeWindowsInTheme (this);
    // No tick may reach the panel once its members start to go.
    stopTimer();
    // JUCE keeps plain pointers to mouse listeners, so both are taken off while they still exist.
    removeMouseListener (&helpListener);
    removeMouseListener (&undoGestureListener);
    // The theme is a member and is destroyed before the Component base class, which would
    // otherwise still refer to it.
    setLookAndFeel (nullptr);
}
