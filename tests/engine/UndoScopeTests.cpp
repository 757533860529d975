// An undo or a redo gives back exactly what an edit changed, pattern by
// pattern, whatever the edit scope is when it is taken: it spreads nothing,
// and an edit that reached every unlocked pattern comes back on every one of
// them, ending on the pattern it was made on.
#include <gtest/gtest.h>

#include "PluginProcessor.h"
#include "engine/UndoActions.h"
#include "support/ProcessorAccess.h"
#include "ui/panel/PadPanelHarness.h"   // the pad-menu door, for PASTE, CLEAR and COPY without a menu

#include <cstring>
#include <functional>
#include <random>
#include <thread>

using namespace dalko::test;

namespace
{
    constexpr int numScenes = DalkoAudioProcessor::numScenes;
    constexpr int loopLength = 88200;

    /** Two seconds of clicks of very different strength, so that the
        TRANSIENT threshold decides how many slices a pattern gets. */
    SharedAudioSource::Ptr unevenClickLoop()
    {
        SharedAudioSource::Ptr source = new SharedAudioSource();
        source->sampleRate = 44100.0;
        source->buffer.setSize (1, loopLength);
        source->buffer.clear();

        const float strengths[] = { 0.9f, 0.12f, 0.45f, 0.2f, 0.7f, 0.06f, 0.3f, 0.95f };
        auto* out = source->buffer.getWritePointer (0);
        const int spacing = loopLength / 16;

        for (int c = 0; c < 16; ++c)
            for (int k = 0; k < 400; ++k)
                out[c * spacing + k] = strengths[c % 8] * std::exp (-(float) k / 80.0f) * ((k % 2) == 0 ? 1.0f : -1.0f);

        return source;
    }

    //==============================================================================
    /** What one pattern holds, bit for bit. */
    struct SceneState
    {
        std::array<juce::uint32, 10> settings {};
        juce::Array<int> slices, steps;
        juce::Array<float> scores;

        bool operator== (const SceneState& o) const
        {
            return settings == o.settings && slices == o.slices && steps == o.steps
                && scores.size() == o.scores.size()
                && std::memcmp (scores.begin(), o.scores.begin(), sizeof (float) * (size_t) scores.size()) == 0;
        }
    };

    juce::uint32 bitsOf (float v)
    {
        juce::uint32 b;
        std::memcpy (&b, &v, sizeof b);
        return b;
    }

    float floatOf (juce::uint32 b)
    {
        float v;
        std::memcpy (&v, &b, sizeof v);
        return v;
    }

    const char* const settingNames[] = { "threshold", "sliceMode", "gridDiv", "bars", "pitch",
                                         "reverse", "attack", "release", "chance", "pitchPreserve" };

    /** The twelve patterns, the host parameters (normalised, bit for bit)
        and which pattern is active. */
    struct EngineState
    {
        std::array<SceneState, numScenes> scenes;
        std::vector<juce::uint32> parameters;
        int active = 0;
    };

    EngineState stateOf (DalkoAudioProcessor& p)
    {
        EngineState s;
        for (int i = 0; i < numScenes; ++i)
        {
            const auto& scene = p.scenes[(size_t) i];
            auto& out = s.scenes[(size_t) i];
            out.settings = { bitsOf (scene.threshold.load()), (juce::uint32) scene.sliceMode.load(),
                             (juce::uint32) scene.gridDiv.load(), (juce::uint32) scene.bars.load(),
                             bitsOf (scene.pitch.load()), (juce::uint32) scene.reverse.load(),
                             bitsOf (scene.attack.load()), bitsOf (scene.release.load()),
                             bitsOf (scene.chance.load()), (juce::uint32) scene.pitchPreserve.load() };
            out.steps = scene.steps;
            if (scene.sample != nullptr)
            {
                out.slices = scene.sample->sliceStarts;
                out.scores = scene.sample->sliceScores;
            }
        }

        for (auto* parameter : p.getParameters())
            s.parameters.push_back (bitsOf (parameter->getValue()));

        s.active = p.activePattern.load();
        return s;
    }

    juce::String listText (const juce::Array<int>& list)
    {
        juce::StringArray items;
        for (int v : list)
            items.add (juce::String (v));
        return "[" + items.joinIntoString (" ") + "]";
    }

