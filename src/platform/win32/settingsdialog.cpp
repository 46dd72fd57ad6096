// The settings dialog as a Win32 window of standard controls, laid out in pixels like the form.
#include "platform/settingsdialog.h"

#include "platform/application.h"

#include "platform/win32/text.h"

#include <windows.h>

namespace {

// kSound, kCustom and kDefault take 102 to 104. kOk is IDOK, so the Return key, which
// IsDialogMessage turns into the default button's command, arrives as kOk.
enum ControlId { kRes = 101, kSound, kCustom, kDefault, kOk = IDOK, kLink = 106 };

// Lives on runSettingsDialog's stack. dialogProc reaches it through the window's user data, and
// done ends the message loop.
struct Dialog {
    SettingsDialogView* view = nullptr;
    const SettingsDialogHandlers* handlers = nullptr;
    HWND window = nullptr;
    HFONT font = nullptr;
    HFONT linkFont = nullptr;
    bool done = false;
};

std::string controlText(HWND control)
{
    // The buffer has room for the terminator that GetWindowTextW writes. Only the characters it
    // reports copying are converted.
    const int n = GetWindowTextLengthW(control);
    std::wstring text(static_cast<size_t>(n) + 1, L'\0');
    const int got = GetWindowTextW(control, text.data(), n + 1);
    return narrow(text.data(), got);
}

// For example, {"a", "b"} becomes "a\r\nb", and an empty list gives empty text.
std::string joinLines(const std::vector<std::string>& lines)
{
    std::string text;   // the edit control's line breaks are CR LF
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) text += "\r\n";
        text += lines[i];
    }
    return text;
}

void readBack(Dialog& d)
{
    // Copies every control's state into the view before any handler sees it. In the editable list,
    // typed text is not a selection, so CB_GETCURSEL gives CB_ERR and the index becomes -1.
    HWND res = GetDlgItem(d.window, kRes);
    const LRESULT selected = SendMessageW(res, CB_GETCURSEL, 0, 0);
    d.view->resolutionIndex = selected == CB_ERR ? -1 : static_cast<int>(selected);
    d.view->soundChecked = SendMessageW(GetDlgItem(d.window, kSound), BM_GETCHECK, 0, 0) == BST_CHECKED;
    const std::string all = controlText(GetDlgItem(d.window, kCustom));
    std::vector<std::string> lines;
    // Splits on LF and drops a CR before it. "a\r\nb" gives "a" and "b", a trailing line break
    // adds a final empty line, and empty text gives no lines at all.
    if (!all.empty()) {
        size_t start = 0;
        for (;;) {
            const size_t newline = all.find('\n', start);
            std::string line = all.substr(start, newline == std::string::npos ? std::string::npos : newline - start);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
            if (newline == std::string::npos) break;
            start = newline + 1;
        }
    }
    d.view->customLines = lines;
}

// Ends the dialog's loop. A message sent to the dialog (a click by another program, say) is
// handled inside GetMessage, which then waits on: the posted message makes it return.
void finish(Dialog& d)
{
    d.done = true;
    PostMessageW(d.window, WM_NULL, 0, 0);
}

