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

    Created by createEditor and used on the message thread only.
*/
class DalkoAudioProcessorEditor : public juce::AudioProcessorEditor,
                                  private juce::Timer
{
public:
    explicit DalkoAudioProcessorEditor (DalkoAudioProcessor&);
    ~DalkoAudioProcessorEditor() override;

    void resized() override;

    /** Takes the scale from the width, brings the height into proportion,
        scales and places the panel and the corner resizer and stores the
        scale. */
    void applyScale();

private:
    /** Lets the window tests reach the panel, the resizer and the nudge. */
    friend struct DalkoEditorTestAccess;

    /** The one-shot nudge: one pixel wider and straight back. */
    void timerCallback() override;

    DalkoAudioProcessor& processorRef;
    DalkoEditorContent content;
    juce::OpenGLContext openGLContext;
    juce::ComponentBoundsConstrainer boundsConstrainer;
    juce::ResizableCornerComponent cornerResizer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DalkoAudioProcessorEditor)
};
