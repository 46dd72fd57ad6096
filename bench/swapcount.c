/* A frame counter to preload into any GL program (LD_PRELOAD), so that bench/live-compare counts
 * the frames of two programs the same way: every presented frame passes one of the swap calls
 * below. Each swap rewrites the running count, as decimal text, at the start of the file
 * named by SWAPCOUNT_FILE; the bench reads it beside the process's CPU time.
 *
 * Three entry points, because a program may not reach the GL's swap through its own link:
 * glXSwapBuffers and eglSwapBuffers for programs linked with libGL or libEGL, SDL_GL_SwapWindow
 * for those that present through SDL (which looks the GL's swap up with dlsym on its own handle,
 * past any preload). So each frame counts once: SDL's swap never reaches the exported ones. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

static unsigned long long swaps;
static int out = -2; /* -2: not opened yet; -1: no file wanted */

static void counted(void)
{
    char text[32];
    int n;
    ++swaps;
    if (out == -2) {
        const char* path = getenv("SWAPCOUNT_FILE");
        out = path ? open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644) : -1;
    }
    if (out < 0) return;
    /* Fixed width, so a shorter count never leaves digits of a longer one behind. */
    n = snprintf(text, sizeof text, "%20llu\n", swaps);
    if (pwrite(out, text, (size_t)n, 0) != n) out = -1;
}

void glXSwapBuffers(void* display, unsigned long drawable)
{
    static void (*real)(void*, unsigned long);
    if (!real) real = (void (*)(void*, unsigned long))dlsym(RTLD_NEXT, "glXSwapBuffers");
    counted();
    if (real) real(display, drawable);
}

unsigned int eglSwapBuffers(void* display, void* surface)
{
    static unsigned int (*real)(void*, void*);
    if (!real) real = (unsigned int (*)(void*, void*))dlsym(RTLD_NEXT, "eglSwapBuffers");
    counted();
    return real ? real(display, surface) : 0;
}

void SDL_GL_SwapWindow(void* window)
{
    static void (*real)(void*);
    if (!real) real = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    counted();
    if (real) real(window);
}
