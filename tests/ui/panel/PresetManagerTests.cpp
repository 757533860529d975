// Saving, listing, choosing and deleting presets at the manager level, the
// question about a preset's loop, legacy presets and the undo transaction.
#include "ui/panel/PresetTestSupport.h"
#include "ui/panel/PresetChoice.h"

#include <sys/stat.h>

using namespace dalko::test;

namespace
{
    // Drives a load in the panel's order: plan() compares the preset's stored loop path with the
    // processor's current state, and startLoad() then carries out the outcome. The decision stays
    // in lastStep, so a test can check both what would have been asked and what the load did.
    struct PresetLoad : PresetFixture
    {
        /** What the panel's list box change handler does without the dialog:
            YES when a question comes. */
        void choose (const juce::String& name, bool answerYes = true)
        {
            // The plan has to be made before the load, because it depends on the loop in use and
            // startLoad() may replace that loop. "Parameters" is the root tag that handWritten()
            // also writes.
            const auto plan = PresetChoice::plan (p, PresetFiles::readSamplePath (presetFile (name), "Parameters"));
            lastStep = plan.step;
            // loadLoop takes the preset's loop without a question, ask takes it on a YES, and load
            // leaves it out whatever answerYes says.
            const bool withLoop = plan.step == PresetChoice::Step::loadLoop
                               || (plan.step == PresetChoice::Step::ask && answerYes);
            // An empty File means that no loop is loaded. The preset's parameters are applied in
            // either case, which is what separates a NO from a cancel.
            PresetChoice::startLoad (manager, name, withLoop ? plan.loop : juce::File());
        }

        /** The parameter tree's timer, which records parameter changes for undo. */
        void flushTree() { p.apvts.copyState(); }

        // The step planned by the latest choose(). A test that expects load should look at the
        // effects too, since load is also the value before the first call.
        PresetChoice::Step lastStep = PresetChoice::Step::load;
    };

    // Builds the smallest preset a load accepts. The root attributes select the path under test:
    // without dalkoSceneParams the preset is a legacy one, with an empty value the patterns keep
    // their own settings. Both arguments go in unescaped, so they must already be valid XML.
    juce::String handWritten (const juce::String& rootAttributes, const juce::String& children = {})
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Parameters " + rootAttributes + ">" + children
             + "</Parameters>\r\n";
    }
}

TEST_F (PresetLoad, SaveListChooseDeleteRoundTrip)
{
    ASSERT_EQ (p.loadFile (makeLoop ("break.wav"), DalkoAudioProcessor::freshBank), DalkoAudioProcessor::LoadResult::loaded);
    // The three kinds of data a preset carries are changed here: host parameters, settings and
    // steps of single patterns, and slice positions. Patterns 5, 8 and 10 each get a different
    // kind, so a mix-up between patterns would show.
    setPlain ("gain", -6.0f);
    setPlain ("pitch", 3.0f);
    p.scenes[4].steps = { 3, -1, 2 };
    p.scenes[7].pitch = 5.5f;
    // These positions are set by hand and lie within the loop's 88200 samples. They come back only
    // if the load restores the stored slices and does not slice the loop anew.
    p.scenes[9].sample->sliceStarts = { 0, 1000, 30000 };

    const auto saved = PresetFiles::save (p, presetsDir, "  My Kit  ");
    ASSERT_TRUE (saved.wasSaved());
    ASSERT_EQ (saved.name, "My Kit");
    EXPECT_TRUE (presetFile ("My Kit").existsAsFile()) << "saved without the blanks";
    EXPECT_EQ (joined (PresetFiles::listNames (presetsDir)), "[My Kit]");

    // Everything saved is overwritten first. Otherwise a load that did nothing would pass the
    // checks below.
    setPlain ("gain", 0.0f);
    setPlain ("pitch", 0.0f);
    p.scenes[4].steps = { 0 };
    p.scenes[7].pitch = 0.0f;
    p.scenes[9].sample->sliceStarts = { 0 };

    choose ("My Kit");
    EXPECT_EQ (lastStep, PresetChoice::Step::load) << "its loop is the one in use: no question";
    EXPECT_FLOAT_EQ (plain ("gain"), -6.0f);
    EXPECT_FLOAT_EQ (plain ("pitch"), 3.0f);
    EXPECT_EQ (p.scenes[4].steps, (juce::Array<int> { 3, -1, 2 }));
    EXPECT_FLOAT_EQ (p.scenes[7].pitch.load(), 5.5f);
    EXPECT_EQ (p.scenes[9].sample->sliceStarts, (juce::Array<int> { 0, 1000, 30000 }));
    // The flag must be down again once the load is over.
    EXPECT_FALSE (p.restoringState.load());

    PresetFiles::remove (presetsDir, "My Kit");
    EXPECT_FALSE (presetFile ("My Kit").exists());
    EXPECT_TRUE (PresetFiles::listNames (presetsDir).isEmpty());
}

