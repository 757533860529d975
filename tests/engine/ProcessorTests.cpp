/*
 * Checks a newly built processor as a host sees it: its parameters, its fixed answers, the bus
 * layouts it accepts, its starting scenes and its output while no loop is loaded. The parameter
 * test walks getParameters() and parameterTable with one index, so order is tested along with the
 * values. Each test builds its own processors, so engine state does not carry from one test to the
 * next. The exception is sSceneClipboard, which is shared by the whole process and has to be put
 * back by the test that fills it.
 */
#include <gtest/gtest.h>
#include "PluginProcessor.h"

namespace
{
    // One expected parameter, with its numbers in plain units rather than normalised 0 to 1. The
    // kind decides which checks run: interval and skew are compared for floatKind rows alone, so
    // in the bool, int and choice rows those two columns are not tested.
    struct ParameterRow
    {
        const char* id;
        const char* name;
        float minimum, maximum, interval, skew, defaultValue;
        enum Kind { floatKind, boolKind, intKind, choiceKind } kind;
    };

    // The fifteen host parameters in host order. IDs are saved in projects
    // and automation: a change here breaks every saved session.
    const ParameterRow parameterTable[] = {
        { "gain",          "Gain",           -24.0f, 24.0f,  0.1f,   1.0f, 0.0f,  ParameterRow::floatKind },
        { "pitch",         "Pitch",          -24.0f, 24.0f,  0.01f,  1.0f, 0.0f,  ParameterRow::floatKind },
        { "attack",        "Attack",           0.0f, 200.0f, 0.1f,   0.5f, 1.0f,  ParameterRow::floatKind },
        { "release",       "Release",          1.0f, 500.0f, 0.1f,   0.5f, 20.0f, ParameterRow::floatKind },
        { "pitchPreserve", "Pitch Preserve",   0.0f, 1.0f,   1.0f,   1.0f, 1.0f,  ParameterRow::boolKind },
        { "reverse",       "Reverse",          0.0f, 1.0f,   1.0f,   1.0f, 0.0f,  ParameterRow::boolKind },
        { "hostSync",      "Host Sync",        0.0f, 1.0f,   1.0f,   1.0f, 1.0f,  ParameterRow::boolKind },
        { "seqOn",         "Sequencer",        0.0f, 1.0f,   1.0f,   1.0f, 0.0f,  ParameterRow::boolKind },
        { "sliceMode",     "Grid Mode",        0.0f, 1.0f,   1.0f,   1.0f, 0.0f,  ParameterRow::boolKind },
        { "playMode",      "Play Mode",        0.0f, 1.0f,   1.0f,   1.0f, 0.0f,  ParameterRow::boolKind },
        { "threshold",     "Threshold",        0.0f, 1.0f,   0.001f, 1.0f, 0.4f,  ParameterRow::floatKind },
        { "bars",          "Bars",             1.0f, 8.0f,   1.0f,   1.0f, 1.0f,  ParameterRow::intKind },
        { "gridDiv",       "Grid Div",         0.0f, 5.0f,   1.0f,   1.0f, 2.0f,  ParameterRow::choiceKind },
        { "snapDiv",       "Snap Div",         0.0f, 5.0f,   1.0f,   1.0f, 1.0f,  ParameterRow::choiceKind },
        { "chance",        "Chance",           0.0f, 1.0f,   0.01f,  1.0f, 1.0f,  ParameterRow::floatKind },
    };
}

