#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_opengl/juce_opengl.h>

#include "ui/panel/DalkoEditorContent.h"

class DalkoAudioProcessor;

/**
    The plug-in window. It holds the one 820 x 620 panel and shows it at any
    size from half to double by scaling it as a whole, keeping the 820:620
    proportion. The scale is derived from the width each time and stored as
    "uiScale" in the parameter tree's state (it travels with the project) and
    in the per-user settings file; the window opens at the stored scale.
    A host that keeps a window of another shape gets the whole panel at the
    scale that fits, centred, and that scale is the one stored.

    Created by createEditor and used on the message thread only.
*/
class DalkoAudioProcessorEditor : public juce::AudioProcessorEditor,
                                  private juce::Timer
{
public:
    explicit DalkoAudioProcessorEditor (DalkoAudioProcessor&);
    ~DalkoAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void parentSizeChanged() override;

    /** Takes the scale from the width, asks for the height in proportion,
        scales and places the panel (fitted and centred when the host kept
        another shape) and the corner resizer and stores the scale. */
    void applyScale();

private:
    /** Lets the window tests reach the panel, the resizer and the nudge. */
    friend struct DalkoEditorTestAccess;

    /** The part of the window the host shows: all of it, or the part inside
        a parent smaller than the window. */
    juce::Rectangle<int> shownArea() const;

    /** The one-shot nudge: one pixel wider and straight back. */
    void timerCallback() override;

    DalkoAudioProcessor& processorRef;
    DalkoEditorContent content;
    juce::OpenGLContext openGLContext;
    juce::ComponentBoundsConstrainer boundsConstrainer;
    juce::ResizableCornerComponent cornerResizer;

    /** True while applyScale's own request for the height in proportion runs. */
    bool askingForHeight = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DalkoAudioProcessorEditor)
};
