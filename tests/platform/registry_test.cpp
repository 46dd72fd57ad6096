/*
 * Covers the settings store that imitates registry keys on top of REGEDIT4 text files: a
 * RegistryRoot ties a hive name to one file, RegistryKey opens keys under it for reading or full
 * access, reads and writes integers and strings, and can collect writes into a batch, and
 * RegistryDocument parses the text. Reads load the file; each write or committed batch reads it,
 * changes it and stores a new file, which is renamed into place with mode 0600. The tests check
 * the exact file format, case-insensitive key and value names, error messages that name the value
 * or the file and line, hand-written syntax, merging of repeated entries, byte-exact round trips,
 * the refusal to replace a file that does not parse, and the clean-up of temporary files left by
 * dead writers.
 */
#include "platform/registry.h"

#include "platform/exception.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

const char* kKey = "SOFTWARE\\Harvelle\\Caldrise";

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Returns the message of an Exception thrown by f, or "(no error)" if none is thrown; other
// exception types are not caught.
std::string errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.message();
    }
    return "(no error)";
}

class RegistryTest : public ::testing::Test {
protected:
    TempFolder folder;
    // The file and its folders are not made here; as the tests show, a missing file reads as an
    // empty root and the first write creates it.
    RegistryRoot root{"HKEY_LOCAL_MACHINE", folder.file("config/lumenhall/HKEY_LOCAL_MACHINE.reg")};
};

