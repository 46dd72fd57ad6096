#include "platform/file.h"

#include "platform/win32/text.h"

#include <windows.h>

#include <io.h>

std::FILE* openRegularFile(const std::string& path)
{
    // Only files on a disk: a folder, a device name ("CON", "NUL") or a pipe is refused before it
    // is opened, so that nothing waits for a writer.
    const std::wstring name = widen(path);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)))
        return nullptr;
    std::FILE* file = _wfopen(name.c_str(), L"rb");
    if (!file) return nullptr;
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}
