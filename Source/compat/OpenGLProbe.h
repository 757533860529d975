#pragma once

// Whether this display can give a window an OpenGL context. JUCE 7 on Linux
// attaches a context without asking and then renders nothing (or crashes on
// the render thread) where the display offers no GLX frame-buffer
// configuration; callers ask this first and otherwise keep JUCE's software
// renderer.

namespace dalko
{
    /** True when a context with JUCE's default pixel format can be created on
        the display JUCE's windows use. Worked out once per process; message
        thread. */
    bool canCreateOpenGLContext();
}
