// PLAY, the EDIT scope, the speaker's audition and the undo controls, plus the
// listener that cuts the undo history into gestures. Message thread only: each
// handler writes one flag or makes one call, and the panel's refresh shows
// what the engine made of it.
#include "DalkoEditorContent.h"

#include "PluginProcessor.h"

#include <array>

void DalkoEditorContent::handlePlayClicked()
{
    // The refresh sets the button's state and text from what the audio thread
    // reports, so a click on "PLAY" always asks and one on "STOP" withdraws.
    processor.freeRunRequest.exchange (playButton.getToggleState());
}

void DalkoEditorContent::handleEditScopeClicked()
{
    const bool global = editScopeButton.getToggleState();
    processor.editScopeGlobal.store (global);

    // Applies to the next edits only; nothing is copied between patterns now.
    const juce::String text (global ? "GLOBAL" : "PER PAD");
    if (editScopeButton.getButtonText() != text)
        editScopeButton.setButtonText (text);
}

void DalkoEditorContent::handleAuditionClicked()
{
    // The audio thread takes the request with an exchange, so a second click
    // before it plays restarts one audition rather than starting two.
    processor.auditionRequest.exchange (true);
}

void DalkoEditorContent::handleUndoClicked()
{
    processor.undoManager.undo();
}

void DalkoEditorContent::handleRedoClicked()
{
    processor.undoManager.redo();
}

//==============================================================================
namespace
{
    /** When the press that is going on now began; a zero time while no
        button is held (a wheel turn). */
    juce::Time pressInProgress()
    {
        juce::Time latest;
        for (const auto& source : juce::Desktop::getInstance().getMouseSources())
            if (source.isDragging() && source.getLastMouseDownTime() > latest)
                latest = source.getLastMouseDownTime();
        return latest;
    }

    std::array<juce::Slider*, 7> knobsOf (DalkoEditorContent& c)
    {
        return { &c.gainKnob, &c.pitchKnob, &c.attackKnob, &c.releaseKnob,
                 &c.thresholdKnob, &c.barsKnob, &c.chanceKnob };
    }
}

void DalkoEditorContent::UndoGestureListener::mouseDown (const juce::MouseEvent& e)
{
    owner.closeUndoGestureForPress (e.mouseDownTime);
}

void DalkoEditorContent::closeUndoGestureForPress (juce::Time pressTime)
{
    // A control that acts on the press itself has already closed it.
    if (pressTime != juce::Time() && pressTime == undoGesturePress)
        return;

    undoGesturePress = pressTime;
    closeUndoGesture();
}

void DalkoEditorContent::closeUndoGesture()
{
    processor.patternEdits.closeUndoGesture();
}

//==============================================================================
void DalkoEditorContent::watchControlGestures()
{
    // Added after the attachments, so each knob tells this watcher of a drag
    // before it tells its attachment.
    for (auto* knob : knobsOf (*this))
        knob->addListener (&knobGestureWatcher);

    for (auto* selector : { &gridDivSelector, &snapDivSelector })
    {
        auto moveTo = std::move (selector->onStepChange);
        selector->onStepChange = [this, moveTo] (int index)
        {
            if (const auto press = pressInProgress(); press != juce::Time())
                closeUndoGestureForPress (press);

            if (moveTo != nullptr)
                moveTo (index);
        };
    }
}

DalkoEditorContent::KnobGestureWatcher::~KnobGestureWatcher()
{
    for (auto* knob : knobsOf (owner))
        knob->removeListener (this);
}

void DalkoEditorContent::KnobGestureWatcher::sliderDragStarted (juce::Slider*)
{
    owner.closeUndoGestureForPress (pressInProgress());
}
