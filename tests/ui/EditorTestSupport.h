#pragma once

// Shared helpers of the window tests: a door into the window's private
// members and a processor whose settings file a test controls.

#include <gtest/gtest.h>

#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "support/MessageLoop.h"
#include "support/PngFiles.h"

#include <memory>

/** Befriended by the window. */
struct DalkoEditorTestAccess
{
    static DalkoEditorContent& content (DalkoAudioProcessorEditor& e)                    { return e.content; }
    static juce::ResizableCornerComponent& corner (DalkoAudioProcessorEditor& e)         { return e.cornerResizer; }
    static juce::ComponentBoundsConstrainer& constrainer (DalkoAudioProcessorEditor& e)  { return e.boundsConstrainer; }
    static juce::OpenGLContext& openGL (DalkoAudioProcessorEditor& e)                    { return e.openGLContext; }
    static void nudge (DalkoAudioProcessorEditor& e)                                     { e.timerCallback(); }
    static bool timerRunning (DalkoAudioProcessorEditor& e)                              { return e.isTimerRunning(); }
    static int timerInterval (DalkoAudioProcessorEditor& e)                              { return e.getTimerInterval(); }
};

namespace dalko::test
{
    /** The editor as a host holds it: created by the processor, deleted before it. */
    inline std::unique_ptr<DalkoAudioProcessorEditor> openEditor (DalkoAudioProcessor& p)
    {
        return std::unique_ptr<DalkoAudioProcessorEditor> (dynamic_cast<DalkoAudioProcessorEditor*> (p.createEditor()));
    }

    /** The scale stored in the state, or -1 when there is none. */
    inline double storedScale (DalkoAudioProcessor& p)
    {
        return p.apvts.state.hasProperty ("uiScale") ? (double) p.apvts.state.getProperty ("uiScale") : -1.0;
    }

    /** The scale the window shows its panel at: the panel's transform. */
    inline float panelScale (DalkoAudioProcessorEditor& e)
    {
        return DalkoEditorTestAccess::content (e).getTransform().mat00;
    }

    /** Where builds keep their output: the folder of the test binary. */
    inline juce::File buildFolder()
    {
        return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
    }

    /** Writes an image as a PNG into the build folder's editor-renders. */
    inline juce::File saveRender (const juce::Image& image, const juce::String& name)
    {
        auto dir = buildFolder().getChildFile ("editor-renders");
        dir.createDirectory();
        auto file = dir.getChildFile (name + ".png");
        writePng (image, file);
        return file;
    }
}
