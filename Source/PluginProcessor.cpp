/*
 * Brings one processor instance up and down and answers the host's plain questions about buses,
 * programs and MIDI. The constructor caches a pointer to each parameter's live value, subscribes
 * to the per-pattern ones, copies their values into every scene and only then starts the timer.
 * The destructor first holds the message thread, then stops the timer and drops the subscriptions.
 * The editor is made here on request and works on the same parameter tree.
 */
#include "PluginProcessor.h"
#include "PluginEditor.h"

namespace
{
    std::uint32_t clockSeed()
    {
        return static_cast<std::uint32_t> (juce::Time::currentTimeMillis());
    }
}

const juce::StringArray& DalkoAudioProcessor::perPatternParameterIds()
{
    // Built once, on the first call. The constructor subscribes and the destructor unsubscribes
    // through this one list, so an ID added here is covered at both ends.
    static const juce::StringArray ids { "sliceMode", "threshold", "bars", "gridDiv", "pitch",
                                         "reverse", "attack", "release", "chance", "pitchPreserve" };
    return ids;
}

DalkoAudioProcessor::DalkoAudioProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, &undoManager, "Parameters", createParameterLayout()),
      shuffleRng (clockSeed())
{
    formatManager.registerBasicFormats();

    // getRawParameterValue returns null for an ID the layout lacks, and fillScenesFromParameters
    // dereferences the pointers unchecked, so these strings must match the layout's IDs and be
    // looked up before that call.
    gainParam          = apvts.getRawParameterValue ("gain");
    pitchParam         = apvts.getRawParameterValue ("pitch");
    attackParam        = apvts.getRawParameterValue ("attack");
    releaseParam       = apvts.getRawParameterValue ("release");
    pitchPreserveParam = apvts.getRawParameterValue ("pitchPreserve");
    reverseParam       = apvts.getRawParameterValue ("reverse");
    hostSyncParam      = apvts.getRawParameterValue ("hostSync");
    seqOnParam         = apvts.getRawParameterValue ("seqOn");
    chanceParam        = apvts.getRawParameterValue ("chance");
    snapDivParam       = apvts.getRawParameterValue ("snapDiv");
    sliceModeParam     = apvts.getRawParameterValue ("sliceMode");
    playModeParam      = apvts.getRawParameterValue ("playMode");
    thresholdParam     = apvts.getRawParameterValue ("threshold");
    barsParam          = apvts.getRawParameterValue ("bars");
    gridDivParam       = apvts.getRawParameterValue ("gridDiv");

    for (const auto& id : perPatternParameterIds())
        apvts.addParameterListener (id, this);

    fillScenesFromParameters();

    globalUiSettings.copyKeysInto (apvts.state);

    // Started last, at about 30 ticks a second, so that the first tick finds the pointers set and
    // the scenes filled.
    startTimer (33);
}

DalkoAudioProcessor::~DalkoAudioProcessor()
{
    // A host thread may delete us while the message thread runs our timer or
    // the parameter tree's: keep the message thread still until all is gone.
    hostCallGuard.holdUntilDestroyed();
    // The Timer base is destroyed after the members, so leaving the stop to it would let the timer
    // outlast the data its ticks work on.
    stopTimer();

    for (const auto& id : perPatternParameterIds())
        apvts.removeParameterListener (id, this);
}

void DalkoAudioProcessor::fillScenesFromParameters()
{
    for (auto& scene : scenes)
    {
        scene.threshold.store (thresholdParam->load(), std::memory_order_relaxed);
        // Switches arrive as floats: 0.0 gives false, 1.0 gives true. The two whole-number
        // settings below are cut, not rounded: 4.0 becomes 4 and 3.9 would become 3.
        scene.sliceMode.store (sliceModeParam->load() > 0.5f, std::memory_order_relaxed);
        scene.gridDiv.store (static_cast<int> (gridDivParam->load()), std::memory_order_relaxed);
        scene.bars.store (static_cast<int> (barsParam->load()), std::memory_order_relaxed);
        scene.pitch.store (pitchParam->load());
        scene.reverse.store (reverseParam->load() > 0.5f);
        scene.attack.store (attackParam->load());
        scene.release.store (releaseParam->load());
        scene.chance.store (chanceParam->load());
        scene.pitchPreserve.store (pitchPreserveParam->load() > 0.5f);
    }
}

//==============================================================================
const juce::String DalkoAudioProcessor::getName() const { return "Dalko"; }
void DalkoAudioProcessor::releaseResources() {}
double DalkoAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool DalkoAudioProcessor::acceptsMidi() const { return true; }
bool DalkoAudioProcessor::producesMidi() const { return false; }
bool DalkoAudioProcessor::isMidiEffect() const { return false; }
juce::AudioProcessorEditor* DalkoAudioProcessor::createEditor()
{
    const HostCallGuard::Scope hostCall (hostCallGuard);
    return new DalkoAudioProcessorEditor (*this);
}

bool DalkoAudioProcessor::hasEditor() const { return true; }
int DalkoAudioProcessor::getNumPrograms() { return 1; }
int DalkoAudioProcessor::getCurrentProgram() { return 0; }
void DalkoAudioProcessor::setCurrentProgram (int) {}
const juce::String DalkoAudioProcessor::getProgramName (int) { return {}; }
void DalkoAudioProcessor::changeProgramName (int, const juce::String&) {}

bool DalkoAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // A disabled output matches neither set and is refused, as is anything wider than stereo.
    const auto mainOut = layouts.getMainOutputChannelSet();
    if (mainOut == juce::AudioChannelSet::mono())
        return true;
    return mainOut == juce::AudioChannelSet::stereo();
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new DalkoAudioProcessor();
}
