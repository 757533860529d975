#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <random>

class DalkoAudioProcessor;

/** Every edit the editor makes to the patterns, by name: the panel's handlers
    call these and keep only what they show. Owned by the processor, so undo
    actions and preset loads reach it whichever editor is open, or none.

    Message thread only. An operation that changes steps or slices prepares its
    lists first, pauses the audio thread once to swap them in, and then hands
    the undo manager one action per changed aspect; they join the transaction
    the user's press began, so each operation is one undo step. Pattern
    indices are clamped to 0..11.

    The code lives in three files: selection, the pad menu, SHUFFLE, RANDOMIZE,
    the undo gesture and the mirror (PatternEdits.cpp), marker edits
    (SliceListEdits.cpp) and presets (PresetApply.cpp). */
class PatternEdits
{
public:
    explicit PatternEdits (DalkoAudioProcessor& processorToEdit);

    //==============================================================================
    /** Makes pad the active pattern. No edit: the processor's timer shows it
        in the host parameters at its next tick. */
    void choosePad (int pad);

    /** Locks or unlocks one pattern against pastes, clears, SHUFFLE,
        RANDOMIZE and GLOBAL edits. No undo step. */
    void setLocked (int pad, bool locked);

    //==============================================================================
    /** COPY: the pattern's slices, steps and ten settings into the clipboard
        shared by every instance. A pad without a loop copies nothing. */
    void copy (int pad);

    /** PASTE: the clipboard's settings, the copied slices that fit this pad's
        loop (all or none) and its steps. Refused on a locked pad, without a
        clipboard or without a loop. Shows the pad's slicing on the waveform
        view, and in the host parameters when it is the active one. */
    void paste (int pad);

    /** CLEAR: the pattern's steps back to slice order. Refused on a locked
        pad or one without a loop. */
    void clear (int pad);

    /** SHUFFLE and RANDOMIZE of the active pattern's steps, drawing from the
        processor's shuffleRng. Both refuse (and draw nothing) on a locked
        pattern or one without slices; each returns whether it changed the
        pattern's steps. */
    bool shuffle();
    bool randomize();

    /** New random steps for a pattern of count steps: each a rest (18 %), a
        repeat of the last played slice (32 %, not for the first step) or a
        uniform pick (50 %). The order of the draws is fixed, so a seeded
        generator gives the same pattern every time. */
    static juce::Array<int> randomSteps (int count, std::mt19937& rng);

    //==============================================================================
    /** A marker list edited on the waveform view becomes the active pattern's
        slice list (even when it is locked) and, in GLOBAL scope, that of every
        other unlocked pattern holding a loop, cut at the same places inside
        its own loop. Steps follow the slice count. One undo step; undo ends on
        the edited pattern. The waveform view already shows the markers, so
        only its slice list is replaced. */
    void applySlices (const juce::Array<int>& markers);

    //==============================================================================
    /** Ends the undo gesture going on and begins a new transaction named
        nextTransaction. Parameter changes the tree has not recorded yet join
        the gesture they belong to; a gesture that changed per-pattern
        settings is closed with a jump to the pattern it edited, so undo and
        redo land there, while a pattern selected since (by MIDI) stays the
        one playing. */
    void closeUndoGesture (const juce::String& nextTransaction = {});

    /** Writes the active pattern into the host parameters now, even when the
        processor's timer believes it already shows it, and tells the timer
        it does. */
    void showActivePattern();

    //==============================================================================
    /** Applies a preset document (a parameter tree with the scene strings as
        attributes; one without them is an older preset whose parameters
        every pattern takes). When loopToLoad is not an empty File, that loop
        is loaded first, keeping the patterns. Values that are not finite
        numbers are skipped, the others brought into range. Records join the
        transaction going on; the caller begins it. */
    void applyPreset (const juce::XmlElement& preset, const juce::File& loopToLoad);

    //==============================================================================
    /** How many times the audio thread has been paused (the processor's
        count), for the tests that check each edit pauses it once. */
    int pausesSoFar() const noexcept;

private:
    bool takesStepEdits (int pattern) const;
    void replaceSteps (int pattern, const juce::Array<int>& steps);
    void applyPresetValues (const juce::XmlElement& preset);
    void applyOlderPresetScenes();

    DalkoAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE (PatternEdits)
};