TEST_F (PresetLoad, SavingUnderAnExistingNameReplacesIt)
{
    setPlain ("gain", -6.0f);
    PresetFiles::save (p, presetsDir, "Kit");
    setPlain ("gain", 3.0f);
    // The leading blank is trimmed, so this names the same preset as the first save and must not
    // create a second file.
    PresetFiles::save (p, presetsDir, " Kit");

    EXPECT_EQ (joined (PresetFiles::listNames (presetsDir)), "[Kit]");
    // Counts folders as well as files, so anything a save leaves beside Kit.xml raises the count
    // above 1.
    EXPECT_EQ (presetsDir.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1) << "no temporary file left";

    // A third value tells the outcomes apart: -6 would mean the first save survived, 0 that
    // nothing was loaded, and 3 that the second save replaced it.
    setPlain ("gain", 0.0f);
    manager.loadPreset ("Kit", {});
    EXPECT_FLOAT_EQ (plain ("gain"), 3.0f);
}

// Which presets ask before loading their loop, and what each answer does.
TEST_F (PresetLoad, TheLoopQuestionFollowsTheLoopInUse)
{
    const auto a = makeLoop ("a.wav");
    // Half the length of a.wav, 44100 samples against 88200, so the two files differ in content
    // and not just in name.
    const auto b = makeLoop ("b.wav", 44100);
    // Only a path. The file is never created, so a preset naming it has a missing loop.
    const auto gone = loops.file ("gone.wav");
    const auto preset = [this] (const juce::String& name, const juce::String& path)
    {
        // The empty dalkoSceneParams keeps this from being a legacy preset. Gain 5 is the mark
        // that the preset was applied.
        writeText (name, handWritten ("dalkoSceneParams=\"\" dalkoSamplePath=\"" + path + "\"",
                                      "<PARAM id=\"gain\" value=\"5\"/>"));
    };
    preset ("withB", b.getFullPathName());
    preset ("withGone", gone.getFullPathName());
    preset ("withNone", "");

    using Step = PresetChoice::Step;

    // Nothing loaded yet.
    EXPECT_EQ (PresetChoice::plan (p, b.getFullPathName()).step, Step::ask);
    choose ("withNone");
    EXPECT_EQ (lastStep, Step::load);
    EXPECT_EQ (p.sampleFilePath, "") << "a preset of no loop never changes the loop";
    EXPECT_FLOAT_EQ (plain ("gain"), 5.0f);

    // A loop in use.
    ASSERT_EQ (p.loadFile (a, DalkoAudioProcessor::freshBank), DalkoAudioProcessor::LoadResult::loaded);
    // Kept to compare after b.wav is loaded: a load through a preset must not deal out fresh
    // patterns as freshBank may.
    const auto stepsOfA = p.scenes[3].steps;

    EXPECT_EQ (PresetChoice::plan (p, a.getFullPathName().toUpperCase()).step, Step::load)
        << "paths are compared ignoring case";

    // Gain goes back to 0 before each choice, so a 5 afterwards comes from that choice and not
    // from the one before.
    setPlain ("gain", 0.0f);
    choose ("withGone");
    EXPECT_EQ (lastStep, Step::load);
    EXPECT_EQ (p.sampleFilePath, a.getFullPathName()) << "a missing loop leaves the loop in use";
    EXPECT_FALSE (p.sampleMissing.load());
    EXPECT_FLOAT_EQ (plain ("gain"), 5.0f);

    setPlain ("gain", 0.0f);
    choose ("withNone");
    EXPECT_EQ (p.sampleFilePath, a.getFullPathName());
    EXPECT_FLOAT_EQ (plain ("gain"), 5.0f);

    setPlain ("gain", 0.0f);
    choose ("withB", false);
    EXPECT_EQ (lastStep, Step::ask);
    EXPECT_EQ (p.sampleFilePath, a.getFullPathName()) << "NO keeps the loop in use";
    EXPECT_FLOAT_EQ (plain ("gain"), 5.0f) << "NO still applies the preset";

    setPlain ("gain", 0.0f);
    choose ("withB", true);
    EXPECT_EQ (lastStep, Step::ask);
    EXPECT_EQ (p.sampleFilePath, b.getFullPathName()) << "YES loads the preset's loop";
    EXPECT_EQ (p.scenes[3].steps, stepsOfA) << "keeping the patterns";
    EXPECT_FLOAT_EQ (plain ("gain"), 5.0f);

    // No loop in use because the remembered one is missing.
    ASSERT_EQ (p.loadFile (loops.file ("was-here.wav"), DalkoAudioProcessor::keepPatterns), DalkoAudioProcessor::LoadResult::missing);
    // A remembered but missing loop does not count as a loop in use, yet replacing it with one
    // that exists still needs the user's answer.
    EXPECT_EQ (PresetChoice::plan (p, b.getFullPathName()).step, Step::ask);
    EXPECT_EQ (PresetChoice::plan (p, b.getFullPathName()).loop, b);

    // The same preset gave load further up, while a.wav was in use. With no usable loop to
    // protect, its path is now taken over without a question, although the file is missing too.
    choose ("withGone");
    EXPECT_EQ (lastStep, Step::loadLoop);
    EXPECT_TRUE (p.sampleMissing.load());
    EXPECT_EQ (p.sampleFileName, "gone.wav") << "the preset's loop is remembered as missing";
    EXPECT_EQ (p.sampleFilePath, gone.getFullPathName());
}

