/*
 * Writes the scenes' steps, settings and slice positions as three strings and reads them back. A
 * group's place in the text is its scene's index, so the encoders write a separator even for a
 * scene with nothing to store. The decoders build on each other: the settings come first, then the
 * slices, which are checked against the loaded loop's length and reset the steps, and last the
 * patterns, which replace those steps. New slice and step lists are built aside and swapped in
 * while audio is paused.
 */
#include "PluginProcessor.h"
#include "engine/SceneStringCodec.h"
#include "engine/SliceEngine.h"

#include <algorithm>
#include <limits>
#include <optional>

// The three scene strings: twelve groups joined by ";", fields joined by ",".
// Shared by the saved host state and the preset files, so their number
// formats never change.

namespace
{
    int clampedSceneIndex (int index) noexcept
    {
        return juce::jlimit (0, DalkoAudioProcessor::numScenes - 1, index);
    }
}

// Steps 0, 1, -1 in the first scene and 2 in the second begin the text "0,1,-1;2". An empty step
// list leaves its group empty, and decodePatterns reads that back as the single step 0.
juce::String DalkoAudioProcessor::encodePatterns() const
{
    std::string text;
    for (int i = 0; i < numScenes; ++i)
    {
        if (i > 0)
            text += ';';
        SceneStringCodec::appendInts (text, scenes[(size_t) i].steps);
    }
    return juce::String::fromUTF8 (text.data(), (int) text.size());
}

// The field order is a contract with decodeSceneParams, which picks fields by index: moving one
// would misread every string already saved. A scene with default settings gives
// "0.4,0,2,1,0,0,1,20,1,1".
juce::String DalkoAudioProcessor::encodeSceneParams() const
{
    using Codec = SceneStringCodec;
    juce::String text;
    for (int i = 0; i < numScenes; ++i)
    {
        const auto& s = scenes[(size_t) i];
        if (i > 0)
            text << ';';
        text << Codec::formatFloat (s.threshold.load (std::memory_order_relaxed)) << ','
             << Codec::formatBool (s.sliceMode.load (std::memory_order_relaxed)) << ','
             << s.gridDiv.load (std::memory_order_relaxed) << ','
             << s.bars.load (std::memory_order_relaxed) << ','
             << Codec::formatFloat (s.pitch.load()) << ','
             << Codec::formatBool (s.reverse.load()) << ','
             << Codec::formatFloat (s.attack.load()) << ','
             << Codec::formatFloat (s.release.load()) << ','
             << Codec::formatFloat (s.chance.load()) << ','
             << Codec::formatBool (s.pitchPreserve.load());
    }
    return text;
}

juce::String DalkoAudioProcessor::encodeSceneSlices() const
{
    std::string text;
    for (int i = 0; i < numScenes; ++i)
    {
        if (i > 0)
            text += ';';
        // Without a sample the group stays empty, and decodeSceneSlices then leaves that scene as
        // it is.
        if (auto* data = scenes[(size_t) i].sample.get())
            SceneStringCodec::appendInts (text, data->sliceStarts);
    }
    return juce::String::fromUTF8 (text.data(), (int) text.size());
}

void DalkoAudioProcessor::decodeSceneParams (const juce::String& text)
{
    using Codec = SceneStringCodec;
    const auto groups = Codec::split (text, ";");

    // A state or preset may hold any number, infinite or huge ones too; the
    // slicer and the voices take only what the host parameters allow, so each
    // setting is brought into its parameter's range (NaN has read as 0).
    const auto inRange = [this] (const char* id, float value)
    {
        // The id must name a parameter of the tree, because the pointer is used unchecked.
        const auto& range = apvts.getParameter (id)->getNormalisableRange();
        return juce::jlimit (range.start, range.end, value);
    };
    const auto intInRange = [this] (const char* id, int value)
    {
        const auto& range = apvts.getParameter (id)->getNormalisableRange();
        return juce::jlimit ((int) range.start, (int) range.end, value);
    };

    for (int i = 0; i < groups.size() && i < numScenes; ++i)
    {
        const auto fields = Codec::split (groups[i], ",");
        // A short group is skipped whole, so a scene never takes half of its settings; fields
        // after the tenth are ignored.
        if (fields.size() < 10)
            continue;

        auto& s = scenes[(size_t) i];
        s.threshold.store (inRange ("threshold", Codec::readFloat (fields[0])), std::memory_order_relaxed);
        s.sliceMode.store (Codec::readInt (fields[1]) != 0, std::memory_order_relaxed);
        s.gridDiv.store (intInRange ("gridDiv", Codec::readInt (fields[2])), std::memory_order_relaxed);
        s.bars.store (intInRange ("bars", Codec::readInt (fields[3])), std::memory_order_relaxed);
        s.pitch.store (inRange ("pitch", Codec::readFloat (fields[4])));
        s.reverse.store (Codec::readInt (fields[5]) != 0);
        s.attack.store (inRange ("attack", Codec::readFloat (fields[6])));
        s.release.store (inRange ("release", Codec::readFloat (fields[7])));
        s.chance.store (inRange ("chance", Codec::readFloat (fields[8])));
        s.pitchPreserve.store (Codec::readInt (fields[9]) != 0);
    }

    // The tempo follows the bars; the slice positions stay where they are.
    const int active = clampedSceneIndex (activePattern.load());
    // Runs over all scenes, including those the text had no group for, because the sample data
    // keeps its own copy of the bars.
    for (int i = 0; i < numScenes; ++i)
    {
        auto* data = scenes[(size_t) i].sample.get();
        if (data == nullptr || data->source == nullptr)
            continue;

        const int bars = std::max (scenes[(size_t) i].bars.load (std::memory_order_relaxed), 1);
        const double bpm = SliceEngine::loopTempo (data->source->buffer.getNumSamples(),
                                                   data->source->sampleRate, bars);

        // The audio thread reads the active data's tempo at every block.
        std::optional<AudioPause> pause;
        // The optional outlives this if, so the pause covers both stores below and ends with the
        // loop pass.
        if (i == active)
            pause.emplace (*this, audioPauses);
        data->bars.store (bars, std::memory_order_relaxed);
        data->bpm.store (bpm, std::memory_order_relaxed);
    }
}

