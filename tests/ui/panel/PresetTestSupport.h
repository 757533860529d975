#pragma once

#include <gtest/gtest.h>

#include "PluginProcessor.h"
#include "support/AudioFixtures.h"
#include "support/ProcessorFingerprint.h"
#include "ui/panel/DalkoPresetManager.h"
#include "ui/panel/PresetFiles.h"

namespace dalko::test
{
    /** A processor, its preset manager and an empty presets folder in this
        process's private HOME (emptied before and after each test, since a
        filtered run shares one HOME between tests), plus a folder of loops. */
    struct PresetFixture : ::testing::Test
    {
        PresetFixture() { presetsDir.deleteRecursively(); }
        ~PresetFixture() override { presetsDir.deleteRecursively(); }

        /** A loop of clicks every quarter second, two seconds long. */
        juce::File makeLoop (const juce::String& name, int length = 88200)
        {
            const auto file = loops.file (name);
            EXPECT_TRUE (writeWav (file, 1, length));
            return file;
        }

        juce::File presetFile (const juce::String& name) const { return presetsDir.getChildFile (name + ".xml"); }

        /** Writes a preset file by hand, creating the folder. */
        void writeText (const juce::String& name, const juce::String& text) const
        {
            presetsDir.createDirectory();
            ASSERT_TRUE (presetFile (name).replaceWithText (text));
        }

        void setPlain (const juce::String& id, float plainValue)
        {
            auto* parameter = p.apvts.getParameter (id);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
        }

        float plain (const juce::String& id) { return p.apvts.getRawParameterValue (id)->load(); }

        DalkoAudioProcessor p;
        DalkoPresetManager manager { p };
        const juce::File presetsDir { manager.getPresetsDir() };
        TempFolder loops;
    };

    /** A list as one text, so a failing comparison shows it. */
    inline std::string joined (const juce::StringArray& names)
    {
        return ("[" + names.joinIntoString ("|") + "]").toStdString();
    }

    /** Every file below a folder, recursively, as paths relative to it. */
    inline juce::StringArray filesBelow (const juce::File& folder)
    {
        juce::StringArray paths;
        for (const auto& f : folder.findChildFiles (juce::File::findFiles, true))
            paths.add (f.getRelativePathFrom (folder));
        paths.sort (false);
        return paths;
    }
}
