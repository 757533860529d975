// PLAY, EDIT, the speaker's audition, the undo arrows and the gesture
// listener, clicked on the real editor.
#include "PadPanelHarness.h"

using namespace dalko::test;

namespace
{
    float peak (const juce::AudioBuffer<float>& b, int from = 0, int to = -1)
    {
        if (to < 0)
            to = b.getNumSamples();
        float m = 0.0f;
        for (int ch = 0; ch < b.getNumChannels(); ++ch)
            for (int i = from; i < to; ++i)
                m = std::max (m, std::abs (b.getSample (ch, i)));
        return m;
    }

    ::testing::AssertionResult sameAudio (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, float tolerance = 1e-6f)
    {
        if (a.getNumSamples() != b.getNumSamples() || a.getNumChannels() != b.getNumChannels())
            return ::testing::AssertionFailure() << "the buffers differ in size";

        for (int ch = 0; ch < a.getNumChannels(); ++ch)
            for (int i = 0; i < a.getNumSamples(); ++i)
                if (std::abs (a.getSample (ch, i) - b.getSample (ch, i)) > tolerance)
                    return ::testing::AssertionFailure() << "channel " << ch << " sample " << i << ": "
                                                         << a.getSample (ch, i) << " vs " << b.getSample (ch, i);
        return ::testing::AssertionSuccess();
    }
}

TEST (PanelTransport, PlayRunsTheActivePatternFromBeatZeroInTheNextBlockAndStopsAgain)
{
    PadPanelHarness h;
    ASSERT_EQ (h.loadLoop (8), DalkoAudioProcessor::LoadResult::loaded);
    h.click (h.panel->padButtons[3]);
    h.tickProcessor();
    ASSERT_FALSE (h.processor.freeRunRunning.load());

    // A twin instance plays the first step's slice by MIDI at sample 0 with
    // full velocity: what free run must sound like at beat 0.
    DalkoAudioProcessor twin;
    twin.prepareToPlay (PadPanelHarness::sampleRate, PadPanelHarness::blockSize);
    ASSERT_EQ (twin.loadFile (h.files.file ("loop-1.wav"), DalkoAudioProcessor::freshBank), DalkoAudioProcessor::LoadResult::loaded);
    const int firstSlice = h.scene (3).steps[0];
    ASSERT_GE (firstSlice, 0);
    juce::AudioBuffer<float> expected (2, PadPanelHarness::blockSize);
    {
        twin.activePattern = 3;
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 48 + firstSlice, (juce::uint8) 127), 0);
        twin.processBlock (expected, midi);
    }
    ASSERT_GT (peak (expected), 0.01f);

    // No host transport: nothing sounds until PLAY.
    EXPECT_EQ (peak (h.renderBlock()), 0.0f);

    h.click (h.panel->playButton);
    EXPECT_TRUE (h.processor.freeRunRequest.load());
    EXPECT_FALSE (h.processor.freeRunRunning.load());   // the audio thread decides
    EXPECT_EQ (h.panel->playButton.getButtonText(), "PLAY");

    const auto first = h.renderBlock();
    EXPECT_TRUE (h.processor.freeRunRunning.load());
    EXPECT_TRUE (sameAudio (first, expected, 1e-5f));

    // The button follows the engine at the next refresh, not the click.
    h.refreshPanel();
    EXPECT_TRUE (h.panel->playButton.getToggleState());
    EXPECT_EQ (h.panel->playButton.getButtonText(), "STOP");

    h.click (h.panel->playButton);
    EXPECT_FALSE (h.processor.freeRunRequest.load());
    h.renderBlock();
    EXPECT_FALSE (h.processor.freeRunRunning.load());
    h.refreshPanel();
    EXPECT_FALSE (h.panel->playButton.getToggleState());
    EXPECT_EQ (h.panel->playButton.getButtonText(), "PLAY");
}

TEST (PanelTransport, EditClickedTwiceReturnsToPerPadAndTouchesNoPattern)
{
    PadPanelHarness h;
    ASSERT_EQ (h.loadLoop(), DalkoAudioProcessor::LoadResult::loaded);
    h.scene (2).pitch = 7.0f;
    h.scene (5).release = 300.0f;

    std::vector<std::vector<float>> before;
    for (int i = 0; i < 12; ++i)
        before.push_back (sceneSettings (h.scene (i)));

    auto& edit = h.panel->editScopeButton;
    ASSERT_EQ (edit.getButtonText(), "PER PAD");

    h.click (edit);
    EXPECT_TRUE (h.processor.editScopeGlobal.load());
    EXPECT_TRUE (edit.getToggleState());
    EXPECT_EQ (edit.getButtonText(), "GLOBAL");

    h.click (edit);
    EXPECT_FALSE (h.processor.editScopeGlobal.load());
    EXPECT_FALSE (edit.getToggleState());
    EXPECT_EQ (edit.getButtonText(), "PER PAD");

    h.tickProcessor();
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (sceneSettings (h.scene (i)), before[(size_t) i]) << "pattern " << i + 1;
    EXPECT_FALSE (h.processor.undoManager.canUndo());
}