void DalkoAudioProcessor::decodeSceneSlices (const juce::String& text)
{
    using Codec = SceneStringCodec;
    const auto groups = Codec::firstGroups (text, ';', numScenes);

    for (int j = 0; j < (int) groups.size(); ++j)
    {
        auto& scene = scenes[(size_t) j];
        DalkoSampleData::Ptr data = scene.sample;
        if (data == nullptr || data->source == nullptr)
            continue;

        juce::Array<int> fields;
        // No limit on the count here; zero fields means an empty group, which keeps the scene's
        // present slices and steps.
        if (Codec::readInts (groups[(size_t) j], std::numeric_limits<int>::max(), fields) == 0)
            continue;

        const int length = data->source->buffer.getNumSamples();
        std::vector<int> values;
        values.reserve ((size_t) fields.size() + 1);
        // Positions outside the loop are dropped, not clamped, so they can't pile up as slices at
        // its end.
        for (const int v : fields)
            if (v >= 0 && v < length)
                values.push_back (v);
        if (values.empty())
            continue;

        std::sort (values.begin(), values.end());
        values.erase (std::unique (values.begin(), values.end()), values.end());
        // The first slice must start at sample 0, or the audio before it would belong to no slice:
        // "300,100,100" becomes 0, 100, 300.
        if (values.front() != 0)
            values.insert (values.begin(), 0);

        // Everything that takes time is prepared before the bracket, which
        // then only swaps lists.
        juce::Array<int> starts (values.data(), (int) values.size());
        auto scores = SliceEngine::computeSliceScores (data->source->buffer, starts, data->source->sampleRate);
        // The old steps counted the old slices, so the pattern restarts with one step per slice in
        // order.
        juce::Array<int> steps;
        steps.ensureStorageAllocated (starts.size());
        for (int k = 0; k < starts.size(); ++k)
            steps.add (k);

        {
            // The three lists change under one pause, so steps and slices stay matched. The old
            // lists are freed after it ends, when the outer locals go.
            const auto pause = pauseAudio();
            data->sliceStarts.swapWith (starts);
            data->sliceScores.swapWith (scores);
            scene.steps.swapWith (steps);
        }
    }
}

void DalkoAudioProcessor::decodePatterns (const juce::String& text)
{
    using Codec = SceneStringCodec;
    const auto groups = Codec::firstGroups (text, ';', numScenes);
    const int count = (int) groups.size();
    if (count == 0)
        return;

    std::array<juce::Array<int>, numScenes> decoded;
    for (int i = 0; i < count; ++i)
    {
        auto& steps = decoded[(size_t) i];

        // Steps beyond what a pattern can hold are dropped.
        const auto* data = scenes[(size_t) i].sample.get();
        // The slice count is read here, so the slices must be decoded before the patterns.
        const int most = std::max (Codec::maxStepsPerPattern, data != nullptr ? data->sliceStarts.size() : 0);
        Codec::readInts (groups[(size_t) i], most, steps);
        if (steps.isEmpty())
            steps.add (0);
        // Every negative step is stored as -1: "3,-7,0" becomes 3, -1, 0.
        for (auto& v : steps)
            v = v < 0 ? -1 : v;
    }

    {
        const auto pause = pauseAudio();
        // Scenes beyond the last group keep their steps.
        for (int i = 0; i < count; ++i)
            scenes[(size_t) i].steps.swapWith (decoded[(size_t) i]);
    }
}
