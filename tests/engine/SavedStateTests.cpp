/*
 * Saves processors to state blocks and restores them into others, checking what comes back, what a
 * missing file leaves behind and which blocks are refused. Most blocks come from stateOf() or are
 * built by blockOf() from chosen properties, and a few are altered byte by byte; restore() then
 * feeds them to setStateInformation(). The restored side is compared through its fields, its
 * encoded strings or a fingerprint of the processor. Several tests first give the target unusual
 * values, since a restore into default state could not show whether a field was written or left
 * alone.
 */
#include <gtest/gtest.h>

#include "PluginProcessor.h"
#include "support/AudioFixtures.h"
#include "support/ProcessorFingerprint.h"

using namespace dalko::test;

namespace
{
    void restore (DalkoAudioProcessor& p, const juce::MemoryBlock& block)
    {
        p.setStateInformation (block.getData(), (int) block.getSize());
    }

    /** A state block around a hand-made tree of the given tag and properties. */
    juce::MemoryBlock blockOf (const juce::String& tag, const juce::NamedValueSet& properties)
    {
        juce::XmlElement xml (tag);
        // Values are written as text, so a test can pass "abc" or "x" where a number belongs.
        for (const auto& property : properties)
            xml.setAttribute (property.name, property.value.toString());
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (xml, block);
        return block;
    }

    // Gives one character per pad, first pad first, so locks 2 and 11 read as "001000000001".
    juce::String locksOf (DalkoAudioProcessor& p)
    {
        juce::String s;
        for (auto& lock : p.padLocks)
            s << (lock.load() ? '1' : '0');
        return s;
    }

    // Puts an entry into the undo history without touching the processor. perform() has to return
    // true, because the UndoManager drops an action that reports failure.
    struct NoOpAction : juce::UndoableAction
    {
        bool perform() override { return true; }
        bool undo() override { return true; }
    };
}

TEST (SavedState, RoundTripBringsEverythingBack)
{
    TempFolder tmp;
    const auto wav = tmp.file ("break.wav");
    ASSERT_TRUE (writeWav (wav, 2, 88200));

    DalkoAudioProcessor p;
    // Set before the load and expected to survive it: the second and fourth values come back near
    // the end of the test as sliceMode 1 and bars 2.
    p.scenes[3].setSlicingValues ({ 0.25f, true, 4, 2 });
    p.scenes[3].setPlaybackValues ({ 3.0f, 10.0f, 100.0f, 0.5f, true, false });
    ASSERT_EQ (p.loadFile (wav, DalkoAudioProcessor::freshBank), DalkoAudioProcessor::LoadResult::loaded);

    // Slices moved by hand, patterns edited, one pattern emptied.
    p.scenes[1].sample->sliceStarts = { 0, 1000, 5000 };
    p.scenes[1].steps = { 2, -1, 1, 0 };
    p.scenes[6].steps.clear();
    // More digits than the state keeps, so it comes back as 1.23457.
    p.scenes[8].pitch.store (1.23456789f);
    p.padLocks[2] = true;
    p.padLocks[11] = true;
    p.editScopeGlobal = true;
    p.activePattern = 3;
    // -6 lies at (-6 + 24) / 48 = 0.375 of the range, and that normalised value is what the
    // parameter takes.
    p.apvts.getParameter ("gain")->setValueNotifyingHost (p.apvts.getParameter ("gain")->convertTo0to1 (-6.0f));
    p.apvts.getParameter ("seqOn")->setValueNotifyingHost (1.0f);
    // activePattern was set directly, so until this call the parameters still show the earlier
    // pattern. It must come before the save, because the restore brings q's parameters in line
    // with pattern 4 and the loop below compares them with p's.
    p.mirrorActivePatternToApvts(); // as the timer does after a pattern change

    const auto block = stateOf (p);

    DalkoAudioProcessor q;
    restore (q, block);

    EXPECT_EQ (q.sampleFilePath, wav.getFullPathName());
    EXPECT_EQ (q.sampleFileName, "break.wav");
    EXPECT_FALSE (q.sampleMissing.load());
    EXPECT_EQ (q.activePattern.load(), 3);
    EXPECT_EQ (q.lastMirroredPattern, 3);
    EXPECT_TRUE (q.editScopeGlobal.load());
    EXPECT_EQ (locksOf (q), "001000000001");
    EXPECT_FALSE (q.restoringState.load());
    EXPECT_EQ (q.encodeSceneSlices(), p.encodeSceneSlices());
    EXPECT_EQ (q.scenes[1].sample->sliceStarts, (juce::Array<int> { 0, 1000, 5000 }));
    // The scores run parallel to the starts, so three restored starts need three scores.
    EXPECT_EQ (q.scenes[1].sample->sliceScores.size(), 3);

    // The listed exceptions: an empty pattern comes back as [0], floats with six digits.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (q.scenes[(size_t) i].steps, i == 6 ? juce::Array<int> { 0 } : p.scenes[(size_t) i].steps)
            << "pattern " << i + 1;
    EXPECT_EQ (q.scenes[8].pitch.load(), 1.23457f);
    // p takes the rounded value as well, so both encodings start from equal numbers.
    p.scenes[8].pitch.store (1.23457f);
    EXPECT_EQ (q.encodeSceneParams(), p.encodeSceneParams());

    for (auto* parameter : p.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        // Normalised values are compared exactly, which covers gain and seqOn as well as the
        // mirrored per-pattern parameters.
        EXPECT_EQ (q.apvts.getParameter (ranged->getParameterID())->getValue(), ranged->getValue())
            << ranged->getParameterID();
    }

    // The ten per-pattern parameters show the restored active pattern.
    EXPECT_EQ (q.apvts.getRawParameterValue ("sliceMode")->load(), 1.0f);
    EXPECT_EQ (q.apvts.getRawParameterValue ("bars")->load(), 2.0f);
    EXPECT_EQ (q.uiSliceCount.load(), q.scenes[3].sample->sliceStarts.size());

    // Saving the restored processor writes the same engine properties.
    auto again = juce::AudioProcessor::getXmlFromBinary (stateOf (q).getData(), (int) stateOf (q).getSize());
    auto first = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    for (auto* name : { "dalkoFile", "dalkoSceneSlices", "dalkoActivePattern", "dalkoLocks", "dalkoEditScopeGlobal" })
        EXPECT_EQ (again->getStringAttribute (name), first->getStringAttribute (name)) << name;
}

