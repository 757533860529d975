// An undo or a redo gives back exactly what an edit changed, pattern by
// pattern, whatever the edit scope is when it is taken: it spreads nothing,
// and an edit that reached every unlocked pattern comes back on every one of
// them, ending on the pattern it was made on.
#include <gtest/gtest.h>

#include "PluginProcessor.h"
#include "engine/UndoActions.h"
#include "support/ProcessorAccess.h"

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

//==============================================================================
namespace
{
    /** The walk's edits go through the engine's named operations where the
        editor makes them (the pad menu, the waveform's marker edits, SHUFFLE,
        RANDOMIZE, pads, locks, scope and the gesture close at each press),
        and through the parameters and the audio thread where a control's
        attachment or MIDI makes them. */
    struct Walk
    {
        explicit Walk (unsigned int seed) : rng (seed)
        {
            sSceneClipboard = SceneClipboard();
            d.settle();
            d.p.undoManager.clearUndoHistory();
        }

        int pick (int n) { return std::uniform_int_distribution<int> (0, n - 1) (rng); }

        PatternEdits& edits() { return d.p.patternEdits; }

        /** A press anywhere on the panel closes the open gesture. */
        void press() { edits().closeUndoGesture(); }

        void undo() { press(); d.p.undoManager.undo(); d.settle(); }
        void redo() { press(); d.p.undoManager.redo(); d.settle(); }

        /** A control's gesture to one of the values given, never to the one it shows. */
        juce::String turn (const char* id, std::initializer_list<float> values)
        {
            auto* parameter = d.p.apvts.getParameter (id);
            const float shown = plain (d.p, id);
            std::vector<float> choices;
            for (float v : values)
                if (std::abs (parameter->convertTo0to1 (v) - parameter->convertTo0to1 (shown)) > 1.0e-3f)
                    choices.push_back (v);

            const float value = choices[(size_t) pick ((int) choices.size())];
            press();
            d.move (id, value);
            d.settle();
            return juce::String (id) + " " + juce::String (value);
        }

        juce::String flip (const char* id) { return turn (id, { 0.0f, 1.0f }); }

        /** One of the pad menu's items on a pad picked at random. */
        juce::String padMenu (const char* name, void (PatternEdits::*item) (int))
        {
            const int pad = pick (numScenes);
            press();
            (edits().*item) (pad);
            d.settle();
            return juce::String (name) + " " + juce::String (pad + 1);
        }

        /** An edit made at a press, then the timer's work. */
        juce::String at (const juce::String& name, const std::function<void()>& edit)
        {
            press();
            edit();
            d.settle();
            return name;
        }

        Desk d;
        std::mt19937 rng;
    };

    struct WalkAction
    {
        const char* name;
        int weight;
        std::function<juce::String (Walk&)> run;
    };

    /** Every operation of the walk, in one place: the user's edits, the
        choices of pattern, scope and lock, and undo and redo. */
    const std::vector<WalkAction>& walkActions()
    {
        static const std::vector<WalkAction> actions {
            { "knob", 12, [] (Walk& w)
                {
                    switch (w.pick (4))
                    {
                        case 0:  return w.turn ("pitch", { -12.0f, -5.0f, 0.0f, 3.0f, 7.0f, 12.0f });
                        case 1:  return w.turn ("attack", { 0.0f, 5.0f, 20.0f, 80.0f, 200.0f });
                        case 2:  return w.turn ("release", { 1.0f, 20.0f, 50.0f, 150.0f, 400.0f });
                        default: return w.turn ("chance", { 0.0f, 0.25f, 0.5f, 1.0f });
                    }
                } },
            { "toggle", 5, [] (Walk& w) { return w.flip (w.pick (2) == 0 ? "reverse" : "pitchPreserve"); } },
            { "selector", 7, [] (Walk& w)
                {
                    return w.pick (2) == 0 ? w.turn ("bars", { 1.0f, 2.0f, 3.0f, 4.0f })
                                           : w.turn ("gridDiv", { 0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f });
                } },
            { "slice mode", 5, [] (Walk& w) { return w.flip ("sliceMode"); } },
            { "threshold", 7, [] (Walk& w) { return w.turn ("threshold", { 0.05f, 0.15f, 0.3f, 0.5f, 0.9f }); } },
            { "markers", 6, [] (Walk& w)
                {
                    juce::Array<int> markers;
                    for (int k = 1 + w.pick (8); --k >= 0;)
                        markers.add (w.pick (loopLength));
                    return w.at ("markers " + listText (markers), [&] { w.edits().applySlices (markers); });
                } },
            { "copy", 3, [] (Walk& w) { return w.padMenu ("copy", &PatternEdits::copy); } },
            { "paste", 4, [] (Walk& w) { return w.padMenu ("paste", &PatternEdits::paste); } },
            { "clear", 3, [] (Walk& w) { return w.padMenu ("clear", &PatternEdits::clear); } },
            { "shuffle", 4, [] (Walk& w) { return w.at ("shuffle", [&] { w.edits().shuffle(); }); } },
            { "randomize", 4, [] (Walk& w) { return w.at ("randomize", [&] { w.edits().randomize(); }); } },
            { "lock", 5, [] (Walk& w)
                {
                    const int pad = w.pick (numScenes);
                    const bool locked = w.d.p.padLocks[(size_t) pad].load();
                    return w.at ("lock " + juce::String (pad + 1), [&] { w.edits().setLocked (pad, ! locked); });
                } },
            { "scope", 7, [] (Walk& w)
                {
                    const bool global = w.d.p.editScopeGlobal.load();
                    return w.at ("scope", [&] { w.d.p.editScopeGlobal.store (! global); });
                } },
            { "pad", 6, [] (Walk& w)
                {
                    const int pad = w.pick (numScenes);
                    return w.at ("pad " + juce::String (pad + 1), [&] { w.edits().choosePad (pad); });
                } },
            { "MIDI", 6, [] (Walk& w)
                {
                    const int pad = w.pick (numScenes);
                    w.d.midiSwitch (pad);
                    w.d.settle();
                    return "MIDI " + juce::String (pad + 1);
                } },
            { "press", 2, [] (Walk& w) { w.press(); w.d.settle(); return juce::String ("press"); } },
            { "undo", 14, [] (Walk& w) { w.undo(); return juce::String ("undo"); } },
            { "redo", 8, [] (Walk& w) { w.redo(); return juce::String ("redo"); } },
        };
        return actions;
    }

