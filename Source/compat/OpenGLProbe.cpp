/*
 * Finds out whether an OpenGL context can be made by making one and destroying it at once. On
 * Linux and BSD the probe goes from the display to GLX, a matching configuration and the context,
 * and the first step that fails means no; elsewhere the answer is yes without a probe. The editor
 * asks before it attaches its own context.
 */
#include "OpenGLProbe.h"

// JUCE's own X11 declarations (its display, lock and symbol table); they
// are only offered on X11 platforms.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include <juce_opengl/juce_opengl.h>

#if JUCE_LINUX || JUCE_BSD
 #include <GL/glx.h>
#endif

namespace
{
#if JUCE_LINUX || JUCE_BSD
    bool probeDisplay()
    {
        auto* windowSystem = juce::XWindowSystem::getInstance();
        auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
        if (display == nullptr)
            return false;

        juce::XWindowSystemUtilities::ScopedXLock xLock;

        int errorBase = 0, eventBase = 0;
        if (! glXQueryExtension (display, &errorBase, &eventBase))
            return false;

        // The attributes JUCE asks for with its default pixel format.
        const juce::OpenGLPixelFormat format;
        // Name and value pairs, closed by the None that tells GLX where the list ends. The sizes
        // are minimums, so deeper buffers match too.
        const int attributes[] = {
            GLX_RENDER_TYPE,      GLX_RGBA_BIT,
            GLX_DOUBLEBUFFER,     True,
            GLX_RED_SIZE,         format.redBits,
            GLX_GREEN_SIZE,       format.greenBits,
            GLX_BLUE_SIZE,        format.blueBits,
            GLX_ALPHA_SIZE,       format.alphaBits,
            GLX_DEPTH_SIZE,       format.depthBufferBits,
            GLX_STENCIL_SIZE,     format.stencilBufferBits,
            GLX_ACCUM_RED_SIZE,   format.accumulationBufferRedBits,
            GLX_ACCUM_GREEN_SIZE, format.accumulationBufferGreenBits,
            GLX_ACCUM_BLUE_SIZE,  format.accumulationBufferBlueBits,
            GLX_ACCUM_ALPHA_SIZE, format.accumulationBufferAlphaBits,
            None
        };

        int count = 0;
        auto* configs = glXChooseFBConfig (display, juce::X11Symbols::getInstance()->xDefaultScreen (display),
                                           attributes, &count);
        if (configs == nullptr)
            return false;

        bool created = false;

        if (count > 0)
        {
            if (auto context = glXCreateNewContext (display, configs[0], GLX_RGBA_TYPE, nullptr, True))
            {
                created = true;
                glXDestroyContext (display, context);
            }
        }

        // The list must be freed whether or not the context was made; the early returns above
        // leave before there is one.
        juce::X11Symbols::getInstance()->xFree (configs);
        return created;
    }
#endif
}

bool dalko::canCreateOpenGLContext()
{
#if JUCE_LINUX || JUCE_BSD
    // The first call probes and later ones reuse its answer, so a display that changes afterwards
    // is not probed again.
    static const bool available = probeDisplay();
    return available;
#else
    return true;
#endif
}