TEST (PanelTransport, TwoQuickSpeakerClicksRestartOneAuditionFromTheTop)
{
    PadPanelHarness h;
    ASSERT_EQ (h.loadLoop (8), DalkoAudioProcessor::LoadResult::loaded);

    // Without a click nothing sounds.
    EXPECT_EQ (peak (h.renderBlock()), 0.0f);

    h.click (h.panel->auditionButton);
    EXPECT_TRUE (h.processor.auditionRequest.load());
    const auto top = h.renderBlock();
    ASSERT_GT (peak (top), 0.01f);
    EXPECT_FALSE (h.processor.auditionRequest.load());   // taken

    for (int k = 0; k < 5; ++k)
        h.renderBlock();
    EXPECT_TRUE (h.processor.auditionPlaying);

    // Two clicks before the next block: one audition, from the first sample.
    h.click (h.panel->auditionButton);
    h.click (h.panel->auditionButton);
    EXPECT_TRUE (sameAudio (h.renderBlock(), top));

    // A click per block restarts it each time.
    h.click (h.panel->auditionButton);
    EXPECT_TRUE (sameAudio (h.renderBlock(), top));
    EXPECT_FALSE (h.processor.undoManager.canUndo());
}

TEST (PanelTransport, UndoAndRedoArrowsStepThroughTheHistory)
{
    PadPanelHarness h;
    ASSERT_EQ (h.loadLoop (8), DalkoAudioProcessor::LoadResult::loaded);
    auto& s = h.scene (0);
    const auto original = s.steps;

    // Nothing to undo or redo: the arrows do nothing.
    h.click (h.panel->undoButton);
    h.click (h.panel->redoButton);
    EXPECT_EQ (s.steps, original);

    h.click (h.panel->shuffleButton);
    const auto once = s.steps;
    h.click (h.panel->randomizeButton);
    const auto twice = s.steps;

    h.click (h.panel->undoButton);
    EXPECT_EQ (s.steps, once);
    h.click (h.panel->undoButton);
    EXPECT_EQ (s.steps, original);
    h.click (h.panel->undoButton);
    EXPECT_EQ (s.steps, original);
    h.click (h.panel->redoButton);
    h.click (h.panel->redoButton);
    EXPECT_EQ (s.steps, twice);
    EXPECT_FALSE (h.processor.undoManager.canRedo());
}

TEST (PanelTransport, APressOnTheEmptyPanelSplitsTwoEditsIntoTwoUndoSteps)
{
    // The second edit comes from the host on the message thread (its own
    // parameter view), so no press of its own starts a new step.
    for (bool pressBetween : { false, true })
    {
        SCOPED_TRACE (pressBetween ? "with a press between" : "without a press");
        PadPanelHarness h;
        ASSERT_EQ (h.loadLoop(), DalkoAudioProcessor::LoadResult::loaded);
        const float pitch0 = plain (h.processor, "pitch");
        const float release0 = plain (h.processor, "release");

        // The tree has not written the drag into its history yet: the press
        // that follows must, or the drag would join the next step.
        h.dragKnob (h.panel->pitchKnob, 40);
        const float pitch1 = plain (h.processor, "pitch");
        ASSERT_NE (pitch1, pitch0);

        if (pressBetween)
            h.pressOnEmptyPanel();

        setPlain (h.processor, "release", 250.0f);
        h.flushParameterTree();
        h.tickProcessor();

        h.click (h.panel->undoButton);
        h.flushParameterTree();
        EXPECT_NEAR (h.scene (0).release.load(), release0, 1e-3f);
        EXPECT_NEAR (h.scene (0).pitch.load(), pressBetween ? pitch1 : pitch0, 1e-3f);

        if (pressBetween)
        {
            h.click (h.panel->undoButton);
            EXPECT_NEAR (h.scene (0).pitch.load(), pitch0, 1e-3f);
        }

        EXPECT_FALSE (h.processor.undoManager.canUndo());
    }
}

TEST (PanelTransport, APressClosingAGestureKeepsThePatternMidiSelectedSince)
{
    PadPanelHarness h;
    auto& p = h.processor;
    ASSERT_EQ (h.loadLoop(), DalkoAudioProcessor::LoadResult::loaded);
    h.scene (4).pitch = -7.0f;

    h.click (h.panel->padButtons[2]);
    h.tickProcessor();
    h.dragKnob (h.panel->pitchKnob, 50);
    ASSERT_TRUE (p.padJumpRecorded.load());
    const float turned = h.scene (2).pitch.load();

    // Pattern 5 is picked by MIDI while the knob's gesture is still open.
    h.midiSelect (4);
    h.tickProcessor();
    ASSERT_EQ (p.activePattern.load(), 4);

    // The next press closes the gesture for pattern 3 but stays on pattern 5,
    // and the knob shows and edits pattern 5.
    h.pressOnEmptyPanel();
    EXPECT_FALSE (p.padJumpRecorded.load());
    EXPECT_EQ (p.activePattern.load(), 4);
    EXPECT_EQ (p.lastMirroredPattern, 4);
    EXPECT_NEAR (plain (p, "pitch"), -7.0f, 1e-3f);
    EXPECT_NEAR (h.panel->pitchKnob.getValue(), -7.0, 1e-3);

    h.dragKnob (h.panel->pitchKnob, -30);
    EXPECT_LT (h.scene (4).pitch.load(), -7.0f);
    EXPECT_EQ (h.scene (2).pitch.load(), turned);
    EXPECT_EQ (p.activePattern.load(), 4);
}
