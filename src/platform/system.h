// Process-level services: paths, current directory, sleeping, priority, memory.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Full path of the running executable with symlinks resolved, so an installed link on the PATH
// still finds the data folder beside the real file. Empty if it cannot be read.
std::string executablePath();

std::string currentDirectory();
bool setCurrentDirectory(const std::string& path);   // false on failure
bool fileExists(const std::string& path);            // a regular file

void sleepMs(uint32_t ms);
// Replaces what sleepMs does, for the recorder, whose time is simulated: there a pause lets the
// sound mixer's voices move on instead of waiting. An empty function restores the real sleep.
void setSleepHook(std::function<void(uint32_t)> hook);

// Asks for a higher scheduling priority; quietly keeps the current one where that is not allowed.
void raiseProcessPriority();

// Total physical memory in bytes, saturated to 32 bits as the original 32-bit memory status was.
uint32_t totalPhysicalMemory32();

// The most resident memory the process has held so far, in bytes (for the recorder's figures).
uint64_t peakMemoryBytes();

// Environment lookup; empty when unset.
std::string environmentValue(const char* name);
// Sets a variable for this process and what it starts (before the display is opened, for --display).
void setEnvironmentValue(const char* name, const std::string& value);

// Processor time the process has used so far, user and system, in seconds.
double processCpuSeconds();

// Runs a program found on the PATH with the given arguments, without waiting for it.
// Returns false when it could not be started.
bool spawnDetached(const std::string& program, const std::string& argument);

// Opens a web address with the desktop's opener (xdg-open; on Windows the shell's "open" verb),
// without waiting. Returns false when nothing could be started.
bool openAddress(const std::string& address);
