/*
 * POSIX and Linux process helpers: the executable's path, the working directory, file tests,
 * sleeping, priority, memory and CPU figures, environment access and launching other programs.
 * Each function stands alone and shares no state except the process environment, which both the
 * environment helpers and spawned children use. Failures are reported as an empty string, 0 or
 * false rather than raised.
 */
#include "platform/backend.h"
#include "platform/system.h"

#include <errno.h>
#include <limits.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <time.h>
#include <unistd.h>

// Spawned programs receive this array, so they see any value set through setEnvironmentValue.
extern char** environ;

std::string executablePath()
{
    char buffer[PATH_MAX];
    // /proc/self/exe is the resolved target; realpath resolves it once more should it be relative.
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    // readlink writes no terminating zero, which is why one byte is kept spare and the zero goes
    // at buffer[n].
    if (n <= 0) return {};
    buffer[n] = '\0';
    char resolved[PATH_MAX];
    if (realpath(buffer, resolved)) return resolved;
    // When realpath fails, the link text is returned as read.
    return buffer;
}

std::string currentDirectory()
{
    char buffer[PATH_MAX];
    if (!getcwd(buffer, sizeof buffer)) return {};
    return buffer;
}

bool setCurrentDirectory(const std::string& path)
{
    return chdir(path.c_str()) == 0;
}

bool fileExists(const std::string& path)
{
    struct stat st{};
    // Directories and other non-regular entries count as absent.
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void systemSleepMs(uint32_t ms)
{
    // For example, 1500 ms gives {1 s, 500000000 ns}.
    timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    // After a signal, nanosleep leaves the remaining time in ts, so the loop sleeps only what is
    // left.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

void raiseProcessPriority()
{
    // A screensaver asking for "high" priority: a modest nice of -5 where permitted.
    setpriority(PRIO_PROCESS, 0, -5);
}

uint32_t totalPhysicalMemory32()
{
    struct sysinfo info{};
    if (sysinfo(&info) != 0) return 0;
    const unsigned long long bytes =
        static_cast<unsigned long long>(info.totalram) * static_cast<unsigned long long>(info.mem_unit);
    // Clamped, so 8 GiB of memory reports 0xFFFFFFFF.
    return bytes > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(bytes);
}

uint64_t peakMemoryBytes()
{
    struct rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
    return static_cast<uint64_t>(usage.ru_maxrss) * 1024;   // Linux counts kilobytes
}

std::string environmentValue(const char* name)
{
    const char* value = getenv(name);
    return value ? value : "";
}

void setEnvironmentValue(const char* name, const std::string& value)
{
    setenv(name, value.c_str(), 1);
}

double processCpuSeconds()
{
    struct rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

bool spawnDetached(const std::string& program, const std::string& argument)
{
    pid_t pid = 0;
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(argument.c_str()), nullptr};
    return posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) == 0;
}

bool openAddress(const std::string& address)
{
    // True means only that xdg-open was started, not that the address opened.
    return spawnDetached("xdg-open", address);
}