TEST (SavedState, DeletedFileRestoresIntoTheMissingState)
{
    TempFolder tmp;
    const auto wav = tmp.file ("gone.wav");
    ASSERT_TRUE (writeWav (wav, 1, 44100));

    DalkoAudioProcessor p;
    ASSERT_EQ (p.loadFile (wav, DalkoAudioProcessor::freshBank), DalkoAudioProcessor::LoadResult::loaded);
    p.scenes[0].steps = { 3, 2, 1 };
    const auto block = stateOf (p);
    // Deleted after the save and before the restore, so the block names a file that existed when
    // it was written.
    wav.deleteFile();

    DalkoAudioProcessor q;
    restore (q, block);
    EXPECT_TRUE (q.sampleMissing.load());
    EXPECT_EQ (q.sampleFileName, "gone.wav");
    EXPECT_EQ (q.sampleFilePath, wav.getFullPathName());
    EXPECT_EQ (q.scenes[0].sample, nullptr);
    EXPECT_EQ (q.scenes[0].steps, (juce::Array<int> { 3, 2, 1 }));

    // Saving while the file is missing must write the path again. Otherwise a single save in this
    // state would lose the project's link to its loop.
    auto xml = juce::AudioProcessor::getXmlFromBinary (stateOf (q).getData(), (int) stateOf (q).getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("dalkoFile"), wav.getFullPathName());

    // A relative path is remembered as missing too, without looking it up.
    DalkoAudioProcessor r;
    restore (r, blockOf ("Parameters", { { "dalkoFile", "loops/beat.wav" } }));
    EXPECT_TRUE (r.sampleMissing.load());
    EXPECT_EQ (r.sampleFileName, "beat.wav");
    EXPECT_EQ (r.sampleFilePath, "loops/beat.wav");
}