LRESULT CALLBACK dialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Messages that arrive while the window is being created come before the user data is set.
    // They get the default handling.
    auto* d = reinterpret_cast<Dialog*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!d) return DefWindowProcW(hwnd, message, wParam, lParam);
    switch (message) {
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case kOk:
            readBack(*d);
            // The ok handler can refuse by returning false, which keeps the dialog open. With no
            // handler, OK simply closes.
            if (!d->handlers->ok || d->handlers->ok(*d->view)) finish(*d);
            return 0;
        case kDefault:
            readBack(*d);
            if (d->handlers->defaults) d->handlers->defaults(*d->view);
            // The defaults handler changes only the view, so the edit control is refilled from it.
            // Other controls keep what they show.
            SetWindowTextW(GetDlgItem(hwnd, kCustom), widen(joinLines(d->view->customLines)).c_str());
            return 0;
        case kLink:
            // The static control sends STN_CLICKED only because it was created with SS_NOTIFY.
            if (HIWORD(wParam) == STN_CLICKED) {
                readBack(*d);
                if (d->handlers->link) d->handlers->link(*d->view);
                finish(*d);
            }
            return 0;
        case IDCANCEL:   // Escape: like the close box
            finish(*d);
            return 0;
        }
        break;
    case WM_CTLCOLORSTATIC:
        if (reinterpret_cast<HWND>(lParam) == GetDlgItem(hwnd, kLink)) {
            HDC dc = reinterpret_cast<HDC>(wParam);
            SetTextColor(dc, RGB(0, 0, 128));   // navy, like a link
            SetBkMode(dc, TRANSPARENT);
            // The returned brush paints the label's background in the dialog's own face colour.
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        }
        break;
    case WM_SETCURSOR:
        if (reinterpret_cast<HWND>(wParam) == GetDlgItem(hwnd, kLink)) {
            SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(32649)));   // the hand
            return TRUE;
        }
        break;
    case WM_CLOSE:
        finish(*d);   // the close box stores nothing
        return 0;
    case WM_ENDSESSION:
        if (wParam && Application::current()) Application::current()->endSession();   // as the close box
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Every control gets the dialog's message font. Group boxes and labels take id 0 because nothing
// looks them up.
HWND addControl(Dialog& d, const wchar_t* kind, const std::string& text, DWORD style, int x, int y, int w, int h,
                int id, DWORD exStyle = 0)
{
    HWND control = CreateWindowExW(exStyle, kind, widen(text).c_str(), WS_CHILD | WS_VISIBLE | style, x, y, w, h,
                                   d.window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                   GetModuleHandleW(nullptr), nullptr);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(d.font), FALSE);
    return control;
}

// Keyboard access: the first letter of a caption is its mnemonic (Alt + letter).
std::string mnemonic(const std::string& caption)
{
    // For example, "Sound" becomes "&Sound" and "A&B" becomes "&A&&B": a literal ampersand is
    // doubled so that it shows as itself.
    std::string out = "&";
    for (char c : caption) {
        if (c == '&') out += '&';
        out += c;
    }
    return out;
}

}  // namespace

bool openSettingsToolkit()
{
    // A desktop without a size, such as a service's invisible one, cannot show the dialog.
    return GetSystemMetrics(SM_CXSCREEN) > 0;
}