TEST_F (PresetLoad, AMissingLoopWithNoLoopEverLoadedIsRemembered)
{
    const auto gone = loops.file ("gone.wav");
    writeText ("withGone", handWritten ("dalkoSceneParams=\"\" dalkoSamplePath=\"" + gone.getFullPathName() + "\""));

    choose ("withGone");
    // Nothing is lost by taking over the missing path here, so no question comes and the load
    // itself records the loop as missing.
    EXPECT_EQ (lastStep, PresetChoice::Step::loadLoop);
    EXPECT_TRUE (p.sampleMissing.load());
    EXPECT_EQ (p.sampleFileName, "gone.wav");

    // The question shows the file name alone, not the full path.
    EXPECT_EQ (PresetChoice::loadSampleQuestion (gone),
               "THIS PRESET WAS SAVED WITH \"gone.wav\".\n\nLOAD THAT SAMPLE BEFORE APPLYING THE PRESET?");
}

// A preset naming a FIFO or a device as its loop: opening one would block
// the message thread, or read without end. It applies as if it named none,
// with or without a loop in use, and asks nothing.
TEST_F (PresetLoad, ALoopThatIsNoRegularFileCountsAsNone)
{
    // Both special files end in .wav, so the extension cannot be what rules them out. Mode 0600
    // lets this process open the pipe, which means a permission error cannot hide a block either.
    const auto fifo = loops.file ("pipe.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    // The link has an ordinary name but leads to a device that never reaches an end. The check
    // must therefore look at what the link points to.
    const auto device = loops.file ("zero.wav");
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (device, true));

    for (const auto& loop : { fifo, device })
    {
        SCOPED_TRACE (loop.getFileName());
        writeText ("odd", handWritten ("dalkoSceneParams=\"\" dalkoSamplePath=\"" + loop.getFullPathName() + "\"",
                                       "<PARAM id=\"gain\" value=\"5\"/>"));
        // The first pass ends with a.wav loaded. Without this reset the second pass would start
        // with a loop in use and would not test the case named below.
        p.sampleFileName = {};
        p.sampleFilePath = {};
        p.sampleMissing = false;
        setPlain ("gain", 0.0f);

        choose ("odd");
        EXPECT_EQ (lastStep, PresetChoice::Step::load) << "no loop in use";
        EXPECT_EQ (p.sampleFilePath, "");
        EXPECT_FALSE (p.sampleMissing.load());
        EXPECT_FLOAT_EQ (plain ("gain"), 5.0f);

        ASSERT_EQ (p.loadFile (makeLoop ("a.wav"), DalkoAudioProcessor::freshBank), DalkoAudioProcessor::LoadResult::loaded);
        // Only the plan is checked here; the preset is not loaded a second time.
        EXPECT_EQ (PresetChoice::plan (p, loop.getFullPathName()).step, PresetChoice::Step::load) << "a loop in use";
    }
}

