/*
 * Points SDL at its offscreen video driver through the environment.
 */
#include "platform/offscreen.h"

#include <SDL.h>

void useOffscreenVideo()
{
    // The 1 overwrites any existing value, and SDL reads it only when video initialises.
    SDL_setenv("SDL_VIDEODRIVER", "offscreen", 1);
}
