#include "DalkoPresetManager.h"
#include "PluginProcessor.h"
#include "ui/panel/PresetFiles.h"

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

    /** A preset without scene settings: every pattern takes the ten
        per-pattern parameters as they now stand, and is sliced anew. */
    void applyLegacyScenes (DalkoAudioProcessor& p)
    {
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

        // Sliced aside, so that processing is suspended only for the swap.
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

        p.suspendProcessing (true);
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
        p.suspendProcessing (false);
    }
}

DalkoPresetManager::DalkoPresetManager (DalkoAudioProcessor& processorToUse)
    : processor (processorToUse), apvts (processorToUse.apvts)
{
}

juce::File DalkoPresetManager::getPresetsDir() const
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
        .getChildFile ("Dalko")
        .getChildFile ("Presets");
}

void DalkoPresetManager::loadPreset (const juce::String& name, const juce::File& sampleToLoad)
{
    const auto xml = PresetFiles::readDocument (PresetFiles::fileFor (getPresetsDir(), name),
                                                apvts.state.getType().toString());
    if (xml == nullptr)
        return;

    const bool hasSceneParams = xml->hasAttribute (sceneParamsId);

    // The listener now changes the active pattern only and records no undo step.
    processor.restoringState.store (true);

    if (sampleToLoad != juce::File())
        processor.loadFile (sampleToLoad, DalkoAudioProcessor::keepPatterns);

    for (auto* child : xml->getChildIterator())
    {
        if (child->isTextElement() || child->getTagName() != "PARAM")
            continue;

        if (auto* parameter = apvts.getParameter (child->getStringAttribute ("id")))
        {
            const auto value = normalisedValueOf (*parameter, child->getDoubleAttribute ("value"));
            if (value >= 0.0f)
                parameter->setValueNotifyingHost (value);
        }
    }

    if (hasSceneParams)
    {
        const auto sceneParams = xml->getStringAttribute (sceneParamsId);
        const auto sceneSlices = xml->getStringAttribute (sceneSlicesId);
        const auto patterns = xml->getStringAttribute (patternsId);

        if (sceneParams.isNotEmpty())
            processor.decodeSceneParams (sceneParams);
        if (sceneSlices.isNotEmpty())
            processor.decodeSceneSlices (sceneSlices);
        if (patterns.isNotEmpty())
            processor.decodePatterns (patterns);
    }
    else
    {
        applyLegacyScenes (processor);
    }

    processor.lastMirroredPattern = -1;
    processor.mirrorActivePatternToApvts();
    processor.lastMirroredPattern = processor.activePattern.load();

    // Requests the listener raised meanwhile describe what was just applied.
    processor.resliceActivePending.store (false);
    processor.bpmDirty.store (false);
    processor.padJumpRecorded.store (false);

    // The tree records parameter changes on its own timer; bring them into
    // the undo manager now, while the preset's transaction is the current one.
    apvts.copyState();

    processor.restoringState.store (false);
    processor.padJumpRecorded.store (false);
}
