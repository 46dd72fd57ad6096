/*
 * Supplies the program's operating-system services on Win32: the executable's path and the working
 * directory, file checks, sleeping, priority, memory and CPU figures, environment variables,
 * opening addresses and starting processes. Strings cross the wide API through widen and narrow,
 * so callers see UTF-8 throughout. The functions keep no shared state and may be called in any
 * order. Those that return a value report failure with an empty string, zero or false.
 */
#include "platform/backend.h"
#include "platform/system.h"

#include "platform/win32/text.h"

#include <windows.h>
#include <shellapi.h>

namespace {
// The program splits paths at '/', which Windows accepts as a separator too.
std::string forwardSlashes(std::string path)
{
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    return path;
}
}  // namespace

// Answers an empty string if the module path cannot be read.
std::string executablePath()
{
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        // A full buffer means the path was cut short. The buffer then doubles, 260 to 520 and so
        // on, until the path fits.
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return {};
        if (n < buffer.size()) {
            buffer.resize(n);
            break;
        }
        buffer.resize(buffer.size() * 2);   // truncated: try a longer buffer
    }
    // The final path, should the program have been started through a link.
    HANDLE file = CreateFileW(buffer.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    // Access 0 opens the file only to query it. If the open fails, the module path from above is
    // used.
    if (file != INVALID_HANDLE_VALUE) {
        std::wstring resolved(MAX_PATH * 4, L'\0');
        const DWORD n = GetFinalPathNameByHandleW(file, resolved.data(), static_cast<DWORD>(resolved.size()),
                                                  FILE_NAME_NORMALIZED);
        CloseHandle(file);
        // A result at or above the buffer size is the size that would be needed, so that case also
        // falls back to the module path.
        if (n > 0 && n < resolved.size()) {
            resolved.resize(n);
            // Drop the "\\?\" prefix of the long-path form where the plain path is equivalent.
            if (resolved.compare(0, 8, L"\\\\?\\UNC\\") == 0) resolved = L"\\\\" + resolved.substr(8);
            else if (resolved.compare(0, 4, L"\\\\?\\") == 0) resolved = resolved.substr(4);
            // For example, "\\?\C:\x\a.exe" becomes "C:\x\a.exe" and then "C:/x/a.exe".
            return forwardSlashes(narrow(resolved));
        }
    }
    return forwardSlashes(narrow(buffer));
}

// The first call answers the size with its terminator, the second the length without it. If the
// directory grows in between, written reaches n and the answer is empty. Separators are left as
// Windows gives them.
std::string currentDirectory()
{
    const DWORD n = GetCurrentDirectoryW(0, nullptr);
    if (n == 0) return {};
    std::wstring buffer(n, L'\0');
    const DWORD written = GetCurrentDirectoryW(n, buffer.data());
    if (written == 0 || written >= n) return {};
    buffer.resize(written);
    return narrow(buffer);
}

bool setCurrentDirectory(const std::string& path)
{
    return SetCurrentDirectoryW(widen(path).c_str()) != 0;
}

// A directory counts as not existing.
bool fileExists(const std::string& path)
{
    const DWORD attributes = GetFileAttributesW(widen(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void systemSleepMs(uint32_t ms)
{
    Sleep(ms);
}

void raiseProcessPriority()
{
    SetPriorityClass(GetCurrentProcess(), HIGH_PRIORITY_CLASS);
}

uint32_t totalPhysicalMemory32()
{
    // The 32-bit memory status reported at most 4 GB - 1: saturate like it.
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status)) return 0;
    // For example, 8 GB of memory reports 0xFFFFFFFF.
    return status.ullTotalPhys > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(status.ullTotalPhys);
}

uint64_t peakMemoryBytes()
{
    // The process's peak working set, read through the documented PSAPI entry of kernel32.
    using GetInfo = BOOL(WINAPI*)(HANDLE, void*, DWORD);
    // Mirrors the layout of the PSAPI memory counters; cb tells the function how much it may fill.
    struct Counters {
        DWORD cb;
        DWORD PageFaultCount;
        SIZE_T PeakWorkingSetSize;
        SIZE_T WorkingSetSize;
        SIZE_T QuotaPeakPagedPoolUsage;
        SIZE_T QuotaPagedPoolUsage;
        SIZE_T QuotaPeakNonPagedPoolUsage;
        SIZE_T QuotaNonPagedPoolUsage;
        SIZE_T PagefileUsage;
        SIZE_T PeakPagefileUsage;
    } counters{};
    counters.cb = sizeof counters;
    const auto get = reinterpret_cast<GetInfo>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "K32GetProcessMemoryInfo")));
    // Answers 0 when kernel32 lacks the entry or the call fails.
    if (!get || !get(GetCurrentProcess(), &counters, sizeof counters)) return 0;
    return counters.PeakWorkingSetSize;
}

// Uses the same two-call sizing as currentDirectory. A variable that is unset, or set to an empty
// value, answers an empty string.
std::string environmentValue(const char* name)
{
    const std::wstring wide = widen(name);
    const DWORD n = GetEnvironmentVariableW(wide.c_str(), nullptr, 0);
    if (n == 0) return {};
    std::wstring buffer(n, L'\0');
    const DWORD written = GetEnvironmentVariableW(wide.c_str(), buffer.data(), n);
    if (written == 0 || written >= n) return {};
    buffer.resize(written);
    return narrow(buffer);
}

void setEnvironmentValue(const char* name, const std::string& value)
{
    SetEnvironmentVariableW(widen(name).c_str(), widen(value).c_str());
}

double processCpuSeconds()
{
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
    // For example, 25,000,000 units is 2.5 seconds.
    auto seconds = [](const FILETIME& t) {   // 100 ns units
        return static_cast<double>((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
    };
    return seconds(kernel) + seconds(user);
}

bool openAddress(const std::string& address)
{
    // The shell's "open" verb on the address itself starts the user's browser.
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", widen(address).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    return result > 32;   // larger values mean success
}

// Quoting each part keeps spaces inside a single argument. CreateProcessW may write into the
// command, hence the mutable buffer. DETACHED_PROCESS gives the child no console.
bool spawnDetached(const std::string& program, const std::string& argument)
{
    std::wstring command = L"\"" + widen(program) + L"\" \"" + widen(argument) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr,
                        &startup, &process))
        return false;
    // Closing the handles does not end the child; it runs on untracked.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}
