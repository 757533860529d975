#include "PluginProcessor.h"
#include "engine/SceneStringCodec.h"
#include "engine/XmlTextChecks.h"

#include <cmath>
#include <cstdlib>

// The host's saved state: JUCE's binary XML block around the parameter tree,
// with the loop's path, the three scene strings, the active pattern, the
// locks and the edit scope as properties of the tree's copy.
// The host calls both on any thread; each holds the message thread and the
// timer off while it runs (HostCallGuard).

namespace
{
    const juce::Identifier dalkoFileId ("dalkoFile");
    const juce::Identifier dalkoPatternsId ("dalkoPatterns");
    const juce::Identifier dalkoSceneParamsId ("dalkoSceneParams");
    const juce::Identifier dalkoSceneSlicesId ("dalkoSceneSlices");
    const juce::Identifier dalkoActivePatternId ("dalkoActivePattern");
    const juce::Identifier dalkoLocksId ("dalkoLocks");
    const juce::Identifier dalkoEditScopeGlobalId ("dalkoEditScopeGlobal");
    const juce::Identifier paramIdId ("id");
    const juce::Identifier paramValueId ("value");

    /** The text of a binary XML block must be UTF-8: JUCE would otherwise
        build a string from broken sequences, which its parser and tokeniser
        then read past the end of. Nor may it hold a processing instruction
        inside its root, on which JUCE's parser never returns, nor exceed
        what any state of ours could hold (XmlTextChecks::stateLimits): the
        parser's stack and work grow with nesting, attributes and entities.
        Blocks that fail the framing checks pass here and are turned down by
        JUCE's own reader. */
    bool holdsValidText (const void* data, int sizeInBytes)
    {
        if (sizeInBytes <= 8)
            return true;

        const auto storedLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
        const int length = std::min (sizeInBytes - 8, storedLength);
        const auto* text = static_cast<const char*> (data) + 8;
        return length <= 0
            || ((size_t) length <= XmlTextChecks::maxStateTextBytes
                && juce::CharPointer_UTF8::isValidString (text, length)
                && XmlTextChecks::withinParserLimits (text, (size_t) length, XmlTextChecks::stateLimits)
                && ! XmlTextChecks::hasInstructionInsideRoot (text, (size_t) length));
    }
}

void DalkoAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const HostCallGuard::Scope hostCall (hostCallGuard);
    auto tree = apvts.copyState();

    juce::String locks;
    for (int i = 0; i < numScenes; ++i)
    {
        if (i > 0)
            locks << ',';
        locks << (padLocks[(size_t) i].load() ? '1' : '0');
    }

    tree.setProperty (dalkoFileId, sampleFilePath, nullptr);
    tree.setProperty (dalkoPatternsId, encodePatterns(), nullptr);
    tree.setProperty (dalkoSceneParamsId, encodeSceneParams(), nullptr);
    tree.setProperty (dalkoSceneSlicesId, encodeSceneSlices(), nullptr);
    tree.setProperty (dalkoActivePatternId, activePattern.load(), nullptr);
    tree.setProperty (dalkoLocksId, locks, nullptr);
    tree.setProperty (dalkoEditScopeGlobalId, editScopeGlobal.load(), nullptr);

    if (auto xml = tree.createXml())
        copyXmlToBinary (*xml, destData);
}

void DalkoAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const HostCallGuard::Scope hostCall (hostCallGuard);
    if (data == nullptr || ! holdsValidText (data, sizeInBytes))
        return;

    auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName (apvts.state.getType()))
        return;

    SceneStringCodec::boundExponents (*xml);

    restoringState.store (true);
    stopKeyHeld.store (false);

    auto tree = juce::ValueTree::fromXml (*xml);

    // The root's tag was compared ignoring case; the tree keeps its own type
    // whatever the spelling read, or the next save would write that spelling.
    if (tree.getType() != apvts.state.getType())
    {
        juce::ValueTree renamed (apvts.state.getType());
        renamed.copyPropertiesAndChildrenFrom (tree, nullptr);
        tree = renamed;
    }

    // A parameter saved as NaN would pass through the parameter tree as NaN
    // (infinite and huge values are clamped there): like the scene settings,
    // it reads as 0, brought into the parameter's range.
    for (auto child : tree)
    {
        if (auto* parameter = apvts.getParameter (child.getProperty (paramIdId).toString()))
        {
            if (std::isnan ((float) child.getProperty (paramValueId)))
            {
                const auto& range = parameter->getNormalisableRange();
                child.setProperty (paramValueId, juce::jlimit (range.start, range.end, 0.0f), nullptr);
            }
        }
    }

    apvts.replaceState (tree);

    // Scene settings: the saved string, or else the restored parameters for
    // every scene (states written before the string existed).
    const auto sceneParams = tree.getProperty (dalkoSceneParamsId).toString();
    if (sceneParams.isNotEmpty())
        decodeSceneParams (sceneParams);
    else
        fillScenesFromParameters();

    // A saved loop that cannot be found or read is remembered as missing, so
    // the next save writes the same path again.
    const auto path = tree.getProperty (dalkoFileId).toString();
    if (path.isNotEmpty())
    {
        // A relative path would be resolved against the host's working
        // folder, which has nothing to do with the project: treat it as not found.
        const bool absolute = juce::File::isAbsolutePath (path);
        const auto result = absolute ? loadFile (juce::File (path), freshBank) : LoadResult::missing;
        if (result != LoadResult::loaded)
        {
            sampleFileName = absolute ? juce::File (path).getFileName()
                                      : path.fromLastOccurrenceOf ("/", false, false);
            sampleFilePath = path;
            sampleMissing.store (true);
        }
    }

    const auto slices = tree.getProperty (dalkoSceneSlicesId).toString();
    if (slices.isNotEmpty())
        decodeSceneSlices (slices);

    const auto patterns = tree.getProperty (dalkoPatternsId).toString();
    if (patterns.isNotEmpty())
        decodePatterns (patterns);

    activePattern.store (juce::jlimit (0, numScenes - 1, (int) tree.getProperty (dalkoActivePatternId)));

    const auto locks = tree.getProperty (dalkoLocksId).toString();
    if (locks.isNotEmpty())
    {
        juce::StringArray tokens;
        tokens.addTokens (locks, ",", "");
        for (int i = 0; i < std::min (tokens.size(), (int) numScenes); ++i)
            padLocks[(size_t) i].store (std::atoi (tokens[i].toRawUTF8()) != 0);
    }

    editScopeGlobal.store ((int) tree.getProperty (dalkoEditScopeGlobalId) != 0);

    patternEdits.showActivePattern();

    // What the listener and earlier edits left for the timer belongs to the
    // instance's past: a restore gives the same patterns whatever it did before.
    resliceActivePending.store (false);
    bpmDirty.store (false);
    resliceOthersPending.store (false);
    for (auto& pending : sceneReslicePending)
        pending.store (false);
    playbackSnapshotPending.store (false);
    for (auto& taken : playbackSnapshotTaken)
        taken.store (false);
    slicingSnapshotPending.store (false);
    for (auto& taken : slicingSnapshotTaken)
        taken.store (false);
    padJumpRecorded.store (false);
    restoringState.store (false);
}