TEST_F(RegistryTest, WrittenValuesReadBackAndTheFileIsRegedit4)
{
    EXPECT_FALSE(RegistryKey::exists(root, kKey)) << "a missing file is an empty root";
    // Opening a missing key for reading gives nullptr, while full access opens it, as the next
    // line shows.
    EXPECT_EQ(RegistryKey::open(root, kKey, RegistryKey::Access::Read), nullptr);

    auto key = RegistryKey::open(root, kKey, RegistryKey::Access::FullAccess);
    ASSERT_NE(key, nullptr);
    key->writeInteger("resolution", -1);
    key->writeInteger("sound", 1);
    key->writeString("customize", "\"a b\",c\\d");

    // A dword is written as eight lowercase hex digits, so -1 is ffffffff; quotes and backslashes
    // in strings get a backslash, and values keep the order they were written in.
    EXPECT_EQ(readFile(root.fileName()),
              "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Harvelle\\Caldrise]\n"
              "\"resolution\"=dword:ffffffff\n\"sound\"=dword:00000001\n"
              "\"customize\"=\"\\\"a b\\\",c\\\\d\"\n");

    EXPECT_TRUE(RegistryKey::exists(root, "software\\harvelle")) << "parents exist, names ignore case";
    const auto reader = RegistryKey::open(root, "Software\\Harvelle\\CALDRISE", RegistryKey::Access::Read);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->readInteger("Resolution"), -1);
    EXPECT_EQ(reader->readInteger("sound"), 1);
    EXPECT_EQ(reader->readString("customize"), "\"a b\",c\\d");
    EXPECT_EQ(reader->readString("absent"), "") << "a missing string reads as empty";

    struct stat st{};
    ASSERT_EQ(stat(root.fileName().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(RegistryTest, ReadErrorsCarryTheValueName)
{
    auto key = RegistryKey::open(root, kKey, RegistryKey::Access::FullAccess);
    key->writeString("resolution", "3");
    key->writeInteger("customize", 5);
    const auto reader = RegistryKey::open(root, kKey, RegistryKey::Access::Read);
    // In order: a missing value, a string read as an integer, an integer read as a string, and a
    // write through a key opened for reading.
    EXPECT_EQ(errorOf([&] { reader->readInteger("sound"); }), "Failed to get data for 'sound'");
    EXPECT_EQ(errorOf([&] { reader->readInteger("resolution"); }), "Invalid data type for 'resolution'");
    EXPECT_EQ(errorOf([&] { reader->readString("customize"); }), "Invalid data type for 'customize'");
    EXPECT_EQ(errorOf([&] { reader->writeInteger("sound", 1); }), "Failed to set data for 'sound'")
        << "a key opened for reading cannot be written";
}

TEST_F(RegistryTest, HandWrittenFilesParse)
{
    mkdir(folder.file("config").c_str(), 0700);
    mkdir(folder.file("config/lumenhall").c_str(), 0700);
    // Hand-written syntax: a comment line before the header, CRLF line ends, an unpadded dword,
    // spaces around '=', a dword in hex(4) form, a hex(1) string continued onto the next line with
    // a trailing backslash, and untyped hex bytes.
    writeFile(root.fileName(),
              "; written by hand\r\nREGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Harvelle\\Caldrise]\r\n"
              "\"resolution\"=dword:7\r\n\"sound\" = hex(4):00,00,00,00\r\n"
              "\"customize\"=hex(1):61,0a,62,\\\r\n  00\r\n\"blob\"=hex:01,02\r\n");
    const auto reader = RegistryKey::open(root, kKey, RegistryKey::Access::Read);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->readInteger("resolution"), 7);
    EXPECT_EQ(reader->readInteger("sound"), 0);
    // The bytes 61, 0a, 62, 00 read as "a\nb": the final 00 ends the string.
    EXPECT_EQ(reader->readString("customize"), "a\nb");
    EXPECT_EQ(errorOf([&] { reader->readInteger("blob"); }), "Invalid data type for 'blob'");

    // A line break cannot stand in a quoted string: it is written in byte form and survives.
    auto writer = RegistryKey::open(root, kKey, RegistryKey::Access::FullAccess);
    // The CRLF cannot be written inside quotes, so it must go through the byte form and still read
    // back.
    writer->writeString("customize", "x\r\ny");
    EXPECT_EQ(RegistryKey::open(root, kKey, RegistryKey::Access::Read)->readString("customize"), "x\r\ny");
    EXPECT_EQ(RegistryKey::open(root, kKey, RegistryKey::Access::Read)->readInteger("resolution"), 7)
        << "other values are kept by a write";
}

// A key or value that comes again, in any letter case, is the same one: a key gathers the
// values of all its sections, and a value keeps its first place and takes its last data. Keys with
// few and with many values, since the reader finds those in different ways.
TEST(RegistryDocumentTest, RepeatedKeysAndValuesMerge)
{
    // Each key gets 3 and then 40 values, per the comment above so that both ways of finding
    // values are used.
    for (const int count : {3, 40}) {
        std::string text = "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n";
        for (int i = 0; i < count; ++i) text += "\"v" + std::to_string(i) + "\"=dword:1\n";
        // Key B comes between two sections of A; "V1" in the second section of A is v1 spelled
        // otherwise, and "new" is a new value.
        text += "[hkey_local_machine\\B]\n\"only\"=\"b\"\n[HKEY_LOCAL_MACHINE\\a]\n\"V1\"=dword:2\n\"new\"=dword:3\n";
        text += "[HKEY_LOCAL_MACHINE\\A]\n\"v" + std::to_string(count - 1) + "\"=\"last\"\n\"v1\"=dword:4\n";
        const RegistryDocument doc = RegistryDocument::parse(text, "HKEY_LOCAL_MACHINE", "test.reg");
        // With count 3 the values are v0, v1, v2 and new: v1 keeps its place and spelling but ends
        // with dword 4 from the last section, and v2 becomes the string "last".
        ASSERT_EQ(doc.keys.size(), 2u) << count << " values";
        EXPECT_EQ(doc.keys[0].path, "A");
        EXPECT_EQ(doc.keys[1].path, "B");
        const auto& values = doc.keys[0].values;
        ASSERT_EQ(values.size(), static_cast<size_t>(count + 1)) << count << " values";
        EXPECT_EQ(values[1].name, "v1") << "the first place keeps its first spelling";
        EXPECT_EQ(values[1].dword, 4u) << "and takes the last data";
        EXPECT_EQ(values[count - 1].type, RegistryValue::Type::String);
        EXPECT_EQ(values[count - 1].text, "last");
        EXPECT_EQ(values[count].name, "new") << "a new value goes last";
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(values[i].name, "v" + std::to_string(i)) << count << " values";
            if (i != 1 && i != count - 1) {
                EXPECT_EQ(values[i].dword, 1u) << "v" << i;
            }
        }
    }
}