TEST (ProcessorParameters, MatchTheHostTable)
{
    DalkoAudioProcessor p;
    const auto& params = p.getParameters();
    // This has to be an ASSERT: the loop indexes parameterTable by i, and a sixteenth parameter
    // would read past the end of the table.
    ASSERT_EQ (params.size(), 15);

    for (int i = 0; i < params.size(); ++i)
    {
        const auto& row = parameterTable[i];
        SCOPED_TRACE (row.id);

        // getParameters() hands out base class pointers, while the ID, the range and the
        // conversions belong to RangedAudioParameter. A failed cast gives null, so the test stops
        // here before using it.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (ranged, nullptr);
        EXPECT_EQ (ranged->getParameterID(), row.id);
        EXPECT_EQ (ranged->getVersionHint(), 0);
        EXPECT_EQ (ranged->getName (64), row.name);
        EXPECT_EQ (ranged->getLabel(), "");
        EXPECT_TRUE (ranged->isAutomatable());
        EXPECT_FALSE (ranged->isMetaParameter());

        const auto& range = ranged->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, row.minimum);
        EXPECT_FLOAT_EQ (range.end, row.maximum);
        // getDefaultValue() is normalised, so it is converted back before comparing: pitch's
        // default is 0.5 there, which is 0 in the range -24 to 24. getRawParameterValue() on the
        // next line already holds plain units and needs no conversion.
        EXPECT_FLOAT_EQ (ranged->convertFrom0to1 (ranged->getDefaultValue()), row.defaultValue);
        EXPECT_FLOAT_EQ (p.apvts.getRawParameterValue (row.id)->load(), row.defaultValue);

        switch (row.kind)
        {
            case ParameterRow::floatKind:
                ASSERT_NE (dynamic_cast<juce::AudioParameterFloat*> (ranged), nullptr);
                EXPECT_FLOAT_EQ (range.interval, row.interval);
                EXPECT_FLOAT_EQ (range.skew, row.skew);
                EXPECT_FALSE (range.symmetricSkew);
                break;
            case ParameterRow::boolKind:   EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (ranged), nullptr); break;
            case ParameterRow::intKind:    EXPECT_NE (dynamic_cast<juce::AudioParameterInt*> (ranged), nullptr); break;
            case ParameterRow::choiceKind:
            {
                auto* choice = dynamic_cast<juce::AudioParameterChoice*> (ranged);
                ASSERT_NE (choice, nullptr);
                // The order counts as much as the texts, because the parameter's value is an index
                // into this list. Default 2 of gridDiv means "1/16" and default 1 of snapDiv means
                // "1/8", so inserting an entry would change what a saved index selects.
                EXPECT_EQ (choice->choices, juce::StringArray ({ "1/4", "1/8", "1/16", "1/32", "1/8T", "1/16T" }));
                break;
            }
        }
    }

    EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice*> (p.apvts.getParameter ("gridDiv"))->getCurrentChoiceName(), "1/16");
    EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice*> (p.apvts.getParameter ("snapDiv"))->getCurrentChoiceName(), "1/8");
}

TEST (ProcessorParameters, BarsSpanOneToEightAndOnlyTimesAreSkewed)
{
    DalkoAudioProcessor p;
    auto* bars = p.apvts.getParameter ("bars");
    // setValueNotifyingHost() takes a normalised value, so 1.0 is the top of the range (8 bars)
    // and 0.0 the bottom (1 bar), while barsParam reads back in plain units.
    bars->setValueNotifyingHost (1.0f);
    EXPECT_EQ (static_cast<int> (p.barsParam->load()), 8);
    bars->setValueNotifyingHost (0.0f);
    EXPECT_EQ (static_cast<int> (p.barsParam->load()), 1);

    // Skew 0.5 puts more of the range at short times: 50 ms sits at normalised 0.5.
    EXPECT_NEAR (p.apvts.getParameter ("attack")->convertTo0to1 (50.0f), 0.5f, 1.0e-6f);
    // With skew 1 the mapping is linear, and over the range 0 to 1 a value maps to itself. For
    // attack above, the skew gives (50 / 200) ^ 0.5 = 0.5, where a linear range would give 0.25.
    EXPECT_NEAR (p.apvts.getParameter ("threshold")->convertTo0to1 (0.25f), 0.25f, 1.0e-6f);
}

TEST (ProcessorHost, AnswersFixedQuestions)
{
    DalkoAudioProcessor p;
    EXPECT_EQ (p.getName(), "Dalko");
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (p.hasEditor());

    EXPECT_EQ (p.getBusCount (true), 0);
    // true asks for input buses and false for output buses. The count is asserted because getBus
    // (false, 0) is dereferenced straight after.
    ASSERT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getBus (false, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (p.getBus (false, 0)->isEnabledByDefault());
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);

    EXPECT_EQ (p.getNumPrograms(), 1);
    // Only index 0 names an existing program. The others check that out-of-range indices are
    // tolerated, and that neither selecting nor renaming a program has a visible effect.
    for (int index : { -1, 0, 1, 7 })
    {
        EXPECT_EQ (p.getProgramName (index), "");
        p.setCurrentProgram (index);
        p.changeProgramName (index, "renamed");
        EXPECT_EQ (p.getCurrentProgram(), 0);
        EXPECT_EQ (p.getProgramName (index), "");
    }
}

TEST (ProcessorHost, AcceptsMonoOrStereoOutputOnly)
{
    DalkoAudioProcessor p;

    struct Case { const char* label; juce::Array<juce::AudioChannelSet> outputs; bool accepted; };
    // "disabled" has one output bus without channels, while "no output" has no bus at all. JUCE
    // compares the bus counts first, so the latter is refused before the processor's own layout
    // rule is asked.
    const Case cases[] = {
        { "mono",      { juce::AudioChannelSet::mono() },           true },
        { "stereo",    { juce::AudioChannelSet::stereo() },         true },
        { "5.1",       { juce::AudioChannelSet::create5point1() },  false },
        { "disabled",  { juce::AudioChannelSet::disabled() },       false },
        { "no output", {},                                          false },
    };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses = c.outputs;
        EXPECT_EQ (p.checkBusesLayoutSupported (layout), c.accepted) << c.label;
    }
}

