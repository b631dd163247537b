#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/CommandLine.h"

namespace {

using Args = std::vector<std::string>;

TEST(CommandLine, ParsesModesAndArguments)
{
    struct TCase {
        const char *Name;
        Args Arguments;
        TRunMode Mode;
        bool Json;
        Args Inputs;
        std::string File;
    };
    const TCase cases[] = {
        {"nothing opens the window", {}, TRunMode::Window, false, {}, ""},
        {"a file for the window", {"wall.png"}, TRunMode::Window, false, {"wall.png"}, "wall.png"},
        {"seam report", {"--seams", "a.png", "b.png"}, TRunMode::Seams, false, {"a.png", "b.png"}, ""},
        {"json anywhere", {"a.png", "--json", "--seams"}, TRunMode::Seams, true, {"a.png"}, ""},
        {"after -- a dash is a name", {"--seams", "--", "-x.png", "--json"}, TRunMode::Seams, false,
         {"-x.png", "--json"}, ""},
        {"a lone dash is a name", {"-"}, TRunMode::Window, false, {"-"}, "-"},
        {"help", {"--help"}, TRunMode::Help, false, {}, ""},
        {"short help", {"-h"}, TRunMode::Help, false, {}, ""},
        {"help wins over the rest", {"--seams", "x", "--version", "--help"}, TRunMode::Help, false, {}, ""},
        {"version wins over a report", {"--version", "--seams"}, TRunMode::Version, false, {}, ""},
        {"help wins over an incomplete report", {"--seams", "--help"}, TRunMode::Help, false, {}, ""},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const TCommandLine line = ParseCommandLine(c.Arguments);
        EXPECT_EQ(line.Error, "");
        EXPECT_EQ(line.Mode, c.Mode);
        EXPECT_EQ(line.Json, c.Json);
        EXPECT_EQ(line.Inputs, c.Inputs);
        EXPECT_EQ(line.File, c.File);
    }
}

TEST(CommandLine, RefusesWrongLinesWithOneLine)
{
    const struct {
        Args Arguments;
        const char *Error;
    } cases[] = {
        {{"--bogus"}, "tessellon: unknown option '--bogus'"},
        {{"-x", "a.png"}, "tessellon: unknown option '-x'"},
        {{"--bogus=3"}, "tessellon: unknown option '--bogus'"},
        {{"--help=yes"}, "tessellon: option '--help' takes no value"},
        {{"--seams"}, "tessellon: --seams needs at least one FILE"},
        {{"--json", "a.png"}, "tessellon: --json goes with --seams"},
        {{"a.png", "b.png"}, "tessellon: the window shows one FILE; 2 were given"},
        // An unknown option is an error even beside help.
        {{"--help", "--bogus"}, "tessellon: unknown option '--bogus'"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Error);
        EXPECT_EQ(ParseCommandLine(c.Arguments).Error, c.Error);
    }
}

TEST(CommandLine, OptionsWithValues)
{
    // The tool's table has no valued option of its own yet; one of this
    // shape is how the next ones come in.
    const std::vector<TOption> options = {
        {"--size", nullptr, "WxH", "frame size", [](TCommandLine &line, const std::string &v) { line.File = v; }},
    };
    EXPECT_EQ(ParseCommandLine({"--size", "64x32"}, options).File, "64x32");
    EXPECT_EQ(ParseCommandLine({"--size=64x32"}, options).File, "64x32");
    EXPECT_EQ(ParseCommandLine({"--size="}, options).File, "");
    // The next word is the value even when it looks like an option.
    EXPECT_EQ(ParseCommandLine({"--size", "--x"}, options).File, "--x");
    EXPECT_EQ(ParseCommandLine({"--size"}, options).Error, "tessellon: option '--size' needs a value (WxH)");
}

TEST(CommandLine, UsageNamesEveryOption)
{
    const std::string usage = UsageText();
    EXPECT_EQ(usage.rfind("Usage: tessellon [OPTIONS] [FILE]\n", 0), 0u);
    for (const char *option : {"--seams", "--json", "--help", "-h", "--version"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    EXPECT_EQ(usage.back(), '\n');
}

} // namespace
