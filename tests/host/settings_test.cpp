/*
 * Tests of the settings kept in a file-backed registry store. commaText and fromCommaText join and
 * split the custom string lines; loadSettings fills a TForm1's resolution index, sound box and
 * custom lines from a RegistryRoot; storeSettings writes all three back. The fixture points the
 * root at a .reg file inside a temporary folder, resets the fakes and gives the form five
 * resolution modes. The last test forks a writer that is killed at random moments, to show a store
 * always holds one complete set of values.
 */
#include "host/settings.h"

#include "fakes.h"

#include "platform/exception.h"

#include "../platform/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>

namespace {

TEST(CommaText, Writing)
{
    struct Case { StringList lines; const char* text; };
    // An item is quoted when it is empty or holds a space, tab, comma or quote, and quotes inside
    // are doubled; anything else, "//comment" included, stays bare.
    const Case cases[] = {
        {{}, ""},
        {{""}, "\"\""},
        {{"a b", "c"}, "\"a b\",c"},
        {{"plain", "", "x"}, "plain,,x"},
        {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
        {{"a,b"}, "\"a,b\""},
        {{"tab\there"}, "\"tab\there\""},
        {{"//comment"}, "//comment"},
    };
    for (const Case& c : cases) EXPECT_EQ(commaText(c.lines), c.text);
}

TEST(CommaText, Reading)
{
    struct Case { std::string text; StringList lines; };
    // Items split at commas and at unquoted spaces, surrounding spaces are dropped, a closing
    // quote ends an item and a NUL ends the text.
    const Case cases[] = {
        {"", {}},
        {"\"\"", {""}},
        {"\"a b\",c", {"a b", "c"}},
        {"a b,c", {"a", "b", "c"}},                   // an unquoted space separates items too
        {"a,,b", {"a", "", "b"}},
        {"  a ,  b  ", {"a", "b"}},
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
        {"\"open", {"open"}},                         // an unterminated quote runs to the end
        {"\"a\"b", {"a", "b"}},
        {"a,", {"a", ""}},                            // a trailing comma is an empty last line
        {std::string("x\0y", 3), {"x"}},
    };
    for (const Case& c : cases) EXPECT_EQ(fromCommaText(c.text), c.lines) << "for: " << c.text;

    // Whatever is written reads back as it was.
    const StringList samples[] = {{"a b", "c"}, {"", ""}, {"x", ""}, {"\"", ",", " "}, {"tab\t"}};
    for (const StringList& lines : samples) EXPECT_EQ(fromCommaText(commaText(lines)), lines);
}

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetFakes();
        // Index 3 is the first mode containing 800x600x32; index 4 also contains it, so a
        // first-start choice of 3 shows the first match wins.
        form.res.items = {"desktop resolution", "640x480x32  60Hz", "800x600x16  60Hz", "800x600x32  75Hz",
                          "800x600x32  60Hz"};
    }
    void store(const std::string& text)
    {
        // The cfg folder must exist before the store file can be written; mkdir -p leaves an
        // existing one alone.
        std::system(("mkdir -p '" + folder.path() + "/cfg'").c_str());
        std::ofstream(root.fileName()) << text;
    }
    // Turns a load failure into its message, so tables can compare texts; "(no error)" marks a
    // load that passed.
    std::string loadError()
    {
        try {
            loadSettings(form, root);
        } catch (const Exception& e) {
            return e.message();
        }
        return "(no error)";
    }
    TempFolder folder;
    RegistryRoot root{"HKEY_LOCAL_MACHINE", folder.file("cfg/HKEY_LOCAL_MACHINE.reg")};
    Application app;
    TForm1 form{app};
};

// Every stored text starts with this header and the key section the settings are read from.
const char* kHeader = "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Harvelle\\Caldrise]\n";

