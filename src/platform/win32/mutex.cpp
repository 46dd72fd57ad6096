#include "platform/mutex.h"

#include "platform/win32/text.h"

#include <windows.h>

std::string NamedMutex::lockFolder()
{
    return {};   // the kernel's object namespace holds the name; there is no file
}

NamedMutex::NamedMutex(const std::string& name) : path_(name)
{
    // The creator owns it; a creation of the same name while it exists, in any process, opens the
    // existing mutex and gets ERROR_ALREADY_EXISTS (183). The handle is kept as long as this
    // object, hence the lock; kernel handles have 32 significant bits, so the descriptor field
    // holds it (HandleToLong, LongToHandle).
    HANDLE handle = CreateMutexW(nullptr, TRUE, widen(name).c_str());
    const DWORD error = GetLastError();
    if (!handle) {
        lastError_ = static_cast<int>(error);
        return;
    }
    fd_ = HandleToLong(handle);
    lastError_ = error == ERROR_ALREADY_EXISTS ? kErrorAlreadyExists : 0;
}

NamedMutex::~NamedMutex()
{
    if (fd_ != -1) CloseHandle(LongToHandle(fd_));
}
