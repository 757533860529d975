// Widget tests put components on an Xvfb display that runs no window manager,
// so the window-manager protocol atoms do not exist yet there. JUCE only looks
// those atoms up (it does not create them) and then sets a window property
// with atom 0, which the server rejects, ending the process. This interns
// them before JUCE opens its display; the connection stays open so that the
// server keeps them.
#include <dlfcn.h>
#include <cstdlib>
#include <initializer_list>

namespace
{
    void* volatile keptDisplay = nullptr;

    struct WindowManagerAtoms
    {
        WindowManagerAtoms()
        {
            if (std::getenv ("DISPLAY") == nullptr)
                return;

            auto* lib = dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
            if (lib == nullptr)
                return;

            using OpenDisplay = void* (*) (const char*);
            using InternAtom = unsigned long (*) (void*, const char*, int);
            using Flush = int (*) (void*);

            auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (lib, "XOpenDisplay"));
            auto internAtom = reinterpret_cast<InternAtom> (dlsym (lib, "XInternAtom"));
            auto flush = reinterpret_cast<Flush> (dlsym (lib, "XFlush"));
            if (openDisplay == nullptr || internAtom == nullptr || flush == nullptr)
                return;

            if (auto* display = openDisplay (nullptr))
            {
                keptDisplay = display;   // held for the whole run, and reachable for leak checks

                for (auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING",
                                    "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE",
                                    "_NET_WM_STATE_HIDDEN" })
                    internAtom (display, name, 0);

                flush (display);
            }
        }
    };

    const WindowManagerAtoms atoms;
}
