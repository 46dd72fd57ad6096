/*
 * Tests of the command-line handling. isOptionCommandLine decides whether a list of words is an
 * option line or a line of slash switches. parseHackOptions turns the words into a HackOptions
 * holding role, window id, display, frame-rate flag, delay, a three-state sound value, help and
 * version flags and an error text. hackUsage builds the help text. Each test checks a table or a
 * sequence of word lists, with the offending words in every failure message.
 */
#include "host/options.h"

#include <gtest/gtest.h>

namespace {

TEST(HackOptions, OnlyADashedWordThatIsNoSwitchStartsTheOptions)
{
    struct Case { std::vector<std::string> args; bool options; };
    // An empty word and an empty list are both no option line, and a first word without a dash
    // decides against options even when a later one has dashes.
    const Case cases[] = {
        {{"--root"}, true},
        {{"-fps", "--window"}, true},
        {{"--bogus"}, true},
        {{"/s"}, false},
        {{"-x/s"}, false},   // a switch anywhere in the word keeps the switch test
        {{"/C:1234"}, false},
        {{"foo", "--fps"}, false},
        {{""}, false},
        {{}, false},
    };
    for (const Case& c : cases) {
        std::string joined;
        // The joined words serve only the failure message; the trailing space after each word is
        // harmless there.
        for (const std::string& a : c.args) joined += a + " ";
        EXPECT_EQ(isOptionCommandLine(c.args), c.options) << "for: " << joined;
    }
}

TEST(HackOptions, OptionsInAnyOrderWithOneDashOrTwo)
{
    // One dash and two mix freely, and a value may follow as the next word or after '=';
    // "--no-sound" gives sound 0.
    HackOptions o = parseHackOptions({"--fps", "-delay", "20000", "--window-id=0x2a", "--no-sound"});
    EXPECT_EQ(o.error, "");
    EXPECT_EQ(o.role, DesktopRole::WindowId);
    EXPECT_EQ(o.windowId, "0x2a");
    EXPECT_TRUE(o.frameRate);
    EXPECT_EQ(o.delayUs, 20000);
    EXPECT_EQ(o.sound, 0);

    // The display value is taken from the next word; visual, install, mono and pair are accepted
    // without an error, and the last role word is the role.
    o = parseHackOptions({"-display", ":3", "--visual", "best", "--install", "--mono", "--pair", "--root",
                          "--fps", "--no-fps", "--sound"});
    EXPECT_EQ(o.error, "");
    EXPECT_EQ(o.role, DesktopRole::Root);
    EXPECT_EQ(o.display, ":3");
    EXPECT_FALSE(o.frameRate) << "the last of --fps and --no-fps counts";
    EXPECT_EQ(o.sound, 1);

    o = parseHackOptions({"--fps"});
    EXPECT_EQ(o.role, DesktopRole::Window) << "without a role, the plain window";
    // Sound is three-state: 0 off, 1 on, -1 unset.
    EXPECT_EQ(o.sound, -1) << "the settings decide";
    EXPECT_TRUE(parseHackOptions({"-h"}).help);
    EXPECT_TRUE(parseHackOptions({"--root", "--version"}).version);
}

TEST(HackOptions, EveryBadWordIsNamed)
{
    struct Case { std::vector<std::string> args; const char* error; };
    // The delay must be a whole number from 0 to 10000000; a negative, overflowing or
    // trailing-garbage value gets the same message quoting the word as given.
    const Case cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--root", "-q"}, "unknown option '-q'"},
        {{"--root", "extra"}, "unexpected argument 'extra'"},
        {{"--window-id"}, "option '--window-id' needs a value"},
        {{"--fps", "--delay"}, "option '--delay' needs a value"},
        {{"--delay", "-5"}, "'-5' is not a delay in microseconds (0 to 10000000)"},
        {{"--delay", "99999999999999999999"}, "'99999999999999999999' is not a delay in microseconds (0 to 10000000)"},
        {{"--delay=1x"}, "'1x' is not a delay in microseconds (0 to 10000000)"},
        {{"--fps=1"}, "option '-fps' takes no value"},
        {{"-"}, "unexpected argument '-'"},
        {{"--"}, "unexpected argument '--'"},
    };
    // The last word is the one that varies between cases, so it alone labels the failure.
    for (const Case& c : cases) EXPECT_EQ(parseHackOptions(c.args).error, c.error) << "for " << c.args.back();
}

TEST(HackOptions, UsageNamesEveryRoleAndOption)
{
    const std::string usage = hackUsage("caldrise");
    // Each word is found by plain substring search in the usage text.
    for (const char* word : {"/s", "/c", "/p", "--root", "--window-id", "--window", "--fps", "--no-fps",
                             "--sound", "--no-sound", "--delay", "--display", "--help", "--version"})
        EXPECT_NE(usage.find(word), std::string::npos) << word;
}

}  // namespace
