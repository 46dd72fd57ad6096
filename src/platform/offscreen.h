// Rendering without a display, for the recorder: SDL's "offscreen" video driver. Call before the
// Application opens anything. (The recorder mixes its sound itself, from a device it never opens.)
#pragma once

// Windows and GL contexts from here on are made off-screen (EGL on the device platform).
void useOffscreenVideo();
