// A small Win32 helper for the end-to-end scripts, run under Wine beside the saver:
//   probe find <title>                 the first visible top-level window whose title starts with
//                                      <title>: prints its handle (decimal); exit 1 when none
//   probe lit <x> <y> <w> <h>          prints how many pixels of that screen rectangle are not black
//   probe host <file> <seconds>        makes a 320x240 window at (100, 100) of the screen as a
//                                      preview's host, writes its handle into <file>, and destroys
//                                      it after <seconds>
//   probe pixels <hwnd> <x> <y> <w> <h> like lit, in the client area of that window
//   probe end-session <hwnd>          asks that window whether the session may end and tells it
//                                      that it ends, as the system does at log-off: prints the answer
//                                      ("may end", "refused"), "no answer", or "gone" for no window
//   probe close <hwnd>                 posts WM_CLOSE to that window
//   probe control <hwnd> <id> <what>   one control of a dialog, by its id: "get" prints its text
//                                      (lines joined by "|"), "text <t>" sets it ("|" between
//                                      lines), "visible" and "checked" print 1 or 0, "click" clicks
//                                      it (BM_CLICK), "select <n>" selects item n of a list
//   probe volatile <key path>          makes HKEY_CURRENT_USER\<key path> a volatile key, under
//                                      which the registry refuses to create lasting keys
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Search {
    std::wstring prefix;
    HWND found = nullptr;
};

BOOL CALLBACK visit(HWND hwnd, LPARAM data)
{
    auto& s = *reinterpret_cast<Search*>(data);
    if (!IsWindowVisible(hwnd)) return TRUE;
    wchar_t title[256] = {};
    GetWindowTextW(hwnd, title, 256);
    if (wcsncmp(title, s.prefix.c_str(), s.prefix.size()) == 0) {
        s.found = hwnd;
        return FALSE;
    }
    return TRUE;
}

// Non-black pixels of a rectangle of the device context.
long countLit(HDC source, int x, int y, int w, int h)
{
    HDC memory = CreateCompatibleDC(source);
    HBITMAP bitmap = CreateCompatibleBitmap(source, w, h);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, w, h, source, x, y, SRCCOPY);
    SelectObject(memory, old);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    long lit = -1;
    if (GetDIBits(memory, bitmap, 0, static_cast<UINT>(h), pixels.data(), &info, DIB_RGB_COLORS) == h) {
        lit = 0;
        for (uint32_t p : pixels) lit += (p & 0xFFFFFF) != 0;
    }
    DeleteObject(bitmap);
    DeleteDC(memory);
    return lit;
}

LRESULT CALLBACK hostProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

int host(const char* file, int seconds)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = hostProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = L"CaldriseProbeHost";
    RegisterClassW(&wc);
    RECT r{0, 0, 320, 240};
    AdjustWindowRect(&r, WS_POPUP, FALSE);
    HWND hwnd = CreateWindowExW(WS_EX_TOPMOST, wc.lpszClassName, L"Preview host", WS_POPUP | WS_VISIBLE, 100, 100,
                                320, 240, nullptr, nullptr, wc.hInstance, nullptr);
    if (!hwnd) return 1;
    FILE* out = std::fopen(file, "w");
    if (!out) return 1;
    std::fprintf(out, "%llu\n", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(hwnd)));
    std::fclose(out);
    SetTimer(hwnd, 1, static_cast<UINT>(seconds) * 1000, nullptr);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (message.message == WM_TIMER) {
            DestroyWindow(hwnd);
            continue;
        }
        DispatchMessageW(&message);
    }
    return 0;
}

std::wstring wide(const char* text)
{
    const int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    std::wstring s(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, s.data(), n);
    s.resize(static_cast<size_t>(n - 1));
    return s;
}

