#pragma once

// The engine needs only the processor, parameter and state classes. JUCE 8
// can offer them without the GUI in a headless module; JUCE 7 has them in
// juce_audio_processors alone.

#if __has_include(<juce_audio_processors_headless/juce_audio_processors_headless.h>)
 #include <juce_audio_processors_headless/juce_audio_processors_headless.h>
#endif
#include <juce_audio_processors/juce_audio_processors.h>