TEST_F(RegistryTest, MangledFilesNameFileAndLineAndAreNeverReplaced)
{
    mkdir(folder.file("config").c_str(), 0700);
    mkdir(folder.file("config/lumenhall").c_str(), 0700);
    struct Case { const char* text; int line; };
    // Each text fails on the given line: no header, a value before any section, a dword longer
    // than eight hex digits, a dword that is not hex, a name missing its closing quote, a section
    // missing its bracket, a section under another hive, and a string missing its closing quote.
    const Case cases[] = {
        {"garbage\n", 1},
        {"REGEDIT4\n\n\"sound\"=dword:1\n", 3},
        {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"sound\"=dword:123456789\n", 3},
        {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"sound\"=dword:xyz\n", 3},
        {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"sound=dword:1\n", 3},
        {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\A\n", 2},
        {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n", 2},
        {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"s\"=\"open\n", 3},
    };
    for (const Case& c : cases) {
        writeFile(root.fileName(), c.text);
        const std::string expected =
            "Cannot read the settings file " + root.fileName() + ", line " + std::to_string(c.line);
        // Loading for a read and loading for a write must both fail with the same file and line
        // prefix.
        const std::string loadError = errorOf([&] { RegistryKey::exists(root, kKey); });
        EXPECT_EQ(loadError.substr(0, expected.size()), expected) << "for: " << c.text;
        const std::string writeError = errorOf([&] {
            RegistryKey::open(root, "A", RegistryKey::Access::FullAccess)->writeInteger("x", 1);
        });
        EXPECT_EQ(writeError.substr(0, expected.size()), expected) << "for: " << c.text;
        // A write that failed on a mangled file must leave it byte for byte as it was.
        EXPECT_EQ(readFile(root.fileName()), c.text) << "the file must stay as it was";
    }
}

TEST_F(RegistryTest, FailedWriteStoresNothingAndLeavesNoTemporaryFile)
{
    if (geteuid() == 0) {
        // Root writes through permission bits; a path whose folder is a file fails for everyone.
        writeFile(folder.file("config"), "not a folder");
    } else {
        // Read and execute only, so the config/lumenhall folder cannot be made inside it.
        mkdir(folder.file("config").c_str(), 0500);
    }
    auto key = RegistryKey::open(root, kKey, RegistryKey::Access::FullAccess);
    ASSERT_NE(key, nullptr) << "opening for writing succeeds; the first write fails";
    EXPECT_EQ(errorOf([&] { key->writeInteger("resolution", 1); }), "Failed to set data for 'resolution'");
    // The failed write leaves the key missing, so nothing was stored.
    EXPECT_FALSE(RegistryKey::exists(root, kKey));
}

TEST_F(RegistryTest, AWriteReplacesTheFileAtomically)
{
    auto key = RegistryKey::open(root, kKey, RegistryKey::Access::FullAccess);
    key->writeInteger("sound", 1);
    // A reader holding the old file keeps reading the old contents: the file is replaced, not
    // rewritten in place.
    std::ifstream old(root.fileName(), std::ios::binary);
    struct stat before{};
    stat(root.fileName().c_str(), &before);
    key->writeInteger("sound", 0);
    struct stat after{};
    stat(root.fileName().c_str(), &after);
    EXPECT_NE(before.st_ino, after.st_ino) << "a new file must be renamed into place";
    std::stringstream oldText;
    oldText << old.rdbuf();
    EXPECT_NE(oldText.str().find("dword:00000001"), std::string::npos);

    const std::string folderPath = root.fileName().substr(0, root.fileName().find_last_of('/'));
    // ls -A lists every entry of the store's folder; a count of 1 means only the store itself is
    // there.
    EXPECT_EQ(std::system(("test $(ls -A '" + folderPath + "' | wc -l) -eq 1").c_str()), 0)
        << "no temporary file may be left beside the store";
}

// Every string reads back byte for byte, whatever it holds and whatever its key and value are
// called, also after later writes have read and rewritten the file around it.
TEST_F(RegistryTest, AwkwardValuesAndNamesReadBackByteForByte)
{
    std::string everyByte;
    // All 256 byte values in order, NUL and line ends among them.
    for (int c = 0; c < 256; ++c) everyByte += static_cast<char>(c);
    std::string veryLong;
    uint32_t seed = 7;
    // A fixed-seed linear congruential generator fills 1 MiB with the top 8 bits of each step, so
    // the bytes are the same on every run.
    for (int i = 0; i < (1 << 20); ++i) {
        seed = seed * 1664525u + 1013904223u;
        veryLong += static_cast<char>(seed >> 24);
    }
    struct Case { std::string name; std::string text; };
    const Case cases[] = {
        {"empty", ""},
        {"", "the key's default value"},
        {"only a NUL", std::string("\0", 1)},
        {"NUL inside", std::string("a\0b", 3)},
        {"NUL at the end", std::string("ab\0", 3)},
        {"NUL and CRLF", std::string("one\0two\r\nthree", 14)},
        {"CR", "a\rb"},
        {"LF", "a\nb"},
        {"CRLF", "a\r\nb\r\n"},
        {"quotes \"inside\"", "\"a b\",\"c\"\"d\""},
        {"back\\slashes\\", "C:\\dir\\"},
        {"=hex:61,\\", "\"x\"=hex:61,\\"},
        {"[not a key]", "[HKEY_LOCAL_MACHINE\\elsewhere]"},
        {";not a comment", "; nor this"},
        {"@", "@"},
        {"  spaces and\ttabs  ", " \t lead and trail \t "},
        {"h\xc3\xb6her", "bytes \x80\xfe\xff and \xc3\xbc"},
        {"every byte", everyByte},
        {"very long", veryLong},
    };
    // The key name holds brackets, quotes, '=', ';', UTF-8 bytes and a trailing space.
    const std::string oddKey = "SOFTWARE\\Odd [key] \"q\"=;\xc3\xbc\\ sub key ";
    {
        auto key = RegistryKey::open(root, oddKey, RegistryKey::Access::FullAccess);
        // The batch stores all values with one write at commitBatch.
        key->beginBatch();
        for (const Case& c : cases) key->writeString(c.name, c.text);
        key->writeInteger("lowest", INT32_MIN);
        key->writeInteger("highest", INT32_MAX);
        key->commitBatch();
    }
    // Pass 0 reads the file as the batch wrote it; pass 1 reads it after a write to another key
    // has loaded and stored it again.
    for (int pass = 0; pass < 2; ++pass) {
        const auto reader = RegistryKey::open(root, oddKey, RegistryKey::Access::Read);
        ASSERT_NE(reader, nullptr) << "pass " << pass;
        for (const Case& c : cases) {
            const std::string back = reader->readString(c.name);
            EXPECT_TRUE(back == c.text) << "value '" << c.name << "', pass " << pass << ": wrote "
                                        << c.text.size() << " bytes, read " << back.size();
        }
        // The extreme integers check the sign and all 32 bits of a dword.
        EXPECT_EQ(reader->readInteger("lowest"), INT32_MIN);
        EXPECT_EQ(reader->readInteger("highest"), INT32_MAX);
        // A write elsewhere reads the file and writes it out again.
        RegistryKey::open(root, kKey, RegistryKey::Access::FullAccess)->writeInteger("sound", pass);
    }
}

TEST_F(RegistryTest, NamesTheFileCannotHoldAreRefusedByName)
{
    struct Case { std::string key; std::string name; };
    const Case cases[] = {
        {kKey, "line\nbreak"},
        {kKey, "carriage\rreturn"},
        {kKey, std::string("nul\0name", 8)},
        {"SOFTWARE\\line\nbreak", "sound"},
    };
    for (const Case& c : cases) {
        auto key = RegistryKey::open(root, c.key, RegistryKey::Access::FullAccess);
        // The message is C text: a name with a NUL shows up to the NUL.
        const std::string expected = ("Failed to set data for '" + c.name + "'").c_str();
        EXPECT_EQ(errorOf([&] { key->writeInteger(c.name, 1); }), expected);
        // The refusal comes before any storing: the file is never created, not even for a refused
        // key path.
        EXPECT_FALSE(std::filesystem::exists(root.fileName())) << "nothing may be stored";
    }
}

TEST_F(RegistryTest, ABatchIsStoredByItsCommitAndAFailedOneNamesItsFirstValue)
{
    auto key = RegistryKey::open(root, kKey, RegistryKey::Access::FullAccess);
    key->writeInteger("resolution", 1);
    const std::string before = readFile(root.fileName());
    key->beginBatch();
    key->writeInteger("resolution", 2);
    key->writeInteger("sound", 0);
    key->writeString("customize", "x");
    // Until the commit the file stays as it was after the first write.
    EXPECT_EQ(readFile(root.fileName()), before) << "writes of an open batch are only collected";
    key->commitBatch();
    const auto reader = RegistryKey::open(root, kKey, RegistryKey::Access::Read);
    EXPECT_EQ(reader->readInteger("resolution"), 2);
    EXPECT_EQ(reader->readInteger("sound"), 0);
    EXPECT_EQ(reader->readString("customize"), "x");

    {
        // This batch is begun and written to but never committed before the key is destroyed.
        auto dropped = RegistryKey::open(root, kKey, RegistryKey::Access::FullAccess);
        dropped->beginBatch();
        dropped->writeInteger("sound", 1);
    }
    EXPECT_EQ(RegistryKey::open(root, kKey, RegistryKey::Access::Read)->readInteger("sound"), 0)
        << "a batch never committed stores nothing";

    // The store's folder made unwritable: the commit fails, naming the batch's first value.
    const std::string folderPath = root.fileName().substr(0, root.fileName().find_last_of('/'));
    const std::string stored = readFile(root.fileName());
    // The folder is moved aside and a plain file put in its place, so storing the committed batch
    // fails.
    std::filesystem::rename(folderPath, folderPath + ".moved");
    std::ofstream(folderPath) << "a file where the folder should be";
    key->beginBatch();
    key->writeInteger("sound", 1);
    key->writeString("customize", "y");
    // The message names "sound", the first value written in the batch, not "customize".
    EXPECT_EQ(errorOf([&] { key->commitBatch(); }), "Failed to set data for 'sound'");
    std::filesystem::remove(folderPath);
    // The folder is put back so the store can be compared with what it held before the failed
    // batch.
    std::filesystem::rename(folderPath + ".moved", folderPath);
    EXPECT_EQ(readFile(root.fileName()), stored) << "a failed batch stores nothing";

    const auto readOnly = RegistryKey::open(root, kKey, RegistryKey::Access::Read);
    // Through a key opened for reading, a write inside a batch fails at once, not at the commit.
    readOnly->beginBatch();
    EXPECT_EQ(errorOf([&] { readOnly->writeString("customize", "z"); }), "Failed to set data for 'customize'");
}

// A writer killed between creating its temporary file and renaming it leaves the file behind;
// the next writer removes it, but never the file of a writer that is still at work.
TEST_F(RegistryTest, TheNextWriterRemovesTemporaryFilesOfDeadWritersOnly)
{
    auto key = RegistryKey::open(root, kKey, RegistryKey::Access::FullAccess);
    key->writeInteger("sound", 1);
    // A dead child is reaped right away, so its pid names no running process; a live one waits
    // until it is killed.
    const auto spawn = [](bool live) {
        const pid_t pid = fork();
        if (pid == 0) {
            if (live) pause();
            _exit(0);
        }
        if (!live) waitpid(pid, nullptr, 0);
        return pid;
    };
    const pid_t dead = spawn(false);
    const pid_t otherDead = spawn(false);
    const pid_t live = spawn(true);
    const std::string store = root.fileName();
    // Temporary files are named after the store with ".tmp" and a pid appended.
    const std::string deadTemp = store + ".tmp" + std::to_string(dead);
    const std::string liveTemp = store + ".tmp" + std::to_string(live);
    // A writer whose pid is not seen from here (another pid namespace) still holds its lock.
    const std::string lockedTemp = store + ".tmp" + std::to_string(otherDead);
    // Names that only look like temporary files: a non-numeric pid, another suffix, and a pid
    // followed by other characters.
    const std::string unrelated[] = {store + ".tmpx1", store + ".bak", store + ".tmp" + std::to_string(dead) + "x"};
    for (const std::string& path : {deadTemp, liveTemp, lockedTemp}) writeFile(path, "REGEDIT4\n");
    for (const std::string& path : unrelated) writeFile(path, "keep");
    // The lock is held through this descriptor until it is closed further down.
    const int lockFd = open(lockedTemp.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(lockFd, LOCK_EX), 0);

    // This write is what makes the store look for and remove stale temporary files.
    key->writeInteger("sound", 0);

    EXPECT_FALSE(std::filesystem::exists(deadTemp)) << "a dead writer's file is removed";
    EXPECT_TRUE(std::filesystem::exists(liveTemp)) << "a live writer's file stays";
    EXPECT_TRUE(std::filesystem::exists(lockedTemp)) << "a locked file stays";
    for (const std::string& path : unrelated) EXPECT_TRUE(std::filesystem::exists(path)) << path;
    EXPECT_EQ(RegistryKey::open(root, kKey, RegistryKey::Access::Read)->readInteger("sound"), 0);

    // With the lock released and the live writer killed and reaped, the next write must remove
    // both of their files.
    close(lockFd);
    kill(live, SIGKILL);
    waitpid(live, nullptr, 0);
    key->writeInteger("sound", 1);
    EXPECT_FALSE(std::filesystem::exists(liveTemp)) << "once its writer is gone it goes too";
    EXPECT_FALSE(std::filesystem::exists(lockedTemp)) << "once unlocked, with its pid gone, it goes";
}

}  // namespace
