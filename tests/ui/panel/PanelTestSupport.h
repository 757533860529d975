#pragma once

// Shared helpers of the panel tests: a door into the panel's private timer
// and handlers, and a fixture holding a processor and its panel.

#include <gtest/gtest.h>

#include "PluginProcessor.h"
#include "support/MessageLoop.h"
#include "ui/panel/DalkoEditorContent.h"
#include "ui/widgets/WidgetTestSupport.h"

#include <memory>

/** Befriended by the panel: runs its refresh, its styling and its handlers
    without waiting for timers or mouse events. */
struct DalkoEditorContentTestAccess
{
    static void tick (DalkoEditorContent& c)              { c.timerCallback(); }
    static bool timerRunning (DalkoEditorContent& c)      { return c.isTimerRunning(); }
    static int timerInterval (DalkoEditorContent& c)      { return c.getTimerInterval(); }

    static void styleKnob (DalkoEditorContent& c, juce::Slider& knob, juce::Label& title, const juce::String& text, const juce::String& id)
    {
        c.styleKnob (knob, title, text, id);
    }

    static void styleToggle (DalkoEditorContent& c, juce::TextButton& b, const juce::String& text, const juce::String& id, juce::Colour accent)
    {
        c.styleToggle (b, text, id, accent);
    }

    static void styleStepSelector (DalkoEditorContent& c, StepSlider& s, juce::Label& title, const juce::String& text, const juce::String& id)
    {
        c.styleStepSelector (s, title, text, id);
    }
};

namespace dalko::test
{
    /** A processor and a panel built on it, as the window builds them. */
    class PanelFixture : public ::testing::Test
    {
    protected:
        void SetUp() override   { panel = std::make_unique<DalkoEditorContent> (processor); }
        void TearDown() override { panel.reset(); }

        /** Builds the panel anew, e.g. after the processor's state was changed. */
        void rebuild()
        {
            panel.reset();
            panel = std::make_unique<DalkoEditorContent> (processor);
        }

        /** Sets a host parameter to a plain value as a host would (notifying). */
        void setParameter (const juce::String& id, float plainValue)
        {
            auto* p = processor.apvts.getParameter (id);
            ASSERT_NE (p, nullptr) << id;
            p->setValueNotifyingHost (p->convertTo0to1 (plainValue));
        }

        /** Lets the attachments' asynchronous updates arrive. */
        static void settle (int ms = 40) { runMessageLoopFor (ms); }

        DalkoAudioProcessor processor;
        std::unique_ptr<DalkoEditorContent> panel;
    };

    /** The text a slider's value box shows now. */
    inline juce::String valueBoxText (juce::Slider& s)
    {
        for (auto* child : s.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return label->getText();
        return {};
    }

    inline juce::Colour accentProperty (juce::Slider& s)
    {
        return juce::Colour ((juce::uint32) (juce::int64) s.getProperties()["accentColour"]);
    }
}