// A preset without scene settings: all twelve patterns take the preset's ten
// per-pattern values and are sliced anew; their steps stay.
TEST_F (PresetLoad, ALegacyPresetGivesEveryPatternTheSameSettings)
{
    ASSERT_EQ (p.loadFile (makeLoop ("break.wav"), DalkoAudioProcessor::freshBank), DalkoAudioProcessor::LoadResult::loaded);
    for (int i = 0; i < 12; ++i)
    {
        // Every pattern starts out different: pitch runs from 0 to 11 and threshold from 0 to
        // 0.55. Equal values after the load can then come only from the preset, while the first
        // step still tells the patterns apart.
        p.scenes[(size_t) i].pitch = (float) i;
        p.scenes[(size_t) i].threshold = 0.05f * (float) i;
        p.scenes[(size_t) i].steps = { i, -1, 0 };
    }
    p.scenes[6].sample = nullptr; // a pattern without data is not sliced

    // The absence of dalkoSceneParams makes this a legacy preset. An empty attribute would leave
    // the other patterns alone, as EmptySceneSettingsTouchOnlyTheActivePattern shows.
    writeText ("old", handWritten ("dalkoSamplePath=\"\"",
                                   "<PARAM id=\"threshold\" value=\"0.2\"/><PARAM id=\"sliceMode\" value=\"1\"/>"
                                   "<PARAM id=\"gridDiv\" value=\"3\"/><PARAM id=\"bars\" value=\"2\"/>"
                                   "<PARAM id=\"pitch\" value=\"5\"/><PARAM id=\"reverse\" value=\"1\"/>"
                                   "<PARAM id=\"attack\" value=\"10\"/><PARAM id=\"release\" value=\"50\"/>"
                                   "<PARAM id=\"chance\" value=\"0.5\"/><PARAM id=\"pitchPreserve\" value=\"0\"/>"));
    manager.loadPreset ("old", {});

    // The reference is made by running the same slicing on a separate scene with the preset's four
    // slicing values. It shares pattern 1's audio source, so the results can be compared exactly.
    PatternScene expectedScene;
    expectedScene.setSlicingValues ({ 0.2f, true, 3, 2 });
    DalkoSampleData expected;
    expected.source = p.scenes[0].sample->source;
    DalkoAudioProcessor::applySlicingFor (expectedScene, expected);
    // 32 slices per bar times 2 bars gives 64. This also keeps the comparisons below from passing
    // on two empty lists.
    ASSERT_EQ (expected.sliceStarts.size(), 64) << "1/32 over two bars";

    for (int i = 0; i < 12; ++i)
    {
        const auto& s = p.scenes[(size_t) i];
        SCOPED_TRACE (i);
        EXPECT_FLOAT_EQ (s.threshold.load(), 0.2f);
        EXPECT_TRUE (s.sliceMode.load());
        EXPECT_EQ (s.gridDiv.load(), 3);
        EXPECT_EQ (s.bars.load(), 2);
        EXPECT_FLOAT_EQ (s.pitch.load(), 5.0f);
        EXPECT_TRUE (s.reverse.load());
        EXPECT_FLOAT_EQ (s.attack.load(), 10.0f);
        EXPECT_FLOAT_EQ (s.release.load(), 50.0f);
        EXPECT_FLOAT_EQ (s.chance.load(), 0.5f);
        EXPECT_FALSE (s.pitchPreserve.load());
        EXPECT_EQ (s.steps, (juce::Array<int> { i, -1, 0 }));

        // Pattern 7 took the ten values like the rest, but it has no sample to read, so the loop
        // must move on before the slice checks.
        if (i == 6)
        {
            EXPECT_EQ (s.sample, nullptr);
            continue;
        }
        EXPECT_EQ (s.sample->sliceStarts, expected.sliceStarts);
        EXPECT_EQ (s.sample->sliceScores, expected.sliceScores);
        EXPECT_EQ (s.sample->bars.load(), 2);
        EXPECT_DOUBLE_EQ (s.sample->bpm.load(), expected.bpm.load());
    }
}

