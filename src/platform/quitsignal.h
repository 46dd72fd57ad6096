// The session's quit request: SIGTERM and SIGINT end the program in every state, the modal ones
// included (the error box, the settings dialog), and always within a bounded time.
#pragma once

// Once the first quit signal has arrived, the process ends by itself after this long (ms) if the
// orderly way out has not ended it yet (a long load, a stuck call), with exit code 0.
constexpr int kQuitDeadlineMs = 1000;

// Takes SIGTERM and SIGINT for the rest of the process; later calls do nothing. On the first of
// them `deliver` runs on a thread of its own, so it may only post the request to the GUI thread's
// loop; after kQuitDeadlineMs that thread ends the process.
void watchQuitSignals(void (*deliver)());

// True from the first quit signal on.
bool quitSignalled();

// Becomes readable at the first quit signal and stays so, for event loops of their own to watch
// (the settings dialog's toolkit); -1 before watchQuitSignals.
int quitSignalDescriptor();

// While one lives, a child that this process forks (the error box is shown in one) ends with it:
// at a quit signal, so that the call that waits for the child returns, and when this process
// dies in any way, so that no box is left behind by a killed instance.
class ForkedChildGuard {
public:
    ForkedChildGuard();
    ~ForkedChildGuard();
    ForkedChildGuard(const ForkedChildGuard&) = delete;
    ForkedChildGuard& operator=(const ForkedChildGuard&) = delete;
};