TEST_F(SettingsTest, FirstStartSelects800x600x32AndTheModuleDefaults)
{
    fakeScript.defaultCustomStrings = {"// default"};
    loadSettings(form, root);
    EXPECT_EQ(form.res.itemIndex, 3) << "the first item containing 800x600x32";
    EXPECT_TRUE(form.sound.checked);
    EXPECT_EQ(form.customStrings.lines, (StringList{"// default"}));

    TForm1 bare{app};
    loadSettings(bare, root);
    EXPECT_EQ(bare.res.itemIndex, -1) << "no 800x600x32 mode: nothing selected";
}

TEST_F(SettingsTest, StoredValuesAreLoaded)
{
    // Values use .reg syntax: dwords in hex, and customize as a quoted string whose escaped quotes
    // hold the comma text "a b",c, which splits into two lines.
    store(std::string(kHeader) + "\"resolution\"=dword:00000002\n\"sound\"=dword:00000000\n"
                                 "\"customize\"=\"\\\"a b\\\",c\"\n");
    loadSettings(form, root);
    EXPECT_EQ(form.res.itemIndex, 2);
    EXPECT_FALSE(form.sound.checked);
    EXPECT_EQ(form.customStrings.lines, (StringList{"a b", "c"}));
    EXPECT_TRUE(fakeLog.empty()) << "stored settings need no module defaults";

    // Resolution 9 lies past the five items; customize is absent from this text.
    store(std::string(kHeader) + "\"resolution\"=dword:00000009\n\"sound\"=dword:00000007\n");
    loadSettings(form, root);
    EXPECT_EQ(form.res.itemIndex, -1) << "an index past the list selects nothing";
    EXPECT_TRUE(form.sound.checked) << "any non-zero value ticks the box";
    EXPECT_TRUE(form.customStrings.lines.empty()) << "a missing customize reads as empty";
}

TEST_F(SettingsTest, BadValuesEndStartUpWithTheirMessage)
{
    struct Case { const char* values; const char* error; };
    // Resolution is checked before sound: a missing or mistyped value fails start-up with its
    // name, while customize fails only when present with the wrong type.
    const Case cases[] = {
        {"\"sound\"=dword:1\n", "Failed to get data for 'resolution'"},
        {"\"resolution\"=dword:1\n", "Failed to get data for 'sound'"},
        {"\"resolution\"=\"1\"\n\"sound\"=dword:1\n", "Invalid data type for 'resolution'"},
        {"\"resolution\"=dword:1\n\"sound\"=hex:01\n", "Invalid data type for 'sound'"},
        {"\"resolution\"=dword:1\n\"sound\"=dword:1\n\"customize\"=dword:1\n", "Invalid data type for 'customize'"},
    };
    for (const Case& c : cases) {
        store(std::string(kHeader) + c.values);
        EXPECT_EQ(loadError(), c.error) << "for: " << c.values;
    }
}

TEST_F(SettingsTest, OkWritesAllThreeValues)
{
    loadSettings(form, root);
    storeSettings(form, root);
    const auto key = RegistryKey::open(root, "SOFTWARE\\Harvelle\\Caldrise", RegistryKey::Access::Read);
    ASSERT_NE(key, nullptr) << "OK creates the key on a fresh machine";
    EXPECT_EQ(key->readInteger("resolution"), 3);
    EXPECT_EQ(key->readInteger("sound"), 1);
    EXPECT_EQ(key->readString("customize"), "");

    form.res.itemIndex = -1;
    form.sound.checked = false;
    // storeSettings writes the sound value even when the box is hidden.
    form.sound.visible = false;   // a hidden box still has its value stored
    form.customStrings.lines = {"a b", "c"};
    storeSettings(form, root);
    TForm1 again{app};
    again.res.items = form.res.items;
    loadSettings(again, root);
    EXPECT_EQ(again.res.itemIndex, -1);
    EXPECT_FALSE(again.sound.checked);
    EXPECT_EQ(again.customStrings.lines, (StringList{"a b", "c"}));
}

