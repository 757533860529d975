#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "ui/DalkoLookAndFeel.h"
#include "ui/panel/DalkoPresetManager.h"
#include "ui/panel/HelpTooltipOverlay.h"
#include "ui/widgets/DkArrowButton.h"
#include "ui/widgets/FlashButton.h"
#include "ui/widgets/LockButton.h"
#include "ui/widgets/PadButton.h"
#include "ui/widgets/PadSwitchFlashOverlay.h"
#include "ui/widgets/SpeakerButton.h"
#include "ui/widgets/StepSlider.h"
#include "ui/widgets/WaveformDisplay.h"

#include <array>
#include <functional>
#include <memory>
#include <unordered_map>

class DalkoAudioProcessor;

/**
    The editor's one panel: 820 x 620 logical pixels holding every control of
    the plug-in as a plain member, bound to the host parameters and to the
    processor's fields. The window shows it scaled as a whole, so every size
    in here is a base size at scale 1.

    The controls are public: they are the names the window, the handlers and
    the tests share. What the panel does with them lives in files by concern:
    construction and teardown (DalkoEditorContent.cpp), layout and painting
    (PanelLayout.cpp), styling (ControlStyling.cpp), the 33 ms refresh
    (PanelRefresh.cpp), the pads (PadActions.cpp), the transport, scope and
    undo controls (TransportControls.cpp), marker editing
    (WaveformEditing.cpp), file loading (FileFlows.cpp), presets
    (PanelPresets.cpp) and hover help (HoverHelp.cpp).

    Everything here runs on the message thread.
*/
class DalkoEditorContent : public juce::Component,
                           private juce::Timer
{
public:
    /** Reports every mouse move, enter and exit inside the panel to the hover help. */
    class HelpMouseListener : public juce::MouseListener
    {
    public:
        explicit HelpMouseListener (DalkoEditorContent& ownerToUse) : owner (ownerToUse) {}

        void mouseMove (const juce::MouseEvent&) override;
        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;

        DalkoEditorContent& owner;
    };

    /** Starts a new undo transaction at every mouse press inside the panel. */
    class UndoGestureListener : public juce::MouseListener
    {
    public:
        explicit UndoGestureListener (DalkoEditorContent& ownerToUse) : owner (ownerToUse) {}

        void mouseDown (const juce::MouseEvent&) override;

        DalkoEditorContent& owner;
    };

    /** Builds the whole panel at 820 x 620 and starts its 33 ms refresh. */
    explicit DalkoEditorContent (DalkoAudioProcessor& processorToUse);
    ~DalkoEditorContent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The header logo from SVG (or image) data, its white recoloured grey;
        null when the data yields no drawing. */
    static std::unique_ptr<juce::Drawable> makeLogo (const void* data, size_t numBytes);

    //==============================================================================
    // Members in construction order; destroyed in reverse, so each parameter
    // attachment goes before its control and the theme after every control.

    /** Run at the end of every layout pass when set (the window re-applies its scale). */
    std::function<void()> onLayout;

    DalkoAudioProcessor& processor;
    DalkoLookAndFeel theme;
    DalkoPresetManager presetManager;

    WaveformDisplay waveform;
    SpeakerButton auditionButton;
    PadButton loadButton;
    juce::TextButton saveButton, deleteButton;
    juce::ComboBox presetBox;
    juce::Label fileLabel, tempoLabel;
    juce::TextButton helpButton { "?" };
    DkArrowButton undoButton { false }, redoButton { true };

    juce::Slider gainKnob, pitchKnob, attackKnob, releaseKnob, thresholdKnob, barsKnob, chanceKnob;
    juce::Label gainLabel, pitchLabel, attackLabel, releaseLabel, thresholdLabel, barsLabel, chanceLabel;

    juce::TextButton sliceModeButton;
    StepSlider gridDivSelector, snapDivSelector;
    juce::Label gridDivLabel, snapDivLabel;
    juce::TextButton pitchPreserveButton, reverseButton, hostSyncButton, snapGridButton, playButton, playModeButton;
    juce::Label playModeLabel;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> playModeAttachment;
    juce::TextButton editScopeButton;
    juce::Label editScopeLabel, patternsLabel;
    std::array<PadButton, 12> padButtons;
    std::array<LockButton, 12> lockButtons;
    FlashButton shuffleButton, randomizeButton;
    juce::TextButton seqButton;
    PadSwitchFlashOverlay padFlashOverlay;

    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>
        gainAttachment, pitchAttachment, attackAttachment, releaseAttachment,
        thresholdAttachment, barsAttachment, chanceAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>
        pitchPreserveAttachment, reverseAttachment, hostSyncAttachment, seqOnAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> sliceModeAttachment;

    std::unique_ptr<juce::FileChooser> fileChooser, folderChooser;

    int lastSlicingVersion = -1;

    bool helpMode = false;
    juce::String currentHelpText;
    juce::Rectangle<int> currentHelpBox;
    juce::TextLayout helpLayout;
    std::unordered_map<const juce::Component*, juce::String> helpTexts;
    HelpMouseListener helpListener { *this };
    HelpTooltipOverlay helpOverlay;
    UndoGestureListener undoGestureListener { *this };

    /** The maker's logo, recoloured grey; null when its data could not be read. */
    std::unique_ptr<juce::Drawable> logo;

private:
    /** Lets the panel tests drive the refresh and the handlers directly. */
    friend struct DalkoEditorContentTestAccess;

    void timerCallback() override;

    //==============================================================================
    // Styling (ControlStyling.cpp)
    void styleKnob (juce::Slider& knob, juce::Label& title, const juce::String& titleText, const juce::String& paramID);
    void updateKnobAccent (juce::Slider& knob, const juce::String& paramID);
    void styleToggle (juce::TextButton& button, const juce::String& text, const juce::String& paramID, juce::Colour accent);
    void styleStepSelector (StepSlider& selector, juce::Label& title, const juce::String& titleText, const juce::String& paramID);

    /** The member a knob's or a toggle's attachment is kept in; null for an ID without one. */
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>* sliderAttachmentFor (const juce::String& paramID);
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>* buttonAttachmentFor (const juce::String& paramID);

    //==============================================================================
    // Pattern pads (PadActions.cpp)
    void handlePadClicked (int index, juce::Colour colour);
    void handleLockClicked (int index);
    void showPadContextMenu (int pad);
    void handlePadMenuResult (int pad, int result);
    void handleShuffle();
    void handleRandomize();

    /** Shows a pad menu and hands its result (0 when dismissed) to the
        callback once it closes. Empty: JUCE's asynchronous menu at the mouse.
        The pad tests put a stand-in here to pick items without a real menu. */
    std::function<void (const juce::PopupMenu&, std::function<void (int)>)> padMenuPresenter;

    /** Lets the pad, transport and undo tests pick menu items and tick the refresh. */
    friend struct DalkoPadPanelTestAccess;

    //==============================================================================
    // Transport, scope and undo (TransportControls.cpp)
    void handlePlayClicked();
    void handleEditScopeClicked();
    void handleAuditionClicked();
    void handleUndoClicked();
    void handleRedoClicked();

    /** Closes the open undo gesture and begins a new transaction, once per
        press: from the gesture listener, or earlier from a control that acts
        on the press itself (a knob's attachment begins its own transaction
        when its drag starts, a step selector moves on the press). */
    void closeUndoGestureForPress (juce::Time pressTime);
    void closeUndoGesture();

    /** Lets the knobs and the step selectors close the gesture before they act.
        Called once, after the attachments exist. */
    void watchControlGestures();

    struct KnobGestureWatcher : juce::Slider::Listener
    {
        explicit KnobGestureWatcher (DalkoEditorContent& ownerToUse) : owner (ownerToUse) {}
        ~KnobGestureWatcher() override;

        void sliderValueChanged (juce::Slider*) override {}
        void sliderDragStarted (juce::Slider*) override;

        DalkoEditorContent& owner;
    };

    KnobGestureWatcher knobGestureWatcher { *this };
    juce::Time undoGesturePress;

    //==============================================================================
    // Marker editing on the waveform view (WaveformEditing.cpp)
    int handleSnapPosition (int position);
    void handleSlicesEdited (const juce::Array<int>& markers);

    //==============================================================================
    // Loading files and the default folder (FileFlows.cpp)
    /** The loop files the loader reads, as wildcards ("*.wav;*.bwf;..."):
        the patterns of the choosers and of the waveform's drop test. */
    juce::String audioFilePattern() const;
    juce::File defaultLoadStartDir() const;
    void handleLoadClicked();
    void showLoadFolderMenu();
    void handleLoadFolderMenuResult (int result);
    void handleRelocate();
    void handleFileDropped (const juce::File& file);

    /** Puts a new sample chooser into fileChooser (ending the one before) and
        loads what it returns, keeping the patterns or giving fresh ones. */
    void launchSampleChooser (const juce::String& title, bool keepPatterns);
    void launchFolderChooser();
    /** Loads a file; an unreadable one raises the waveform's banner. */
    void loadReportingUnreadable (const juce::File& file, bool keepPatterns);
    /** Puts chooser into slot (destroying the one held before, whose result
        then never arrives), shows it and hands its first result (an empty
        File when cancelled) to onResult. */
    void launchChooser (std::unique_ptr<juce::FileChooser>& slot, int& slotLaunches,
                        std::unique_ptr<juce::FileChooser> chooser, int chooserFlags,
                        std::function<void (const juce::File&)> onResult);

    /** The one seam of the file flows: when set, it is called instead of the
        chooser's launchAsync, and answers through onResult itself. Empty in
        the plug-in; tests set it to answer without a dialog. A result of a
        chooser that has since been replaced is ignored, as with a dialog. */
    std::function<void (juce::FileChooser&, int chooserFlags, std::function<void (const juce::File&)> onResult)> chooserLauncher;

    /** Launches so far into fileChooser and folderChooser: tells a result of
        the chooser in the slot from one of a chooser replaced since. */
    int fileChooserLaunches = 0, folderChooserLaunches = 0;

    /** Lets the refresh, marker and file-flow tests tick the panel and answer its choosers. */
    friend struct DalkoEditorFlowsTestAccess;

    //==============================================================================
    // Presets (PanelPresets.cpp)
    void refreshPresetList();
    void doSavePreset();
    void handleDeletePreset();
    void handlePresetChosen();

    //==============================================================================
    // Hover help (HoverHelp.cpp)
    void setupHelpText();
    void updateHelpFor (juce::Component* c, juce::Point<int> p);
    void handleHelpClicked();

    //==============================================================================
    /** The open preset dialog (the save name or LOAD SAMPLE?), a top-level
        window of its own. Declared last, so it is deleted first when the
        panel goes: a closed editor leaves no dialog behind, and the dialog's
        result then arrives with the panel gone, saving and loading nothing. */
    struct PresetDialogSlot
    {
        ~PresetDialogSlot() { delete dialog.getComponent(); }
        juce::Component::SafePointer<juce::AlertWindow> dialog;
    };

    PresetDialogSlot presetDialog;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DalkoEditorContent)
};
