// A preset document applied to the processor: its parameters, then the scene
// strings the saved state uses too, or, for a preset older than those, every
// pattern taking the parameters. Message thread only.
#include "engine/PatternEdits.h"

#include "PluginProcessor.h"

#include <array>
#include <cmath>

namespace
{
    const juce::Identifier sceneParamsId ("dalkoSceneParams");
    const juce::Identifier sceneSlicesId ("dalkoSceneSlices");
    const juce::Identifier patternsId ("dalkoPatterns");

    /** A PARAM child's value as the parameter's 0..1 value, or -1 when it is
        not a finite number: a NaN would make every attached slider post its
        value again and again, since NaN never equals itself. */
    float normalisedValueOf (const juce::RangedAudioParameter& parameter, double plain)
    {
        if (! std::isfinite (plain))
            return -1.0f;

        const auto& range = parameter.getNormalisableRange();
        const auto clamped = juce::jlimit ((double) range.start, (double) range.end, plain);
        return parameter.convertTo0to1 ((float) clamped);
    }
}

/** A preset without scene settings: every pattern takes the ten per-pattern
    parameters as they now stand, and is sliced anew. */
void PatternEdits::applyOlderPresetScenes()
{
    auto& p = processor;
    const float threshold = p.thresholdParam->load();
    const bool sliceMode = p.sliceModeParam->load() > 0.5f;
    const int gridDiv = (int) p.gridDivParam->load();
    const int bars = (int) p.barsParam->load();
    const float pitch = p.pitchParam->load();
    const bool reverse = p.reverseParam->load() > 0.5f;
    const float attack = p.attackParam->load();
    const float release = p.releaseParam->load();
    const float chance = p.chanceParam->load();
    const bool pitchPreserve = p.pitchPreserveParam->load() > 0.5f;

    for (auto& scene : p.scenes)
    {
        scene.threshold.store (threshold, std::memory_order_relaxed);
        scene.sliceMode.store (sliceMode, std::memory_order_relaxed);
        scene.gridDiv.store (gridDiv, std::memory_order_relaxed);
        scene.bars.store (bars, std::memory_order_relaxed);
        scene.pitch.store (pitch);
        scene.reverse.store (reverse);
        scene.attack.store (attack);
        scene.release.store (release);
        scene.chance.store (chance);
        scene.pitchPreserve.store (pitchPreserve);
    }

    // Sliced aside, so that processing pauses only for the swap.
    std::array<DalkoSampleData::Ptr, DalkoAudioProcessor::numScenes> sliced;
    for (size_t i = 0; i < sliced.size(); ++i)
    {
        auto& data = p.scenes[i].sample;
        if (data == nullptr)
            continue;

        sliced[i] = new DalkoSampleData();
        sliced[i]->source = data->source;
        DalkoAudioProcessor::applySlicingFor (p.scenes[i], *sliced[i]);
    }

    const auto pause = processor.pauseAudio();
    for (size_t i = 0; i < sliced.size(); ++i)
    {
        auto* data = p.scenes[i].sample.get();
        if (data == nullptr || sliced[i] == nullptr || data->source == nullptr)
            continue;

        data->sliceStarts.swapWith (sliced[i]->sliceStarts);
        data->sliceScores.swapWith (sliced[i]->sliceScores);
        data->bars.store (sliced[i]->bars.load());
        data->bpm.store (sliced[i]->bpm.load());
    }
}

/** The preset's parameters, then its scene strings or, for an older preset,
    every pattern taking the parameters. */
void PatternEdits::applyPresetValues (const juce::XmlElement& preset)
{
    auto& p = processor;
    const bool hasSceneParams = preset.hasAttribute (sceneParamsId);

    for (auto* child : preset.getChildIterator())
    {
        if (child->isTextElement() || child->getTagName() != "PARAM")
            continue;

        if (auto* parameter = p.apvts.getParameter (child->getStringAttribute ("id")))
        {
            const auto value = normalisedValueOf (*parameter, child->getDoubleAttribute ("value"));
            if (value >= 0.0f)
                parameter->setValueNotifyingHost (value);
        }
    }

    if (hasSceneParams)
    {
        // The same decoders as the host's saved state, in the same order.
        const auto sceneParams = preset.getStringAttribute (sceneParamsId);
        const auto sceneSlices = preset.getStringAttribute (sceneSlicesId);
        const auto patterns = preset.getStringAttribute (patternsId);

        if (sceneParams.isNotEmpty())
            p.decodeSceneParams (sceneParams);
        if (sceneSlices.isNotEmpty())
            p.decodeSceneSlices (sceneSlices);
        if (patterns.isNotEmpty())
            p.decodePatterns (patterns);
    }
    else
    {
        applyOlderPresetScenes();
    }
}

void PatternEdits::applyPreset (const juce::XmlElement& preset, const juce::File& loopToLoad)
{
    auto& p = processor;

    // The listener now changes the active pattern only and records no undo step.
    p.restoringState.store (true);

    // The loop is decoded and sliced with processing running; everything
    // else the preset changes goes in under one pause of the audio thread.
    DalkoAudioProcessor::PreparedLoop loop;
    const bool loopReady = loopToLoad != juce::File()
        && p.prepareLoop (loopToLoad, DalkoAudioProcessor::keepPatterns, loop) == DalkoAudioProcessor::LoadResult::loaded;

    {
        const auto pause = p.pauseAudio();
        if (loopReady)
            p.installLoop (loop);
        applyPresetValues (preset);
    }

    showActivePattern();

    // Requests the listener raised meanwhile describe what was just applied.
    p.resliceActivePending.store (false);
    p.bpmDirty.store (false);
    p.padJumpRecorded.store (false);

    // The tree records parameter changes on its own timer; bring them into
    // the undo manager now, while the preset's transaction is the current one.
    p.apvts.copyState();

    p.restoringState.store (false);
    p.padJumpRecorded.store (false);
}