TEST_F(SettingsTest, FailedWriteReportsResolutionAndStoresNothing)
{
    // A plain file named cfg blocks the store folder, so the first value written, resolution,
    // fails and the key is never created.
    std::ofstream(folder.file("cfg")) << "a file where the folder should be";
    try {
        storeSettings(form, root);
        FAIL() << "expected the write to fail";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "Failed to set data for 'resolution'");
    }
    EXPECT_FALSE(RegistryKey::exists(root, "SOFTWARE\\Harvelle\\Caldrise"));
}

// OK pressed again and again by a child process that is killed at a random moment, many times:
// wherever the kill lands, the store holds the three values of one OK, all old or all new, and
// the next OK leaves no temporary file of the killed one behind.
TEST_F(SettingsTest, AKilledOkLeavesAllOldOrAllNewValuesAndNoTemporaryFileAfterTheNext)
{
    struct Values { int resolution; bool sound; StringList lines; };
    const Values oldValues{1, false, {"old"}};
    const Values newValues{4, true, {"new line", "x"}};
    // Sets the three values a store writes, so one Values describes a whole OK.
    const auto fill = [](TForm1& f, const Values& v) {
        f.res.itemIndex = v.resolution;
        f.sound.checked = v.sound;
        f.customStrings.lines = v.lines;
    };
    const std::string storeFolder = folder.file("cfg");
    const auto filesInStore = [&] {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(storeFolder))
            names.insert(entry.path().filename().string());
        return names;
    };
    // After a finished store, the store file is the only file in the folder; any other name would
    // be a leftover temporary file.
    const std::set<std::string> onlyTheStore{"HKEY_LOCAL_MACHINE.reg"};

    std::random_device device;
    // The seed is drawn fresh each run and printed in every failure message.
    const unsigned seed = device();
    std::mt19937 random(seed);
    // Kill delays range from 0 to 15 ms, long enough to land both before and after a finished
    // write.
    std::uniform_int_distribution<int> delayUs(0, 15000);
    int roundsEndingNew = 0;
    for (int round = 0; round < 200; ++round) {
        fill(form, oldValues);
        // Each round starts from a finished store of the old values.
        storeSettings(form, root);
        ASSERT_EQ(filesInStore(), onlyTheStore) << "round " << round << " (seed " << seed << ")";

        const pid_t writer = fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            // New and old in turn, so that a kill can land in any part of a write of either.
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            try {
                for (int i = 0; std::chrono::steady_clock::now() < giveUp; ++i) {
                    fill(form, i % 2 == 0 ? newValues : oldValues);
                    storeSettings(form, root);
                }
            } catch (...) {
                // _exit skips atexit handlers and static destructors, leaving cleanup to the
                // parent; code 2 marks a store that threw.
                _exit(2);
            }
            _exit(0);
        }
        usleep(static_cast<useconds_t>(delayUs(random)));
        kill(writer, SIGKILL);
        int status = 0;
        waitpid(writer, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended on its own, status " << status;

        TForm1 check{app};
        check.res.items = form.res.items;
        // A fresh form with the same items reads the store, so nothing left in form can mask what
        // was stored.
        loadSettings(check, root);
        const auto holds = [&](const Values& v) {
            return check.res.itemIndex == v.resolution && check.sound.checked == v.sound &&
                   check.customStrings.lines == v.lines;
        };
        const bool isNew = holds(newValues);
        EXPECT_TRUE(isNew || holds(oldValues))
            << "round " << round << " (seed " << seed << "): resolution " << check.res.itemIndex << ", sound "
            << check.sound.checked << ", " << check.customStrings.lines.size() << " custom lines";
        // Counts rounds where a new write finished before the kill; the check at the end needs at
        // least one.
        roundsEndingNew += isNew;
    }
    fill(form, oldValues);
    // This store must remove any temporary file the last killed writer left behind.
    storeSettings(form, root);
    EXPECT_EQ(filesInStore(), onlyTheStore) << "the last OK cleans up after the last killed one";
    EXPECT_GT(roundsEndingNew, 0) << "no kill came after a finished write: the test proves nothing";
}

}  // namespace