    /** Empty when the patterns (and, when asked, the host parameters) are the
        same; otherwise what differs first, readably. */
    juce::String differences (const EngineState& expected, const EngineState& actual, bool withParameters)
    {
        for (int i = 0; i < numScenes; ++i)
        {
            const auto& e = expected.scenes[(size_t) i];
            const auto& a = actual.scenes[(size_t) i];
            if (e == a)
                continue;

            juce::String text;
            text << "pattern " << i + 1 << ":";
            for (size_t k = 0; k < e.settings.size(); ++k)
                if (e.settings[k] != a.settings[k])
                {
                    const bool isFloat = k == 0 || k == 4 || k == 6 || k == 7 || k == 8;
                    text << " " << settingNames[k] << " is "
                         << (isFloat ? juce::String (floatOf (a.settings[k]), 6) : juce::String ((int) a.settings[k]))
                         << ", expected "
                         << (isFloat ? juce::String (floatOf (e.settings[k]), 6) : juce::String ((int) e.settings[k]));
                }
            if (e.slices != a.slices)
                text << " slices " << listText (a.slices) << ", expected " << listText (e.slices);
            if (e.steps != a.steps)
                text << " steps " << listText (a.steps) << ", expected " << listText (e.steps);
            if (e.settings == a.settings && e.slices == a.slices && e.steps == a.steps)
                text << " slice scores differ";
            return text;
        }

        if (withParameters && expected.parameters != actual.parameters)
            return "the host parameters differ";

        return {};
    }

    //==============================================================================
    /** A processor with the uneven loop on every pattern and different
        settings per pattern (some in GRID mode), driven as the editor drives
        it: a gesture closed at every press, the timer and the parameter
        tree's flush ticked by hand between two actions of the user. */
    struct Desk
    {
        Desk()
        {
            p.prepareToPlay (44100.0, 512);
            const auto source = unevenClickLoop();

            for (int i = 0; i < numScenes; ++i)
            {
                auto& scene = p.scenes[(size_t) i];
                scene.setSlicingValues ({ onGrid ("threshold", 0.08f + 0.07f * (float) i), i % 4 == 3, i % 6, 1 + i % 3 });
                scene.setPlaybackValues ({ onGrid ("pitch", (float) i - 6.0f), onGrid ("attack", 1.0f + (float) i),
                                           onGrid ("release", 20.0f + 10.0f * (float) i),
                                           onGrid ("chance", 0.5f + 0.04f * (float) i), i % 2 == 1, i % 3 == 0 });

                DalkoSampleData::Ptr data = new DalkoSampleData();
                data->source = source;
                DalkoAudioProcessor::applySlicingFor (scene, *data);
                scene.sample = data;

                scene.steps.clearQuick();
                for (int k = data->sliceStarts.size(); --k >= 0;)
                    scene.steps.add (k);
            }

            // Each pattern shown once, so its settings are what the parameters hold.
            for (int i = numScenes; --i >= 0;)
            {
                p.activePattern = i;
                settle();
            }
            p.undoManager.clearUndoHistory();
        }

        /** The panel's gesture listener at a mouse press. */
        void press()
        {
            if (p.padJumpRecorded.load())
                p.undoManager.perform (new PadJumpAction (p, p.padJumpIndex));
            p.padJumpRecorded = false;
            p.undoManager.beginNewTransaction();
        }

        /** A control's gesture, as its attachment makes it; nothing is
            flushed or ticked yet. */
        void move (const juce::String& id, float plainValue)
        {
            auto* parameter = p.apvts.getParameter (id);
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
            parameter->endChangeGesture();
        }

        /** A pattern chosen by MIDI, on an audio thread. */
        void midiSwitch (int pad)
        {
            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer on, off;
            on.addEvent (juce::MidiMessage::noteOn (1, 36 + pad, (juce::uint8) 100), 0);
            off.addEvent (juce::MidiMessage::noteOff (1, 36 + pad), 0);
            std::thread audio ([&] { p.processBlock (buffer, on); p.processBlock (buffer, off); });
            audio.join();
        }

        void undo() { press(); p.undoManager.undo(); settle(); }
        void redo() { press(); p.undoManager.redo(); settle(); }

        /** What the message loop does between two presses: the processor's
            timer and the parameter tree's flush into the history. */
        void settle()
        {
            for (int i = 0; i < 2; ++i)
            {
                DalkoProcessorTestAccess::tick (p);
                p.apvts.copyState();
            }
        }

        float onGrid (const char* id, float value)
        {
            auto* parameter = p.apvts.getParameter (id);
            return parameter->convertFrom0to1 (parameter->convertTo0to1 (value));
        }

