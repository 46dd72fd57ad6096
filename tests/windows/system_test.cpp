// The Win32 process services: named mutexes, the tick and the paths.
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/mutex.h"
#include "platform/system.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>

namespace {

// Lowercases each byte; the cast to unsigned char keeps bytes above 127 from reaching std::tolower
// as negative values.
std::string lower(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

TEST(NamedMutex, SecondCreationWhileHeldAnswers183AndTheNameIsFreedWithTheHolder)
{
    // The process id in the name keeps concurrent test runs from sharing a mutex.
    const std::string name = "CALDRISE_TEST_MUTEX_" + std::to_string(GetCurrentProcessId());
    {
        NamedMutex first(name);
        EXPECT_EQ(first.lastError(), 0);
        NamedMutex second(name);
        // A second creation of a name this process holds reports kErrorAlreadyExists.
        EXPECT_EQ(second.lastError(), kErrorAlreadyExists);
        NamedMutex other(name + "_OTHER");
        EXPECT_EQ(other.lastError(), 0) << "names are independent";
    }
    // All three mutexes were destroyed at the closing brace, so the name is free and creating it
    // reports 0.
    NamedMutex again(name);
    EXPECT_EQ(again.lastError(), 0) << "the handles were closed with their owners";
}

// Run as a child by the test below: creates the named mutex and exits with its last error.
TEST(NamedMutex, ChildProbe)
{
    // The parent sets CALDRISE_PROBE_MUTEX; in an ordinary run it is empty and the test skips.
    const std::string name = environmentValue("CALDRISE_PROBE_MUTEX");
    if (name.empty()) GTEST_SKIP() << "only run as the child of AnotherProcessSeesTheMutex";
    NamedMutex probe(name);
    // The exit code carries the mutex's last error back to the parent.
    ExitProcess(static_cast<UINT>(probe.lastError()));
}

TEST(NamedMutex, AnotherProcessSeesTheMutex)
{
    const std::string name = "CALDRISE_TEST_SHARED_" + std::to_string(GetCurrentProcessId());
    // Runs this same executable filtered to ChildProbe and returns its exit code, or 0xFFFFFFFF
    // when it cannot start or its code cannot be read; the variable is set only around
    // CreateProcessW, which copies the parent's environment into the child, and is cleared at
    // once.
    const auto childAnswer = [&name]() -> DWORD {
        SetEnvironmentVariableW(L"CALDRISE_PROBE_MUTEX", std::wstring(name.begin(), name.end()).c_str());
        std::wstring exe(MAX_PATH, L'\0');
        exe.resize(GetModuleFileNameW(nullptr, exe.data(), MAX_PATH));
        std::wstring command = L"\"" + exe + L"\" --gtest_filter=NamedMutex.ChildProbe";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        const BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                            &startup, &process);
        SetEnvironmentVariableW(L"CALDRISE_PROBE_MUTEX", nullptr);
        if (!started) return 0xFFFFFFFFu;
        // Waits up to 30 seconds for the child to exit.
        WaitForSingleObject(process.hProcess, 30000);
        DWORD code = 0xFFFFFFFFu;
        GetExitCodeProcess(process.hProcess, &code);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        return code;
    };
    {
        NamedMutex held(name);
        ASSERT_EQ(held.lastError(), 0);
        EXPECT_EQ(childAnswer(), static_cast<DWORD>(kErrorAlreadyExists)) << "held by this process";
    }
    EXPECT_EQ(childAnswer(), 0u) << "free again once this process let go";
}

TEST(Clock, TickFollowsTheSystemTickAndSimulatedClocksReplaceIt)
{
    const uint32_t system = GetTickCount();
    const uint32_t ours = tickCount();
    // The unsigned difference accepts ours from 0 to 99 ms ahead of the system tick; if ours were
    // behind, it would wrap to a huge value and fail.
    EXPECT_LT(static_cast<uint32_t>(ours - system), 100u);
    // Starting 16 below the 32-bit limit and advancing 32 wraps the tick to 0x10.
    SimulatedClock clock(0xFFFFFFF0u);
    clock.install();
    clock.advance(0x20);
    EXPECT_EQ(tickCount(), 0x10u);
    // A null source puts the system tick back.
    setTickSource(nullptr);
    // The system tick moves in steps of up to 16 ms (under Wine, as the server updates it), so
    // the sleep itself is timed on the performance counter.
    const uint32_t a = tickCount();
    const uint64_t n0 = monotonicNanoseconds();
    sleepMs(50);
    // At least 45 ms must pass on the performance counter, allowing 5 ms short of the 50 asked.
    EXPECT_GE(monotonicNanoseconds() - n0, 45000000u);
    // Unsigned subtraction gives the right interval even if the tick wrapped in between.
    const uint32_t elapsed = tickCount() - a;
    EXPECT_GT(elapsed, 0u);
    EXPECT_LT(elapsed, 1000u);
}

TEST(System, PathsAndDirectories)
{
    const std::string exe = executablePath();
    ASSERT_GT(exe.size(), 3u);
    // A drive path has its colon at index 1, as in "C:/...".
    EXPECT_EQ(exe[1], ':') << exe << " (a drive path, without the long-path prefix)";
    EXPECT_NE(lower(exe).find("win32_platform_tests.exe"), std::string::npos) << exe;
    EXPECT_TRUE(fileExists(exe));
    EXPECT_EQ(exe.find('\\'), std::string::npos) << exe << " (separated by '/', as the program splits it)";
    // The folder is everything before the last '/'.
    const std::string folder = exe.substr(0, exe.find_last_of('/'));
    EXPECT_FALSE(fileExists(folder)) << "a folder is not a file";

    const std::string before = currentDirectory();
    ASSERT_FALSE(before.empty());
    ASSERT_TRUE(setCurrentDirectory(folder));
    std::string now = currentDirectory();
    // Separators are turned into '/' and both sides lowercased before comparing, so only the
    // folder itself has to match.
    for (char& c : now) c = c == '\\' ? '/' : c;
    EXPECT_EQ(lower(now), lower(folder));
    EXPECT_FALSE(setCurrentDirectory(folder + "/no such folder"));
    // The old directory is restored so later tests run where they started.
    ASSERT_TRUE(setCurrentDirectory(before));

    // One non-ASCII character, which environmentValue must return as its two UTF-8 bytes.
    SetEnvironmentVariableW(L"CALDRISE_TEST_VALUE", L"x\xe9");
    EXPECT_EQ(environmentValue("CALDRISE_TEST_VALUE"), "x\xc3\xa9");
    EXPECT_EQ(environmentValue("CALDRISE_TEST_UNSET"), "");
}

TEST(System, MemoryIsSaturatedTo32Bits)
{
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    ASSERT_TRUE(GlobalMemoryStatusEx(&status));
    // Memory above 0xFFFFFFFF bytes saturates to 0xFFFFFFFF instead of wrapping.
    const uint32_t expected = status.ullTotalPhys > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(status.ullTotalPhys);
    EXPECT_EQ(totalPhysicalMemory32(), expected);
    EXPECT_GT(peakMemoryBytes(), 0u);
}

// Only files on a disk open: a folder, a device name (in any folder, in any case) or a pipe
// would block the reader or feed it endless bytes.
TEST(OpenRegularFile, OnlyFilesOnDiskOpen)
{
    wchar_t temp[MAX_PATH];
    ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
    std::string folder;
    // Each wide character is narrowed to one byte; the temp path ends with a separator, so the
    // folder name is appended directly.
    for (const wchar_t* p = temp; *p; ++p) folder += static_cast<char>(*p);
    folder += "caldrise-open-" + std::to_string(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    const std::string file = folder + "\\data.bin";
    {
        std::FILE* out = std::fopen(file.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fputs("bytes", out);
        std::fclose(out);
    }
    // A pipe with its server waiting, so that opening it would connect at once.
    const std::string pipe = "\\\\.\\pipe\\caldrise-open-" + std::to_string(GetCurrentProcessId());
    // An outbound byte pipe with one instance and 64-byte buffers.
    HANDLE server = CreateNamedPipeA(pipe.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE, 1, 64, 64, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);

    const struct {
        std::string path;
        bool opens;
    } cases[] = {
        {file, true},
        {folder + "\\missing.bin", false},
        {folder, false},
        {"NUL", false},
        {"nul", false},
        {"CON", false},
        {folder + "\\NUL", false},
        {"COM1", false},
        {pipe, false},
    };
    // Only the plain file may open, and reading it must give its five bytes.
    for (const auto& c : cases) {
        std::FILE* f = openRegularFile(c.path);
        EXPECT_EQ(f != nullptr, c.opens) << c.path;
        if (f && c.opens) {
            char bytes[8] = {};
            EXPECT_EQ(std::fread(bytes, 1, sizeof bytes, f), 5u);
            EXPECT_STREQ(bytes, "bytes");
        }
        if (f) std::fclose(f);
    }
    // The file is deleted before the folder, since RemoveDirectoryA removes only an empty folder.
    CloseHandle(server);
    DeleteFileA(file.c_str());
    RemoveDirectoryA(folder.c_str());
}

}  // namespace