// dalkoSceneParams present but empty: the patterns keep their settings, only
// the active one takes the parameters (even in GLOBAL scope), and the mirror
// shows it.
TEST_F (PresetLoad, EmptySceneSettingsTouchOnlyTheActivePattern)
{
    // In GLOBAL scope an edit of pitch would spread to the other patterns. The load must not
    // spread it.
    p.editScopeGlobal = true;
    for (int i = 0; i < 12; ++i)
        p.scenes[(size_t) i].pitch = (float) i;
    p.activePattern = 2;
    // activePattern was set directly, so the host parameters have to be brought in line with
    // pattern 3 before the load.
    p.mirrorActivePatternToApvts();

    writeText ("empty", handWritten ("dalkoSceneParams=\"\"",
                                     "<PARAM id=\"pitch\" value=\"-7\"/><PARAM id=\"attack\" value=\"33\"/>"));
    manager.loadPreset ("empty", {});

    // Pattern 3 goes from 2 to -7, while pattern 6, for instance, must still hold 5.
    for (int i = 0; i < 12; ++i)
        EXPECT_FLOAT_EQ (p.scenes[(size_t) i].pitch.load(), i == 2 ? -7.0f : (float) i) << i;
    EXPECT_FLOAT_EQ (p.scenes[2].attack.load(), 33.0f);
    // No attack was set in this test, so 1 is the value a pattern starts with.
    EXPECT_FLOAT_EQ (p.scenes[5].attack.load(), 1.0f);
    EXPECT_FLOAT_EQ (plain ("pitch"), -7.0f);
    EXPECT_EQ (p.lastMirroredPattern, 2);
    // The load must finish its work itself and leave neither a reslice nor a tempo update waiting.
    EXPECT_FALSE (p.resliceActivePending.load());
    EXPECT_FALSE (p.bpmDirty.load());
}

// One undo step takes back the parameter values a preset changed, even when
// the next mouse press comes before the parameter tree's timer has run.
TEST_F (PresetLoad, OneUndoStepRevertsAPresetLoad)
{
    ASSERT_EQ (p.loadFile (makeLoop ("break.wav"), DalkoAudioProcessor::freshBank), DalkoAudioProcessor::LoadResult::loaded);
    setPlain ("gain", -3.0f);
    setPlain ("pitch", 2.0f);
    setPlain ("threshold", 0.6f);
    // copyState() writes pending parameter values into the tree at once, which puts these edits
    // into the history ahead of the preset.
    flushTree();
    ASSERT_TRUE (p.padJumpRecorded.load()) << "the edits opened an undo gesture";

    writeText ("Kit", handWritten ("dalkoSceneParams=\"\"",
                                   "<PARAM id=\"gain\" value=\"6\"/><PARAM id=\"pitch\" value=\"-5\"/>"
                                   "<PARAM id=\"threshold\" value=\"0.1\"/>"));
    choose ("Kit");
    EXPECT_FALSE (p.padJumpRecorded.load()) << "the open gesture was closed first";
    EXPECT_EQ (p.undoManager.getUndoDescription(), "Load Preset: Kit");
    EXPECT_FLOAT_EQ (plain ("gain"), 6.0f);

    // No flushTree() comes before this. The load must have written its values to the tree already,
    // or they would land in the new transaction and the undo would miss them.
    p.undoManager.beginNewTransaction(); // the next mouse press
    ASSERT_TRUE (p.undoManager.undo());

    EXPECT_FLOAT_EQ (plain ("gain"), -3.0f);
    EXPECT_FLOAT_EQ (plain ("pitch"), 2.0f);
    EXPECT_FLOAT_EQ (plain ("threshold"), 0.6f);
    EXPECT_FLOAT_EQ (p.scenes[0].pitch.load(), 2.0f) << "the listener brought the active pattern back too";
    // The load was a single step, so after one undo the next one on offer can no longer be the
    // load.
    EXPECT_NE (p.undoManager.getUndoDescription(), "Load Preset: Kit");
}

TEST_F (PresetLoad, AMissingPresetStillBeginsItsTransactionAndChangesNothing)
{
    ASSERT_EQ (p.loadFile (makeLoop ("break.wav"), DalkoAudioProcessor::freshBank), DalkoAudioProcessor::LoadResult::loaded);
    p.undoManager.clearUndoHistory();
    // Taken after the loop is loaded, so the comparison covers a processor in real use and not an
    // empty one.
    const auto before = fingerprint (p);

    choose ("nowhere");
    EXPECT_EQ (lastStep, PresetChoice::Step::load);
    EXPECT_EQ (fingerprint (p), before);
}
