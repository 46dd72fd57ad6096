// The settings store on the real registry: values written under the current user's root, read
// from there first and from the local machine's as a fallback.
#include "platform/registry.h"

#include "platform/exception.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// The store API takes the narrow path; kWidePath is the same path for the direct Win32 calls that
// check what the store left in the registry.
const std::string kPath = "SOFTWARE\\CaldriseTest\\Store";
const std::wstring kWidePath = L"SOFTWARE\\CaldriseTest\\Store";

// Deleting the parent key removes Store and anything else under it; the result is ignored because
// the key is usually absent.
void deleteTree(HKEY root) { RegDeleteTreeW(root, L"SOFTWARE\\CaldriseTest"); }

// Writes a REG_DWORD straight into the registry, past the store, so a test can set up what the
// store must then read.
void setDword(HKEY root, const wchar_t* name, DWORD value)
{
    HKEY key = nullptr;
    // RegCreateKeyExW makes any missing keys along the path, so this works on an empty registry.
    ASSERT_EQ(RegCreateKeyExW(root, kWidePath.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

void setString(HKEY root, const wchar_t* name, const std::wstring& value)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, kWidePath.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The byte count includes the terminating null: "machine" is 7 characters, so (7 + 1) * 2 = 16
    // bytes.
    ASSERT_EQ(RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                             static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

// Reads under one root only, with no fallback, so a test can tell which root a value landed in;
// RRF_RT_REG_DWORD makes a value of any other type fail the read.
bool readDword(HKEY root, const wchar_t* name, DWORD& value)
{
    DWORD size = sizeof value;
    return RegGetValueW(root, kWidePath.c_str(), name, RRF_RT_REG_DWORD, nullptr, &value, &size) == ERROR_SUCCESS;
}

// Clears the test key under both roots before and after every test, so no test sees values another
// one left.
class Registry : public ::testing::Test {
protected:
    void SetUp() override
    {
        deleteTree(HKEY_CURRENT_USER);
        deleteTree(HKEY_LOCAL_MACHINE);
    }
    void TearDown() override { SetUp(); }
    // The store is opened on the local machine's root, yet the tests below expect its writes under
    // the current user.
    RegistryRoot root = RegistryRoot::localMachine();
};

TEST_F(Registry, WritesGoToTheCurrentUserAndReadBack)
{
    // With nothing written, the key does not exist and a read-only open gives null rather than
    // creating it.
    EXPECT_FALSE(RegistryKey::exists(root, kPath));
    EXPECT_EQ(RegistryKey::open(root, kPath, RegistryKey::Access::Read), nullptr);
    {
        // A full-access open creates the key; the inner scope closes it before the raw reads
        // below.
        auto key = RegistryKey::open(root, kPath, RegistryKey::Access::FullAccess);
        ASSERT_NE(key, nullptr);
        key->writeInteger("resolution", -3);
        key->writeString("customize", "Fire \xc3\xa9t\xc3\xa9");   // UTF-8 through the wide API
    }
    DWORD raw = 0;
    ASSERT_TRUE(readDword(HKEY_CURRENT_USER, L"resolution", raw)) << "written under the current user";
    // The -3 is stored as a 32-bit two's complement DWORD, 0xFFFFFFFD.
    EXPECT_EQ(raw, 0xFFFFFFFDu);
    EXPECT_FALSE(readDword(HKEY_LOCAL_MACHINE, L"resolution", raw)) << "the local machine's root is left alone";

    ASSERT_TRUE(RegistryKey::exists(root, kPath));
    auto key = RegistryKey::open(root, kPath, RegistryKey::Access::Read);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->readInteger("RESOLUTION"), -3) << "value names ignore letter case";
    EXPECT_EQ(key->readString("customize"), "Fire \xc3\xa9t\xc3\xa9");
    EXPECT_EQ(key->readString("absent"), "") << "a missing string reads as empty";
}

TEST_F(Registry, CurrentUserValuesComeFirstAndMachineValuesStillCount)
{
    setDword(HKEY_LOCAL_MACHINE, L"resolution", 2);
    setDword(HKEY_LOCAL_MACHINE, L"sound", 0);
    setString(HKEY_LOCAL_MACHINE, L"customize", L"machine");
    // The key exists from the local machine's copy alone.
    ASSERT_TRUE(RegistryKey::exists(root, kPath)) << "a key only the local machine has exists";
    auto key = RegistryKey::open(root, kPath, RegistryKey::Access::Read);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->readInteger("resolution"), 2);

    // Written after the key was opened; the read on the next line still sees it.
    setDword(HKEY_CURRENT_USER, L"resolution", 5);
    EXPECT_EQ(key->readInteger("resolution"), 5) << "the user's value overrides the machine's";
    EXPECT_EQ(key->readInteger("sound"), 0) << "values the user lacks come from the machine";
    EXPECT_EQ(key->readString("customize"), "machine");
}

TEST_F(Registry, FailuresCarryTheStoreMessages)
{
    // Each value is given the type the store does not expect, so the reads below meet a type
    // mismatch.
    setString(HKEY_CURRENT_USER, L"resolution", L"3");
    setDword(HKEY_CURRENT_USER, L"customize", 1);
    auto key = RegistryKey::open(root, kPath, RegistryKey::Access::Read);
    ASSERT_NE(key, nullptr);
    const struct {
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {[&] { key->readInteger("missing"); }, "Failed to get data for 'missing'"},
        {[&] { key->readInteger("resolution"); }, "Invalid data type for 'resolution'"},
        {[&] { key->readString("customize"); }, "Invalid data type for 'customize'"},
        {[&] { key->writeInteger("sound", 1); }, "Failed to set data for 'sound'"},   // opened to read
    };
    // Every call must throw an Exception with exactly its message; a call that returns adds a
    // failure and the loop goes on.
    for (const auto& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << "no error, expected: " << c.message;
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
    // A key the registry refuses to create: a name longer than its 255-character limit.
    auto bad = RegistryKey::open(root, kPath + "\\" + std::string(300, 'k'), RegistryKey::Access::FullAccess);
    // Opening the overlong key still gives an object; the refusal shows only when a value is
    // written.
    ASSERT_NE(bad, nullptr);
    try {
        bad->writeInteger("resolution", 1);
        ADD_FAILURE() << "a refused key must fail the write";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "Failed to set data for 'resolution'");
    }
}

}  // namespace
