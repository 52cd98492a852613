// WGL's contexts over SDL's GL contexts, and SwapBuffers. SDL makes a new
// context current and ties making current to a window; WGL does neither,
// so the record of which context is current is kept here.
// The calls' contracts stand beside their prototypes in platform/win32.h.
#include <algorithm>

#include "seams/faults.h"
#include "platform/sdl/sdl_video.h"

// Whether the handle is a context that has not been deleted.
static bool IsContext(HGLRC context)
{
    return std::find(platform.contexts.begin(), platform.contexts.end(), context) !=
           platform.contexts.end();
}

void DetachContextsOf(PlatformWindow* window)
{
    for (PlatformGlContext* context : platform.contexts) {
        if (context->window == window) {
            if (platform.currentContext == context) {
                SDL_GL_MakeCurrent(window->sdlWindow, nullptr);
                platform.currentContext = nullptr;
            }
            context->window = nullptr;
        }
    }
}

HGLRC wglCreateContext(HDC deviceContext)
{
    if (InjectedFailure("wglCreateContext")) {
        return nullptr;
    }
    PlatformWindow* window = FindDeviceContextWindow(deviceContext);
    if (!window || window->pixelFormat == 0) {
        return nullptr;
    }
    SDL_GLContext sdlContext = SDL_GL_CreateContext(window->sdlWindow);
    if (!sdlContext) {
        ReportFailure("SDL_GL_CreateContext", SDL_GetError());
        return nullptr;
    }
    // SDL makes a new context current; wglCreateContext does not.
    PlatformGlContext* previous = platform.currentContext;
    if (previous && previous->window) {
        SDL_GL_MakeCurrent(previous->window->sdlWindow, previous->sdlContext);
    } else {
        SDL_GL_MakeCurrent(window->sdlWindow, nullptr);
        platform.currentContext = nullptr;
    }
    PlatformGlContext* context = new PlatformGlContext{sdlContext, window};
    platform.contexts.push_back(context);
    return context;
}

BOOL wglMakeCurrent(HDC deviceContext, HGLRC context)
{
    if (InjectedFailure("wglMakeCurrent")) {
        return FALSE;
    }
    if (!context) {
        PlatformGlContext* current = platform.currentContext;
        if (current && current->window) {
            SDL_GL_MakeCurrent(current->window->sdlWindow, nullptr);
        }
        platform.currentContext = nullptr;
        return TRUE;
    }
    PlatformWindow* window = FindDeviceContextWindow(deviceContext);
    if (!window || window->pixelFormat == 0 || !IsContext(context)) {
        return FALSE;
    }
    if (SDL_GL_MakeCurrent(window->sdlWindow, context->sdlContext) != 0) {
        ReportFailure("SDL_GL_MakeCurrent", SDL_GetError());
        return FALSE;
    }
    platform.currentContext = context;
    return TRUE;
}

BOOL wglDeleteContext(HGLRC context)
{
    if (InjectedFailure("wglDeleteContext")) {
        return FALSE;
    }
    if (!IsContext(context)) {
        return FALSE;
    }
    if (platform.currentContext == context) {
        if (context->window) {
            SDL_GL_MakeCurrent(context->window->sdlWindow, nullptr);
        }
        platform.currentContext = nullptr;
    }
    SDL_GL_DeleteContext(context->sdlContext);
    platform.contexts.erase(std::find(platform.contexts.begin(), platform.contexts.end(), context));
    delete context;
    return TRUE;
}

BOOL SwapBuffers(HDC deviceContext)
{
    PlatformWindow* window = FindDeviceContextWindow(deviceContext);
    if (!window || window->pixelFormat == 0) {
        return FALSE;
    }
    SDL_GL_SwapWindow(window->sdlWindow);
    return TRUE;
}