void runSettingsDialog(SettingsDialogView& view, const SettingsDialogHandlers& handlers)
{
    Dialog d;
    d.view = &view;
    d.handlers = &handlers;

    // The class is registered once per process. If registration fails, registered stays false and
    // the next call tries again.
    static bool registered = false;
    if (!registered) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = dialogProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
        wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        wc.lpszClassName = L"CaldriseSettings";
        registered = RegisterClassW(&wc) != 0;
    }

    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    // The fonts are made for this run only and deleted once the window is gone.
    d.font = CreateFontIndirectW(&metrics.lfMessageFont);
    LOGFONTW linkLook = metrics.lfMessageFont;
    linkLook.lfWeight = FW_BOLD;
    linkLook.lfUnderline = TRUE;
    d.linkFont = CreateFontIndirectW(&linkLook);

    // The client area: the form's width, a height that holds what is visible.
    const int width = view.clientWidth;
    const int inner = width - 16;
    const int customTop = 92;
    // The OK row moves up when the custom box is hidden. With customTop 92 it sits at 284 (height
    // 342) when the box is shown, or at 92 (height 150) when hidden.
    const int okTop = view.customizeVisible ? customTop + 192 : customTop;
    const int height = okTop + 58;
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    const DWORD exStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
    RECT frame{0, 0, width, height};
    // Grows the rectangle by the caption and frame, so the client area ends up exactly width by
    // height.
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    const int outerWidth = frame.right - frame.left;
    const int outerHeight = frame.bottom - frame.top;
    d.window = CreateWindowExW(exStyle, L"CaldriseSettings", widen(view.caption).c_str(), style,
                               (GetSystemMetrics(SM_CXSCREEN) - outerWidth) / 2,
                               (GetSystemMetrics(SM_CYSCREEN) - outerHeight) / 2, outerWidth, outerHeight, nullptr,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
    // Without a window nothing is shown and the view keeps its values.
    if (!d.window) return;
    // Set before the controls are made, so their notifications already reach d.
    SetWindowLongPtrW(d.window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&d));

    // GroupBox1: the resolution list (editable, like the form's) and the sound box.
    addControl(d, L"BUTTON", view.hardwareCaption, BS_GROUPBOX, 8, 8, inner, 76, 0);
    addControl(d, L"STATIC", view.resolutionCaption, SS_LEFT, 18, 31, 90, 16, 0);
    HWND res = addControl(d, L"COMBOBOX", "", CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP, 112, 27,
                          inner - 114, 200, kRes);
    for (const std::string& item : view.resolutions)
        SendMessageW(res, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(widen(item).c_str()));
    // An index of -1 leaves the list with no selection.
    SendMessageW(res, CB_SETCURSEL, static_cast<WPARAM>(view.resolutionIndex), 0);
    HWND sound = addControl(d, L"BUTTON", mnemonic(view.soundCaption), BS_AUTOCHECKBOX | WS_TABSTOP, 18, 56,
                            inner - 20, 20, kSound);
    SendMessageW(sound, BM_SETCHECK, view.soundChecked ? BST_CHECKED : BST_UNCHECKED, 0);
    // The hidden box is still read back, so soundChecked returns as it came in.
    if (!view.soundVisible) ShowWindow(sound, SW_HIDE);

    // customBox: the custom strings and their Default button.
    HWND customGroup = addControl(d, L"BUTTON", view.customizeCaption, BS_GROUPBOX, 8, customTop, inner,
                                  184, 0);
    HWND custom = addControl(d, L"EDIT", joinLines(view.customLines),
                             ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL | WS_TABSTOP, 18,
                             customTop + 20, inner - 20, 126, kCustom, WS_EX_CLIENTEDGE);
    HWND defaults = addControl(d, L"BUTTON", mnemonic(view.defaultCaption), BS_PUSHBUTTON | WS_TABSTOP,
                               8 + inner - 85, customTop + 152, 75, 24, kDefault);
    // The hidden controls are still read back, so customLines returns unchanged.
    if (!view.customizeVisible) {
        ShowWindow(customGroup, SW_HIDE);
        ShowWindow(custom, SW_HIDE);
        ShowWindow(defaults, SW_HIDE);
    }

    // Button1 at the right below the groups, the default for Return; Label2 along the bottom.
    addControl(d, L"BUTTON", mnemonic(view.okCaption), BS_DEFPUSHBUTTON | WS_TABSTOP, 8 + inner - 75, okTop, 75, 24,
               kOk);
    HWND link = addControl(d, L"STATIC", view.link, SS_CENTER | SS_NOTIFY, 8, okTop + 32, inner, 18, kLink);
    // Replaces the message font that addControl gave the link.
    SendMessageW(link, WM_SETFONT, reinterpret_cast<WPARAM>(d.linkFont), FALSE);

    ShowWindow(d.window, SW_SHOW);
    SetForegroundWindow(d.window);
    SetFocus(res);
    MSG message;
    // GetMessageW returns 0 when WM_QUIT arrives, so a quit posted to this thread also ends the
    // dialog without storing anything.
    while (!d.done && GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (IsDialogMessageW(d.window, &message)) continue;   // Tab, Return, Escape, mnemonics
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // The user data is cleared first, so messages sent during destruction do not reach d, which
    // ends with this function.
    SetWindowLongPtrW(d.window, GWLP_USERDATA, 0);
    DestroyWindow(d.window);
    // The fonts are deleted only after the window that used them has been destroyed.
    DeleteObject(d.font);
    DeleteObject(d.linkFont);
}