TEST (SavedState, BlocksThatAreNotOursChangeNothing)
{
    TempFolder tmp;
    const auto wav = tmp.file ("loop.wav");
    ASSERT_TRUE (writeWav (wav, 2, 44100));

    DalkoAudioProcessor source;
    // Differs from the 2 that each target gets below, so a block applied by mistake changes the
    // active pattern. It also identifies this state in the last check.
    source.activePattern = 4;
    const auto good = stateOf (source);

    auto withBytes = [&] (std::function<void (juce::MemoryBlock&)> change)
    {
        // Works on a copy, so each case starts from the same good block.
        auto block = good;
        change (block);
        return block;
    };
    auto setLength = [] (juce::uint32 n)
    {
        // A JUCE state block starts with a four-byte magic number, then the text length as a
        // little-endian 32-bit word, then the XML from byte 8. Index 1 is therefore the length,
        // and the swap keeps its byte order on big-endian machines.
        return [n] (juce::MemoryBlock& b) { static_cast<juce::uint32*> (b.getData())[1] = juce::ByteOrder::swapIfBigEndian (n); };
    };

    // The fixed seed gives the same noise on every run, so a failure can be repeated.
    juce::Random random (1234);
    juce::MemoryBlock noise (600);
    for (size_t i = 0; i < noise.getSize(); ++i)
        noise[i] = (char) random.nextInt (256);

    // The cases fail at successive stages. Eight bytes are a header without text, and 0x80000000
    // is negative when read as a signed length. Bytes 9 and 10 spoil the XML just after its
    // opening bracket. In the UTF-8 case 0xe2 announces a three-byte character, but 'A' cannot
    // continue one. The last case keeps both magic and length and replaces only the text, so the
    // noise gets as far as the parser.
    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "eight bytes", withBytes ([] (auto& b) { b.setSize (8); }) },
        { "empty", juce::MemoryBlock() },
        { "other magic", withBytes ([] (auto& b) { b[0] = 'X'; }) },
        { "length 0", withBytes (setLength (0)) },
        { "negative length", withBytes (setLength (0x80000000u)) },
        { "cut in the middle", withBytes ([] (auto& b) { b.setSize (b.getSize() / 2); }) },
        { "unparsable xml", withBytes ([] (auto& b) { b[9] = '!'; b[10] = '<'; }) },
        { "other root tag", blockOf ("Presets", { { "dalkoActivePattern", 7 } }) },
        { "random bytes", noise },
        { "broken UTF-8", withBytes ([] (auto& b) { b[30] = (char) 0xe2; b[31] = 'A'; }) },
        { "random after magic", withBytes ([&] (auto& b) { b.copyFrom (noise.getData(), 8, std::min (noise.getSize(), b.getSize() - 8)); }) },
    };

    for (const auto& [what, block] : cases)
    {
        SCOPED_TRACE (what);
        DalkoAudioProcessor p;
        ASSERT_EQ (p.loadFile (wav, DalkoAudioProcessor::freshBank), DalkoAudioProcessor::LoadResult::loaded);
        p.activePattern = 2;
        p.padLocks[5] = true;
        // An accepted restore clears this flag, as the next test shows, so finding it still set
        // proves that the block was refused before anything was reset.
        p.stopKeyHeld = true;
        p.resliceActivePending = true;
        // The undo manager takes ownership of the action.
        p.undoManager.perform (new NoOpAction());
        const auto before = fingerprint (p);

        restore (p, block);
        EXPECT_EQ (fingerprint (p), before);
        EXPECT_TRUE (p.stopKeyHeld.load());
        EXPECT_TRUE (p.resliceActivePending.load());
    }

    // A stored length past the end of the block reads what is there.
    DalkoAudioProcessor p;
    restore (p, withBytes (setLength (1u << 30)));
    EXPECT_EQ (p.activePattern.load(), 4);
}

TEST (SavedState, PropertiesAreReadAsThePartsOfARestore)
{
    DalkoAudioProcessor p;
    // Set so that the restore below can show that locks without a token keep their state: the
    // string "1" turns on lock 0, and lock 5 stays on.
    p.padLocks[5] = true;
    p.stopKeyHeld = true;
    p.undoManager.perform (new NoOpAction());
    p.scenes[0].steps = { 1, 2 };

    // A root tag differing only in case is accepted; a single lock token
    // sets the first lock only; 15 is clamped to pattern 12.
    restore (p, blockOf ("PARAMETERS", { { "dalkoActivePattern", 15 }, { "dalkoLocks", "1" },
                                         { "dalkoEditScopeGlobal", 1 } }));
    EXPECT_EQ (p.activePattern.load(), 11);
    EXPECT_EQ (locksOf (p), "100001000000");
    EXPECT_TRUE (p.editScopeGlobal.load());
    EXPECT_FALSE (p.stopKeyHeld.load());
    EXPECT_FALSE (p.undoManager.canUndo());
    EXPECT_FALSE (p.restoringState.load());
    EXPECT_EQ (p.scenes[0].steps, (juce::Array<int> { 1, 2 })); // no patterns string

    // The tree keeps its own type whatever spelling was read, and saves it.
    EXPECT_EQ (p.apvts.state.getType().toString(), "Parameters");
    auto saved = juce::AudioProcessor::getXmlFromBinary (stateOf (p).getData(), (int) stateOf (p).getSize());
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getTagName(), "Parameters");
    EXPECT_EQ (saved->getIntAttribute ("dalkoActivePattern"), 11);

    // Fourteen tokens for twelve locks: the "x" leaves lock 3 off, and the last two tokens are
    // ignored. Pattern -3 is clamped to the first.
    restore (p, blockOf ("Parameters", { { "dalkoActivePattern", -3 }, { "dalkoLocks", "0,0,1,x,1,1,1,1,1,1,1,1,1,0" } }));
    EXPECT_EQ (p.activePattern.load(), 0);
    EXPECT_EQ (locksOf (p), "001011111111");
    EXPECT_FALSE (p.editScopeGlobal.load()); // absent reads as 0

    // Malformed scene strings: short groups are skipped, junk reads as 0.
    p.scenes[1].bars.store (5);
    // In the patterns string the empty first group turns {1, 2} into {0}, and in the third -9 is
    // raised to -1, x becomes 0 and 4 stays. The second settings group has three fields, too few
    // to be applied, so scene 1 keeps its 5 bars. The slices string runs past twelve groups while
    // no sample is loaded.
    restore (p, blockOf ("Parameters", { { "dalkoActivePattern", "abc" },
                                         { "dalkoPatterns", ";;-9,x,4" },
                                         { "dalkoSceneParams", "1,2,3;0.5,0,1" },
                                         { "dalkoSceneSlices", "1,2,3;;;;;;;;;;;;;;;;;" } }));
    EXPECT_EQ (p.activePattern.load(), 0);
    EXPECT_EQ (p.scenes[0].steps, (juce::Array<int> { 0 }));
    EXPECT_EQ (p.scenes[2].steps, (juce::Array<int> { -1, 0, 4 }));
    EXPECT_EQ (p.scenes[1].bars.load(), 5);
}

