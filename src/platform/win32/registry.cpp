// The settings store on the Windows registry.
//
// The values' home is the local-machine root, but a normal user cannot write there (since Vista),
// so writes go to the current user's root at the same key path, and reads look there first and
// fall back to the local-machine values, which thus still count where an administrator set them.
#include "platform/registry.h"

#include "platform/exception.h"
#include "platform/win32/text.h"

#include <windows.h>

namespace {

// The key of `root` at `path` opened for reading, or null where it does not exist.
HKEY openForReading(HKEY root, const std::string& path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, widen(path).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return nullptr;
    return key;
}

// The roots a read consults, in order: the current user's first where the store's root is the
// local machine's.
std::vector<HKEY> readRoots(const RegistryRoot& root)
{
    if (root.rootName() == "HKEY_CURRENT_USER") return {HKEY_CURRENT_USER};
    return {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE};
}

struct Found {
    bool present = false;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

Found queryValue(const RegistryRoot& root, const std::string& path, const std::string& name)
{
    const std::wstring wideName = widen(name);
    for (HKEY base : readRoots(root)) {
        HKEY key = openForReading(base, path);
        if (!key) continue;
        Found found;
        DWORD size = 0;
        LONG status = RegQueryValueExW(key, wideName.c_str(), nullptr, &found.type, nullptr, &size);
        if (status == ERROR_SUCCESS) {
            found.data.resize(size);
            status = RegQueryValueExW(key, wideName.c_str(), nullptr, &found.type,
                                      found.data.empty() ? nullptr : found.data.data(), &size);
            found.data.resize(size);
        }
        RegCloseKey(key);
        if (status == ERROR_SUCCESS) {
            found.present = true;
            return found;
        }
    }
    return {};
}

void setValue(const std::string& path, const std::string& name, DWORD type, const void* data, DWORD size)
{
    const std::string failed = formatMessage("Failed to set data for '%s'", name);
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, widen(path).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
        throw Exception(failed);
    const LONG status = RegSetValueExW(key, widen(name).c_str(), 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) throw Exception(failed);
}

}  // namespace

RegistryRoot::RegistryRoot(std::string rootName, std::string fileName)
    : rootName_(std::move(rootName)), fileName_(std::move(fileName))
{
}

RegistryRoot RegistryRoot::localMachine()
{
    return RegistryRoot("HKEY_LOCAL_MACHINE", {});
}

RegistryKey::RegistryKey(const RegistryRoot& root, std::string path, Access access, RegistryDocument doc)
    : root_(root), path_(std::move(path)), access_(access), snapshot_(std::move(doc))
{
}

bool RegistryKey::exists(const RegistryRoot& root, const std::string& path)
{
    for (HKEY base : readRoots(root)) {
        if (HKEY key = openForReading(base, path)) {
            RegCloseKey(key);
            return true;
        }
    }
    return false;
}

std::unique_ptr<RegistryKey> RegistryKey::open(const RegistryRoot& root, const std::string& path, Access access)
{
    if (access == Access::Read && !exists(root, path)) return nullptr;
    return std::unique_ptr<RegistryKey>(new RegistryKey(root, path, access, {}));
}

int32_t RegistryKey::readInteger(const std::string& name) const
{
    const Found v = queryValue(root_, path_, name);
    if (!v.present) throw Exception(formatMessage("Failed to get data for '%s'", name));
    if (v.type != REG_DWORD || v.data.size() != sizeof(DWORD))
        throw Exception(formatMessage("Invalid data type for '%s'", name));
    DWORD value = 0;
    memcpy(&value, v.data.data(), sizeof value);
    return static_cast<int32_t>(value);
}

std::string RegistryKey::readString(const std::string& name) const
{
    const Found v = queryValue(root_, path_, name);
    if (!v.present) return {};
    if (v.type != REG_SZ && v.type != REG_EXPAND_SZ)
        throw Exception(formatMessage("Invalid data type for '%s'", name));
    std::wstring text(reinterpret_cast<const wchar_t*>(v.data.data()), v.data.size() / sizeof(wchar_t));
    const size_t nul = text.find(L'\0');   // stored with its terminator, or without one
    if (nul != std::wstring::npos) text.resize(nul);
    return narrow(text);
}

void RegistryKey::writeInteger(const std::string& name, int32_t value)
{
    if (access_ != Access::FullAccess) throw Exception(formatMessage("Failed to set data for '%s'", name));
    const DWORD data = static_cast<DWORD>(value);
    setValue(path_, name, REG_DWORD, &data, sizeof data);
}

void RegistryKey::writeString(const std::string& name, const std::string& value)
{
    if (access_ != Access::FullAccess) throw Exception(formatMessage("Failed to set data for '%s'", name));
    const std::wstring text = widen(value);
    setValue(path_, name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

// The registry stores each value as it is written, and RegSetValueEx replaces one value at a
// time: a batch here is the writes one after the other, each failure named by its own value.
void RegistryKey::beginBatch()
{
    batching_ = true;
}

void RegistryKey::commitBatch()
{
    batching_ = false;
}