int control(HWND dialog, int id, const std::string& what, const char* argument)
{
    HWND c = GetDlgItem(dialog, id);
    if (!c) return 1;
    DWORD_PTR result = 0;
    const auto send = [&](UINT message, WPARAM wParam, LPARAM lParam) {
        return SendMessageTimeoutW(c, message, wParam, lParam, SMTO_NORMAL, 20000, &result) != 0;
    };
    if (what == "get") {
        // GetWindowText does not ask a control of another program for its text: WM_GETTEXT does.
        wchar_t text[4096] = {};
        if (!send(WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(text))) return 1;
        std::wstring out;
        for (const wchar_t* p = text; *p; ++p) {
            if (p[0] == L'\r' && p[1] == L'\n') {
                out += L'|';
                ++p;
            } else {
                out += *p;
            }
        }
        char bytes[8192] = {};
        WideCharToMultiByte(CP_UTF8, 0, out.c_str(), -1, bytes, sizeof bytes, nullptr, nullptr);
        std::printf("%s\n", bytes);
        return 0;
    }
    if (what == "visible") return std::printf("%d\n", IsWindowVisible(c) ? 1 : 0) > 0 ? 0 : 1;
    if (what == "checked") {
        if (!send(BM_GETCHECK, 0, 0)) return 1;
        std::printf("%d\n", result == BST_CHECKED ? 1 : 0);
        return 0;
    }
    if (what == "click") return send(BM_CLICK, 0, 0) ? 0 : 1;
    if (what == "select" && argument) return send(CB_SETCURSEL, static_cast<WPARAM>(std::atoi(argument)), 0) ? 0 : 1;
    if (what == "text" && argument) {
        std::wstring text;
        for (wchar_t ch : wide(argument)) {
            if (ch == L'|') text += L"\r\n";
            else text += ch;
        }
        return send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str())) ? 0 : 1;
    }
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "find" && argc == 3) {
        Search s;
        const int n = MultiByteToWideChar(CP_UTF8, 0, argv[2], -1, nullptr, 0);
        s.prefix.resize(static_cast<size_t>(n));
        MultiByteToWideChar(CP_UTF8, 0, argv[2], -1, s.prefix.data(), n);
        s.prefix.resize(static_cast<size_t>(n - 1));
        EnumWindows(visit, reinterpret_cast<LPARAM>(&s));
        if (!s.found) return 1;
        std::printf("%llu\n", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(s.found)));
        return 0;
    }
    if (command == "lit" && argc == 6) {
        HDC screen = GetDC(nullptr);
        std::printf("%ld\n", countLit(screen, std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]),
                                      std::atoi(argv[5])));
        ReleaseDC(nullptr, screen);
        return 0;
    }
    if (command == "pixels" && argc == 7) {
        HWND hwnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(std::strtoull(argv[2], nullptr, 10)));
        HDC dc = GetDC(hwnd);
        std::printf("%ld\n", countLit(dc, std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]),
                                      std::atoi(argv[6])));
        ReleaseDC(hwnd, dc);
        return 0;
    }
    if (command == "volatile" && argc == 3) {
        const int n = MultiByteToWideChar(CP_UTF8, 0, argv[2], -1, nullptr, 0);
        std::wstring path(static_cast<size_t>(n), L'\0');
        MultiByteToWideChar(CP_UTF8, 0, argv[2], -1, path.data(), n);
        HKEY key = nullptr;
        DWORD disposition = 0;
        const LONG status = RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_VOLATILE,
                                            KEY_WRITE, nullptr, &key, &disposition);
        if (status != ERROR_SUCCESS || disposition != REG_CREATED_NEW_KEY) return 1;
        RegCloseKey(key);
        return 0;
    }
    if ((command == "end-session" || command == "close") && argc == 3) {
        HWND hwnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(std::strtoull(argv[2], nullptr, 10)));
        if (!IsWindow(hwnd)) {
            if (command == "end-session") std::printf("gone\n");
            return 1;
        }
        if (command == "close") return PostMessageW(hwnd, WM_CLOSE, 0, 0) ? 0 : 1;
        DWORD_PTR answer = 0;
        if (!SendMessageTimeoutW(hwnd, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 20000, &answer)) {
            std::printf("%s\n", IsWindow(hwnd) ? "no answer" : "gone");
            return 1;
        }
        std::printf("%s\n", answer ? "may end" : "refused");
        // The window's program may end within this call: its answer is not waited for.
        SendMessageTimeoutW(hwnd, WM_ENDSESSION, answer ? TRUE : FALSE, ENDSESSION_LOGOFF, SMTO_NORMAL, 20000, nullptr);
        return 0;
    }
    if (command == "control" && (argc == 5 || argc == 6)) {
        HWND hwnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(std::strtoull(argv[2], nullptr, 10)));
        return control(hwnd, std::atoi(argv[3]), argv[4], argc == 6 ? argv[5] : nullptr);
    }
    if (command == "host" && argc == 4) return host(argv[2], std::atoi(argv[3]));
    std::fprintf(stderr, "usage: probe find|lit|host|pixels|end-session|close|control|volatile ...\n");
    return 2;
}
