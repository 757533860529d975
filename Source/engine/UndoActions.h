#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include "engine/PatternScene.h"

class DalkoAudioProcessor;

/** The engine's undoable edits: what no host parameter carries.

    All four are created, performed and undone on the message thread. The three
    snapshot actions are handed to the undo manager after their change has been
    applied, so their first perform() only marks them; every later perform() is
    a redo. Pattern indices are clamped to 0..11 whenever they are used. */

/** One pattern's slice starts and steps, before and after an edit. An empty
    list leaves that part of the pattern alone, so steps-only edits (SHUFFLE,
    RANDOMIZE) pass empty slice lists.

    Undo and redo select the pattern the undo step belongs to: the one the
    first pattern-selecting action of its transaction (a pad jump or another
    snapshot) selects, or this snapshot's own pattern when it is the first. So
    an edit spread to other patterns ends on the pattern it was made on in
    both directions, and the parameter changes replayed with it land there. */
class SceneSnapshotAction : public juce::UndoableAction
{
public:
    SceneSnapshotAction (DalkoAudioProcessor& processor, int sceneIndex,
                         juce::Array<int> beforeSlices, juce::Array<int> beforeSteps,
                         juce::Array<int> afterSlices, juce::Array<int> afterSteps);
    ~SceneSnapshotAction() override;

    bool perform() override;
    bool undo() override;

    /** One plus every int held, so the undo manager's limit bounds the copies. */
    int getSizeInUnits() override;

    /** The pattern undo and redo select; known once the action is performed. */
    int landsOn() const noexcept;

private:
    DalkoAudioProcessor& processor;
    int sceneIndex;
    juce::Array<int> beforeSlices, beforeSteps, afterSlices, afterSteps;
    bool performedOnce = false;
    int landOn = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SceneSnapshotAction)
};

/** One pattern's six playback settings, before and after. Selects no
    pattern; when its pattern is the active one, the host parameters are
    mirrored again so they keep showing it. */
class PlaybackSnapshotAction : public juce::UndoableAction
{
public:
    PlaybackSnapshotAction (DalkoAudioProcessor& processor, int sceneIndex,
                            const PlaybackValues& before, const PlaybackValues& after);
    ~PlaybackSnapshotAction() override;

    bool perform() override;
    bool undo() override;
    int getSizeInUnits() override;

private:
    void apply (const PlaybackValues& values);

    DalkoAudioProcessor& processor;
    int sceneIndex;
    PlaybackValues before, after;
    bool performedOnce = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlaybackSnapshotAction)
};

/** One pattern's four slicing settings, before and after. Does not re-slice:
    the slice positions travel in their own SceneSnapshotAction. Like the
    playback snapshot it selects nothing and mirrors the active pattern. */
class SlicingSnapshotAction : public juce::UndoableAction
{
public:
    SlicingSnapshotAction (DalkoAudioProcessor& processor, int sceneIndex,
                           const SlicingValues& before, const SlicingValues& after);
    ~SlicingSnapshotAction() override;

    bool perform() override;
    bool undo() override;
    int getSizeInUnits() override;

private:
    void apply (const SlicingValues& values);

    DalkoAudioProcessor& processor;
    int sceneIndex;
    SlicingValues before, after;
    bool performedOnce = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SlicingSnapshotAction)
};

/** Selects one pattern and mirrors it into the host parameters, in both
    directions. An undo gesture begins and ends with one, so the parameter
    tree's own changes land on the pattern that was edited. */
class PadJumpAction : public juce::UndoableAction
{
public:
    PadJumpAction (DalkoAudioProcessor& processor, int pad);
    ~PadJumpAction() override;

    bool perform() override;
    bool undo() override;
    int getSizeInUnits() override;

    /** The pattern it selects, clamped. */
    int landsOn() const noexcept;

private:
    DalkoAudioProcessor& processor;
    int pad;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadJumpAction)
};