    const WalkAction& pickAction (Walk& w)
    {
        const auto& actions = walkActions();
        int total = 0;
        for (const auto& a : actions)
            total += a.weight;

        int r = w.pick (total);
        for (const auto& a : actions)
            if ((r -= a.weight) < 0)
                return a;
        return actions.back();
    }

    /** The walk: after every step the patterns are those of the history
        position the undo manager stands at (an edit that changes them adds
        exactly one step), the host parameters show the active pattern, and
        an undo followed by a redo changes nothing. At the end, undoing
        everything gives the state before the walk and redoing everything
        the state at its end. Stops at the first fault, with the steps taken. */
    void runWalk (unsigned int seed, int numSteps)
    {
        Walk w (seed);
        auto& p = w.d.p;
        auto& um = p.undoManager;
        const auto position = [&um] { return um.getUndoDescriptions().size(); };

        std::vector<EngineState> history { stateOf (p) };   // the state at each position
        juce::String trail;

        const auto fault = [&] (const juce::String& what)
        {
            ADD_FAILURE() << "seed " << seed << ": " << what << "\nsteps: " << trail;
        };

        // The patterns at the position the history stands at; the parameters
        // as well when the same pattern is active.
        const auto standsAt = [&] (const EngineState& expected, const juce::String& when) -> bool
        {
            const auto now = stateOf (p);
            const auto diff = differences (expected, now, now.active == expected.active);
            if (diff.isNotEmpty())
                fault (when + ": " + diff);
            return diff.isEmpty();
        };

        for (int stepIndex = 0; stepIndex < numSteps; ++stepIndex)
        {
            const auto& action = pickAction (w);
            const int before = position();
            trail << action.run (w) << "; ";
            const int after = position();
            const juce::String name (action.name);

            if (const auto shown = w.d.parametersShowActive(); ! shown)
                return fault (juce::String ("the parameters do not show the active pattern: ") + shown.message());

            if (name == "undo" || name == "redo")
            {
                const int expected = name == "undo" ? juce::jmax (before - 1, 0)
                                                    : juce::jmin (before + 1, (int) history.size() - 1);
                if (after != expected)
                    return fault (name + " moved the history from " + juce::String (before) + " to " + juce::String (after));
                if (! standsAt (history[(size_t) after], "after " + name))
                    return;
            }
            else if (after == before + 1 && ! um.canRedo())
            {
                history.resize ((size_t) after);
                history.push_back (stateOf (p));
            }
            else if (after != before)
            {
                return fault (name + " moved the history from " + juce::String (before) + " to " + juce::String (after));
            }
            else if (const auto diff = differences (history[(size_t) after], stateOf (p), false); diff.isNotEmpty())
            {
                return fault (name + " changed a pattern without an undo step: " + diff);
            }

            // An undo followed by a redo changes nothing; the user then picks
            // the pattern that was active again.
            if (um.canUndo())
            {
                const auto now = stateOf (p);
                const bool couldRedo = um.canRedo();

                w.undo();
                if (! standsAt (history[(size_t) after - 1], "undo in the round trip"))
                    return;

                w.redo();
                if (p.activePattern.load() != now.active)
                {
                    p.activePattern = now.active;
                    w.d.settle();
                }

                if (const auto diff = differences (now, stateOf (p), true); diff.isNotEmpty())
                    return fault ("an undo and a redo changed something: " + diff);
                if (position() != after || um.canRedo() != couldRedo)
                    return fault ("an undo and a redo changed the history");
            }
        }

        const auto expectReached = [&] (const EngineState& expected, const char* when)
        {
            if (! standsAt (expected, when))
                return false;
            p.activePattern = expected.active;
            w.d.settle();
            return standsAt (expected, when);
        };

        while (um.canRedo())
            w.redo();
        if (! expectReached (history.back(), "at the end"))
            return;

        while (um.canUndo())
            w.undo();
        if (! expectReached (history.front(), "after undoing everything"))
            return;

        while (um.canRedo())
            w.redo();
        expectReached (history.back(), "after redoing everything");

        // The walk is worth its name only if it reached far.
        EXPECT_GT (history.size(), (size_t) numSteps / 4) << "seed " << seed;
    }
}

TEST (UndoScope, ARandomWalkOfEditsUndoesAndRedoesToTheExactState)
{
    const struct { unsigned int seed; int steps; } walks[] = { { 1u, 300 }, { 20240611u, 300 }, { 977u, 300 } };

    for (const auto& walk : walks)
    {
        SCOPED_TRACE ("seed " + juce::String ((int) walk.seed));
        runWalk (walk.seed, walk.steps);
    }
}
