// Opening the data files for reading.
#pragma once

#include <cstdio>
#include <string>

// Opens a regular file read-only ("rb") and returns its stream, or null when the file is missing,
// unreadable or not a regular file (a FIFO, a device, a folder). Never waits: a FIFO without a
// writer would otherwise hold the caller in the open call, with input unanswered.
std::FILE* openRegularFile(const std::string& path);