        /** Whether the host parameters show the active pattern's settings. */
        ::testing::AssertionResult parametersShowActive()
        {
            const auto& s = p.scenes[(size_t) juce::jlimit (0, numScenes - 1, p.activePattern.load())];
            const auto raw = [this] (const char* id) { return p.apvts.getRawParameterValue (id)->load(); };
            const struct { const char* id; bool same; } checks[] = {
                { "threshold", raw ("threshold") == s.threshold.load() },
                { "sliceMode", (raw ("sliceMode") > 0.5f) == s.sliceMode.load() },
                { "gridDiv", (int) raw ("gridDiv") == s.gridDiv.load() },
                { "bars", (int) raw ("bars") == s.bars.load() },
                { "pitch", raw ("pitch") == s.pitch.load() },
                { "reverse", (raw ("reverse") > 0.5f) == s.reverse.load() },
                { "attack", raw ("attack") == s.attack.load() },
                { "release", raw ("release") == s.release.load() },
                { "chance", raw ("chance") == s.chance.load() },
                { "pitchPreserve", (raw ("pitchPreserve") > 0.5f) == s.pitchPreserve.load() },
            };
            for (const auto& c : checks)
                if (! c.same)
                    return ::testing::AssertionFailure() << c.id << " does not show pattern " << p.activePattern.load() + 1;
            return ::testing::AssertionSuccess();
        }

        DalkoAudioProcessor p;
    };

    /** One edit, undone and redone in a chosen scope and recording order. */
    struct ScopeCase
    {
        const char* what;
        bool editGlobal, undoGlobal;
        const char* id;
        float value;
    };

    /** Pattern 3 edited with the case's parameter; undo, then redo, taken in
        the case's scope after other patterns were locked and selected. The
        tree's record of the change comes before the timer's snapshots or
        after them, as its flush falls. */
    void runScopeCase (const ScopeCase& c, bool flushedFirst)
    {
        SCOPED_TRACE (juce::String (c.what) + (flushedFirst ? ", flushed before the tick" : ", flushed after the tick"));
        Desk d;
        auto& p = d.p;
        p.padLocks[9].store (true);
        p.activePattern = 2;
        d.settle();
        const auto before = stateOf (p);

        d.press();
        p.editScopeGlobal = c.editGlobal;
        d.move (c.id, c.value);
        if (flushedFirst)
            p.apvts.copyState();
        d.settle();
        const auto after = stateOf (p);
        ASSERT_NE (differences (before, after, false), juce::String()) << "the edit changed nothing";

        // Another pattern chosen by MIDI, a lock changed, the scope switched.
        d.midiSwitch (6);
        d.settle();
        p.padLocks[4].store (true);
        p.editScopeGlobal = c.undoGlobal;

        d.undo();
        EXPECT_EQ (p.activePattern.load(), 2) << "the undo ends on the edited pattern";
        EXPECT_EQ (differences (before, stateOf (p), true), juce::String()) << "after the undo";
        EXPECT_TRUE (d.parametersShowActive());

        d.midiSwitch (6);
        d.settle();
        d.redo();
        EXPECT_EQ (p.activePattern.load(), 2) << "the redo ends on the edited pattern";
        EXPECT_EQ (differences (after, stateOf (p), true), juce::String()) << "after the redo";
        EXPECT_TRUE (d.parametersShowActive());
    }
}

//==============================================================================
TEST (UndoScope, AnUndoOrRedoInEitherScopeReplaysOnlyWhatTheEditChanged)
{
    const ScopeCase cases[] = {
        { "PER PAD pitch, undone in GLOBAL",     false, true,  "pitch",     12.0f },
        { "PER PAD reverse, undone in GLOBAL",   false, true,  "reverse",   1.0f },
        { "PER PAD threshold, undone in GLOBAL", false, true,  "threshold", 0.9f },
        { "PER PAD slice mode, undone in GLOBAL", false, true, "sliceMode", 1.0f },
        { "GLOBAL attack, undone in GLOBAL",     true,  true,  "attack",    150.0f },
        { "GLOBAL chance, undone in PER PAD",    true,  false, "chance",    0.1f },
    };

    for (const auto& c : cases)
        for (const bool flushedFirst : { true, false })
            runScopeCase (c, flushedFirst);
}

TEST (UndoScope, AGlobalSlicingEditComesBackOnEveryPatternItReached)
{
    // Threshold re-slices the TRANSIENT patterns, bars and grid division the
    // GRID ones (and bars retunes the others), slice mode all of them; every
    // reached pattern also has its own setting back after the undo.
    const ScopeCase cases[] = {
        { "GLOBAL threshold, undone in GLOBAL", true, true,  "threshold", 0.9f },
        { "GLOBAL threshold, undone in PER PAD", true, false, "threshold", 0.05f },
        { "GLOBAL bars, undone in GLOBAL",      true, true,  "bars",      4.0f },
        { "GLOBAL grid division, undone in PER PAD", true, false, "gridDiv", 3.0f },
        { "GLOBAL slice mode, undone in GLOBAL", true, true, "sliceMode", 1.0f },
    };

    for (const auto& c : cases)
        for (const bool flushedFirst : { true, false })
            runScopeCase (c, flushedFirst);
}
