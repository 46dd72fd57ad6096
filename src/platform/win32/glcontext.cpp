#include "platform/glcontext.h"

#include "platform/window.h"

#include <windows.h>

namespace {
HDC deviceContext(SaverWindow& window)
{
    // The window class has its own device context, so this is the one the pixel format is set on.
    return GetDC(static_cast<HWND>(window.nativeHandle()));
}
}  // namespace

std::unique_ptr<GLContext> GLContext::create(SaverWindow& window, std::string& error)
{
    if (!window.glCapable()) {
        error = "the window has no OpenGL pixel format";
        return nullptr;
    }
    HGLRC context = wglCreateContext(deviceContext(window));
    if (!context) {
        error = "wglCreateContext: error " + std::to_string(GetLastError());
        return nullptr;
    }
    return std::unique_ptr<GLContext>(new GLContext(window, context));
}

GLContext::~GLContext()
{
    if (wglGetCurrentContext() == context_) wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(static_cast<HGLRC>(context_));
}

bool GLContext::makeCurrent()
{
    return wglMakeCurrent(deviceContext(window_), static_cast<HGLRC>(context_)) != FALSE;
}

void GLContext::swap()
{
    SwapBuffers(deviceContext(window_));
}

void* GLContext::procAddress(const char* name)
{
    // wglGetProcAddress knows the extensions and versions above 1.1; some drivers answer small
    // numbers instead of null for what they lack. The 1.1 core is opengl32's own export.
    PROC p = wglGetProcAddress(name);
    const auto value = reinterpret_cast<intptr_t>(p);
    if (value == 0 || value == 1 || value == 2 || value == 3 || value == -1) {
        p = GetProcAddress(GetModuleHandleW(L"opengl32.dll"), name);
    }
    return reinterpret_cast<void*>(p);
}

bool GLContext::setSwapInterval(int interval)
{
    using SwapInterval = BOOL(WINAPI*)(int);
    const auto set = reinterpret_cast<SwapInterval>(procAddress("wglSwapIntervalEXT"));
    return set && set(interval);
}
