#include "platform/quitsignal.h"

#include <windows.h>

namespace {

volatile LONG quit = 0;
void (*deliverQuit)() = nullptr;

// Runs on a thread of the system's own for console programs: Ctrl+C, Ctrl+Break, the console's
// close box, the end of the session.
BOOL WINAPI onConsoleControl(DWORD)
{
    if (InterlockedExchange(&quit, 1) == 0 && deliverQuit) deliverQuit();
    Sleep(kQuitDeadlineMs);
    ExitProcess(0);
}

}  // namespace

void watchQuitSignals(void (*deliver)())
{
    if (deliverQuit) return;
    deliverQuit = deliver;
    SetConsoleCtrlHandler(onConsoleControl, TRUE);
}

bool quitSignalled()
{
    return quit != 0;
}

int quitSignalDescriptor()
{
    return -1;   // the dialog's own message loop sees WM_QUIT instead
}

// Windows shows the error box in this process: there is no forked child to end.
ForkedChildGuard::ForkedChildGuard() = default;
ForkedChildGuard::~ForkedChildGuard() = default;