TEST (SavedState, WithoutSceneSettingsEverySceneTakesTheSavedParameters)
{
    DalkoAudioProcessor saved;
    auto set = [&] (const char* id, float value)
    {
        // Takes plain units and converts them, so the calls below can use the same numbers as the
        // scene checks.
        auto* parameter = saved.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    };
    set ("threshold", 0.8f);
    set ("bars", 4.0f);
    set ("gridDiv", 3.0f);
    set ("sliceMode", 1.0f);
    set ("pitch", -5.0f);
    set ("release", 50.0f);

    // The tree is taken straight from the parameters, not from getStateInformation(), so this
    // block carries no scene settings string.
    auto xml = saved.apvts.copyState().createXml();
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*xml, block);

    DalkoAudioProcessor p;
    // Pattern 8 is not the active one, so finding 4 bars there shows that the saved parameters
    // reach every scene.
    p.scenes[7].bars.store (2);
    restore (p, block);
    for (auto& scene : p.scenes)
    {
        EXPECT_FLOAT_EQ (scene.threshold.load(), 0.8f);
        EXPECT_EQ (scene.bars.load(), 4);
        EXPECT_EQ (scene.gridDiv.load(), 3);
        EXPECT_TRUE (scene.sliceMode.load());
        EXPECT_FLOAT_EQ (scene.pitch.load(), -5.0f);
        EXPECT_FLOAT_EQ (scene.release.load(), 50.0f);
        // Never set above, so this is the parameter's default of 1 arriving in each scene.
        EXPECT_TRUE (scene.pitchPreserve.load());
    }
}

TEST (SavedState, ExponentsTooLongForJuceReadAsTheirLimitsAndPathsStayAsWritten)
{
    // A path may hold what looks like a number with a long exponent.
    const juce::String path ("/tmp/dalko-no-such-folder-1e12345678901/4de345386762409.wav");

    juce::XmlElement xml ("Parameters");
    // Both parts of this path contain digits around an "e", so any handling of long exponents must
    // leave this attribute as it is.
    xml.setAttribute ("dalkoFile", path);
    xml.setAttribute ("uiScale", "2e99999999999");
    // Only the first and fifth fields are extreme. The huge threshold must end at its upper limit
    // 1 and the huge negative pitch at its lower limit -24; the other fields are ordinary values.
    xml.setAttribute ("dalkoSceneParams", "1e3099999999999,0,2,1,-1e12345678901,0,1,20,1,1");
    // The parameter tree takes the child carrying the id, whatever its tag.
    auto* gain = xml.createNewChildElement ("Value");
    gain->setAttribute ("id", "gain");
    // Far below the range, so gain must end at its minimum, -24.
    gain->setAttribute ("value", "-1e3099999999999");
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);

    DalkoAudioProcessor p;
    restore (p, block);
    EXPECT_EQ (p.sampleFilePath, path);
    EXPECT_EQ (p.gainParam->load(), -24.0f);
    EXPECT_EQ (p.scenes[0].threshold.load(), 1.0f);
    EXPECT_EQ (p.scenes[0].pitch.load(), -24.0f);
}
