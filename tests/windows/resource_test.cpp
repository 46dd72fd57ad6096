// Caldrise.scr's resources, read back under Wine the way the system's shell reads them: the
// version, the description the Screen Saver settings list, and the icon. The file is named by
// $CALDRISE_SCR.
#include "host/options.h"

#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Gives an empty string when CALDRISE_SCR is unset; otherwise each byte of its value becomes one
// wide character.
std::wstring scrPath()
{
    const char* path = std::getenv("CALDRISE_SCR");
    if (!path) return {};
    std::wstring wide;
    for (const char* p = path; *p; ++p) wide += static_cast<wchar_t>(*p);
    return wide;
}

// Keeps the low byte of each wide character; the strings compared here are plain ASCII.
std::string narrow(const wchar_t* text)
{
    std::string out;
    for (const wchar_t* p = text; *p; ++p) out += static_cast<char>(*p);
    return out;
}

TEST(Resources, VersionNamesTheProgramAndMatchesItsOwn)
{
    const std::wstring path = scrPath();
    ASSERT_FALSE(path.empty()) << "CALDRISE_SCR names no file";
    DWORD handle = 0;
    // A size of 0 means the file has no version resource.
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
    ASSERT_GT(size, 0u) << "no version resource";
    std::vector<uint8_t> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, info.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The "\\" query returns the fixed version block, whose signature is checked before its fields
    // are used.
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    ASSERT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    // Only three parts are compared, major.minor.build: dwFileVersionMS 0x00020003 and
    // dwFileVersionLS 0x00040000 give "2.3.4", and the low half of dwFileVersionLS is not checked.
    const std::string numbers = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                                std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                                std::to_string(HIWORD(fixed->dwFileVersionLS));
    EXPECT_EQ(numbers, kCaldriseVersion);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

    const struct {
        const wchar_t* name;
        std::string want;
    } strings[] = {
        {L"ProductName", "Caldrise"},
        {L"CompanyName", "Harvelle"},
        {L"OriginalFilename", "Caldrise.scr"},
        {L"FileVersion", kCaldriseVersion},
        {L"ProductVersion", kCaldriseVersion},
    };
    for (const auto& s : strings) {
        // Each string is looked up in the 040904B0 string table; a missing one fails the assertion
        // and ends the test there.
        const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + s.name;
        wchar_t* value = nullptr;
        ASSERT_TRUE(VerQueryValueW(info.data(), key.c_str(), reinterpret_cast<void**>(&value), &length))
            << narrow(s.name);
        EXPECT_EQ(narrow(value), s.want) << narrow(s.name);
    }
}

TEST(Resources, DescriptionAndIconAsTheShellLoadsThem)
{
    const std::wstring path = scrPath();
    // Loaded as a data file, so its resources can be read without running its code.
    HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    wchar_t description[64] = {};
    // String resource 1 is read into a 64-character buffer; LoadStringW returns the number of
    // characters copied, 0 when the string is absent.
    EXPECT_GT(LoadStringW(module, 1, description, 64), 0);
    EXPECT_EQ(narrow(description), "Caldrise");

    // An index of -1 makes ExtractIconExW return the number of icons in the file instead of
    // extracting one.
    EXPECT_EQ(ExtractIconExW(path.c_str(), -1, nullptr, nullptr, 0), 1u) << "one icon";
    // The 32-pixel image: a round window, so its corners are clear and its middle opaque, and a
    // sun, so something in it is near white.
    HICON icon = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(1), IMAGE_ICON, 32, 32, 0));
    ASSERT_NE(icon, nullptr);
    ICONINFO parts{};
    ASSERT_TRUE(GetIconInfo(icon, &parts));
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = 32;
    // A negative height asks for rows top-down, so pixels[y * 32 + x] is row y counted from the
    // top.
    format.bmiHeader.biHeight = -32;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    std::vector<uint32_t> pixels(32 * 32);
    HDC dc = GetDC(nullptr);
    ASSERT_EQ(GetDIBits(dc, parts.hbmColor, 0, 32, pixels.data(), &format, DIB_RGB_COLORS), 32);
    ReleaseDC(nullptr, dc);
    // The alpha is the top byte of each 32-bit pixel.
    const auto alpha = [&](int x, int y) { return pixels[y * 32 + x] >> 24; };
    for (int corner : {0, 31}) {
        EXPECT_EQ(alpha(corner, 0), 0u);
        EXPECT_EQ(alpha(corner, 31), 0u);
    }
    EXPECT_EQ(alpha(16, 8), 255u);
    EXPECT_EQ(alpha(16, 24), 255u);
    int white = 0;
    // Counts pixels whose red, green and blue bytes (bits 16, 8 and 0) exceed 230, 220 and 180.
    for (uint32_t p : pixels) white += ((p >> 16) & 0xFF) > 230 && ((p >> 8) & 0xFF) > 220 && (p & 0xFF) > 180;
    EXPECT_GT(white, 0) << "no sun";
    // GetIconInfo made both bitmaps for the caller, so they are deleted along with the icon.
    DeleteObject(parts.hbmColor);
    DeleteObject(parts.hbmMask);
    DestroyIcon(icon);
    FreeLibrary(module);
}

}  // namespace