TEST (ProcessorLifecycle, StartsWithTwelveDefaultScenesAndPatternOne)
{
    DalkoAudioProcessor p;

    for (int i = 0; i < DalkoAudioProcessor::numScenes; ++i)
    {
        SCOPED_TRACE (i);
        const auto& s = p.scenes[(size_t) i];
        EXPECT_TRUE (s.steps.isEmpty());
        EXPECT_EQ (s.sample, nullptr);
        // From here to bars, the values equal the defaults in parameterTable, so a new scene and
        // the host parameters agree before anything is loaded or mirrored.
        EXPECT_FLOAT_EQ (s.pitch.load(), 0.0f);
        EXPECT_FALSE (s.reverse.load());
        EXPECT_FLOAT_EQ (s.attack.load(), 1.0f);
        EXPECT_FLOAT_EQ (s.release.load(), 20.0f);
        EXPECT_FLOAT_EQ (s.chance.load(), 1.0f);
        EXPECT_TRUE (s.pitchPreserve.load());
        EXPECT_FLOAT_EQ (s.threshold.load(), 0.4f);
        EXPECT_FALSE (s.sliceMode.load());
        EXPECT_EQ (s.gridDiv.load(), 2);
        EXPECT_EQ (s.bars.load(), 1);
        EXPECT_FALSE (p.padLocks[(size_t) i].load());
    }

    EXPECT_EQ (p.activePattern.load(), 0);
    // Equal to activePattern, so the parameters count as already showing pattern 1, which has
    // index 0.
    EXPECT_EQ (p.lastMirroredPattern, 0);
    EXPECT_FALSE (p.editScopeGlobal.load());
    // Slice indices start at 0, so -1 is free to mean that no slice has been triggered.
    EXPECT_EQ (p.lastTriggeredSlice.load(), -1);
    EXPECT_EQ (p.thumbLength, 1);
    EXPECT_EQ (p.slicingVersion.load(), 0);
    // The timer is a private base; a C-style cast reaches it from outside.
    auto& timer = (juce::Timer&) p;
    EXPECT_TRUE (timer.isTimerRunning());
    // 33 ms gives about 30 ticks a second. The timer already runs after construction, with no
    // prepareToPlay() call.
    EXPECT_EQ (timer.getTimerInterval(), 33);

    for (auto* name : { "WAV file", "AIFF file", "FLAC file", "Ogg-Vorbis file" })
    {
        // The search goes by name, so the order in which formats are registered does not matter
        // here.
        bool found = false;
        for (int i = 0; i < p.formatManager.getNumKnownFormats(); ++i)
            found = found || p.formatManager.getKnownFormat (i)->getFormatName() == name;
        EXPECT_TRUE (found) << name;
    }
    EXPECT_EQ (p.formatManager.getDefaultFormat()->getFormatName(), "WAV file");
}

TEST (ProcessorLifecycle, InstancesAreIndependentButShareTheClipboard)
{
    DalkoAudioProcessor a, b;
    a.activePattern = 5;
    a.scenes[3].pitch = 7.0f;
    a.padLocks[2] = true;

    EXPECT_EQ (b.activePattern.load(), 0);
    EXPECT_FLOAT_EQ (b.scenes[3].pitch.load(), 0.0f);
    EXPECT_FALSE (b.padLocks[2].load());
    EXPECT_NE (&a.scenes, &b.scenes);

    // COPY in one instance...
    sSceneClipboard.hasData = true;
    sSceneClipboard.steps = { 3, -1, 0 };
    sSceneClipboard.pitch = 5.0f;

    // ...is what PASTE in any other instance of the process sees.
    auto third = std::make_unique<DalkoAudioProcessor>();
    // Building a processor after the copy must not reset the clipboard, and destroying it, as the
    // reset() below does, must not either.
    EXPECT_TRUE (sSceneClipboard.hasData);
    EXPECT_EQ (sSceneClipboard.steps, juce::Array<int> ({ 3, -1, 0 }));
    third.reset();
    EXPECT_FLOAT_EQ (sSceneClipboard.pitch, 5.0f);

    // The clipboard outlives all three processors, so without this a later test in the same
    // process would start with hasData set.
    sSceneClipboard = SceneClipboard {};
}

TEST (ProcessorLifecycle, ProcessBlockWithoutALoopIsSilent)
{
    DalkoAudioProcessor p;
    p.prepareToPlay (48000.0, 256);

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    // Both events fall inside the 256-sample block. The buffer is not refilled between blocks, so
    // later blocks see whatever processBlock() leaves in it.
    midi.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 127), 3);
    midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 127), 5);

    for (int block = 0; block < 4; ++block)
    {
        // Refilled with 0.5 before every block: a processBlock() that returned without writing
        // would leave a magnitude of 0.5 and fail, where a zeroed buffer would hide it.
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.5f, 256);
        p.processBlock (buffer, midi);
        EXPECT_EQ (buffer.getMagnitude (0, 256), 0.0f);
    }
}
