/*
 * Runs the processor against a settings file in a temporary HOME and checks what it reads at
 * construction, what it copies into the plugin state and when changes reach the disk. The fixture
 * redirects HOME before the test body creates a processor. A test that needs stored settings must
 * write them before constructing the processor, and several tests reopen the file with the same
 * options to see what was saved.
 */
#include <gtest/gtest.h>
#include "PluginProcessor.h"
#include "support/MessageLoop.h"

namespace
{
    /** Gives each test its own HOME, so the settings file starts absent. */
    class SettingsFile : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            previousHome = juce::SystemStats::getEnvironmentVariable ("HOME", {});
            // createTempFile only picks an unused name, so the directory still has to be created.
            // HOME belongs to the whole process, which means these tests cannot share a process
            // with others running at the same time.
            home = juce::File::createTempFile ("home");
            ASSERT_TRUE (home.createDirectory());
            setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        }

        // Runs after the locals of the test body are gone, so a processor that saves while being
        // destroyed still writes into the temporary folder before it is deleted.
        void TearDown() override
        {
            setenv ("HOME", previousHome.toRawUTF8(), 1);
            home.deleteRecursively();
        }

        juce::File settingsFile() const { return home.getChildFile ("PRAVIK").getChildFile ("Dalko.settings"); }

        void writeSettings (const juce::String& text) const
        {
            // A failed ASSERT leaves only this helper, not the calling test, which then carries
            // on.
            ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
            ASSERT_TRUE (settingsFile().replaceWithText (text));
        }

        static juce::String valueXml (const juce::String& name, const juce::String& value)
        {
            // Name and value are inserted without XML escaping, so callers must pass text free of
            // quotes, ampersands and angle brackets.
            return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"" + name
                   + "\" val=\"" + value + "\"/>\n</PROPERTIES>\n";
        }

        juce::String previousHome;
        juce::File home;
    };
}

TEST_F (SettingsFile, OpensTheUsersFileWithFixedOptions)
{
    DalkoAudioProcessor p;
    ASSERT_NE (p.globalUiSettings.file, nullptr);
    EXPECT_EQ (p.globalUiSettings.file->getFile(), settingsFile());
    ASSERT_EQ (p.globalUiSettings.keys.size(), 1);
    EXPECT_EQ (p.globalUiSettings.keys[0].name, "uiScale");
    EXPECT_EQ (p.globalUiSettings.keys[0].kind, 0);

    const auto options = GlobalUiSettings::makeOptions();
    EXPECT_EQ (options.millisecondsBeforeSaving, 1000);
    EXPECT_EQ (options.storageFormat, juce::PropertiesFile::storeAsXML);
    EXPECT_FALSE (options.ignoreCaseOfKeyNames);
    EXPECT_FALSE (options.commonToAllUsers);
}

TEST_F (SettingsFile, FirstRunLeavesTheStateWithoutScale)
{
    DalkoAudioProcessor p;
    EXPECT_FALSE (p.apvts.state.hasProperty ("uiScale"));
    EXPECT_EQ (p.getDefaultLoadDir(), "");
}

TEST_F (SettingsFile, StoredScaleIsCopiedIntoTheStateAsADouble)
{
    writeSettings (valueXml ("uiScale", "1.25"));
    DalkoAudioProcessor p;
    ASSERT_TRUE (p.apvts.state.hasProperty ("uiScale"));
    const auto& value = p.apvts.state.getProperty ("uiScale");
    // The file holds the scale as text, yet the state must carry a number: a string property
    // reading 1.25 would fail here.
    EXPECT_TRUE (value.isDouble());
    EXPECT_DOUBLE_EQ (static_cast<double> (value), 1.25);
    // Copying the stored scale must not leave a step that the user could undo.
    EXPECT_FALSE (p.undoManager.canUndo());
}

TEST_F (SettingsFile, KeysCompareCaseSensitively)
{
    writeSettings (valueXml ("UISCALE", "1.5"));
    DalkoAudioProcessor p;
    EXPECT_FALSE (p.apvts.state.hasProperty ("uiScale"));
    EXPECT_FALSE (p.apvts.state.hasProperty ("UISCALE"));
}

TEST_F (SettingsFile, GarbageIsTreatedAsEmpty)
{
    for (const auto* garbage : { "\x01\x02 not xml at all <<<", "<PROPERTIES><VALUE name=", "" })
    {
        SCOPED_TRACE (garbage);
        // Replaces whatever the processor of the previous round saved, since that one was
        // destroyed at the end of its round.
        writeSettings (garbage);
        DalkoAudioProcessor p;
        EXPECT_FALSE (p.apvts.state.hasProperty ("uiScale"));
        EXPECT_EQ (p.getDefaultLoadDir(), "");

        p.setDefaultLoadDir ("/music");
        EXPECT_EQ (p.getDefaultLoadDir(), "/music");
    }
}

TEST_F (SettingsFile, DefaultFolderRoundTripsAtOnceAndReachesDiskAboutASecondLater)
{
    DalkoAudioProcessor p;
    const juce::String folder = "/home/someone/Loops";
    p.setDefaultLoadDir (folder);
    EXPECT_EQ (p.getDefaultLoadDir(), folder);
    EXPECT_FALSE (settingsFile().existsAsFile()) << "saved before the one-second delay";

    // The delayed save comes from a timer, so the message loop has to run. 1400 ms leaves 400 ms
    // of margin over the 1000 ms delay.
    dalko::test::runMessageLoopFor (1400);
    ASSERT_TRUE (settingsFile().existsAsFile());
    juce::PropertiesFile onDisk (settingsFile(), GlobalUiSettings::makeOptions());
    EXPECT_EQ (onDisk.getValue ("defaultLoadDir"), folder);

    p.setDefaultLoadDir ({});
    EXPECT_EQ (p.getDefaultLoadDir(), "");
}

TEST_F (SettingsFile, EmptyFolderStaysAsAnEmptyKey)
{
    {
        // The inner scope destroys the processor without running the message loop, so the value
        // must reach the disk through destruction and not through the timer.
        DalkoAudioProcessor p;
        p.setDefaultLoadDir ({});
    }
    juce::PropertiesFile onDisk (settingsFile(), GlobalUiSettings::makeOptions());
    EXPECT_TRUE (onDisk.containsKey ("defaultLoadDir"));
    // The fallback "unset" tells a stored empty value from an absent key.
    EXPECT_EQ (onDisk.getValue ("defaultLoadDir", "unset"), "");
}

TEST_F (SettingsFile, DeletingTheProcessorSoonerStillWritesTheScale)
{
    {
        DalkoAudioProcessor p;
        p.globalUiSettings.file->setValue ("uiScale", 1.5);
    }
    ASSERT_TRUE (settingsFile().existsAsFile());

    DalkoAudioProcessor next;
    EXPECT_DOUBLE_EQ (static_cast<double> (next.apvts.state.getProperty ("uiScale")), 1.5);
}
