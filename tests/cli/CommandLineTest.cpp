// Tests of the command-line parser: tables of lines and the modes, inputs and render settings they
// give, the one-line refusals, and usage text that names every option.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/cli/CommandLine.h"

namespace {

using Args = std::vector<std::string>;

// A row passes only if the error is empty and the other fields match, so it also shows what a line
// must leave unset. Help beats version and version beats a report, whatever the order of the
// words.
TEST(CommandLine, ParsesModesAndArguments)
{
    // The rows are filled by position, so a new field goes at the end or the rows must change with
    // it.
    struct TCase {
        const char *Name;
        Args Arguments;
        TRunMode Mode;
        bool Json;
        Args Inputs;
        std::string File;
        // The default lets rows that do not ask for clipboard following leave the value out.
        bool FollowClipboard = false;
    };
    // File is filled when the window gets an input: "wall.png" stands in both Inputs and File,
    // while "--seams a.png" leaves File empty. After "--" the word "--json" is an input and Json
    // stays false. With help, even the input "x" is dropped.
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
        {"following the clipboard", {"--follow-clipboard"}, TRunMode::Window, false, {}, "", true},
        {"following the clipboard with a file", {"wall.png", "--follow-clipboard"}, TRunMode::Window, false,
         {"wall.png"}, "wall.png", true},
    };
    // The checks do not stop the test, so one wrong field still lets the remaining fields and rows
    // be reported.
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const TCommandLine line = ParseCommandLine(c.Arguments);
        EXPECT_EQ(line.Error, "");
        EXPECT_EQ(line.Mode, c.Mode);
        EXPECT_EQ(line.Json, c.Json);
        EXPECT_EQ(line.Inputs, c.Inputs);
        EXPECT_EQ(line.File, c.File);
        EXPECT_EQ(line.FollowClipboard, c.FollowClipboard);
    }
}

// The whole message is compared, so its wording is part of what the parser promises. It has no
// line end of its own.
TEST(CommandLine, RefusesWrongLinesWithOneLine)
{
    // Order matters in several rows. "--render out.png" takes out.png as its value, which leaves
    // no FILE. "--render" alone lacks a value, while "--render=" has an empty one and gets another
    // message. "--max-seam -1" reads -1 as the value, not as an option. "--srgb yes" is refused
    // for its value, not for a missing --render, since the window takes that option too.
    const struct {
        Args Arguments;
        const char *Error;
    } cases[] = {
        {{"--bogus"}, "tessellon: unknown option '--bogus'"},
        {{"-x", "a.png"}, "tessellon: unknown option '-x'"},
        {{"--bogus=3"}, "tessellon: unknown option '--bogus'"},
        {{"--help=yes"}, "tessellon: option '--help' takes no value"},
        {{"--seams"}, "tessellon: --seams needs at least one FILE"},
        {{"--json", "a.png"}, "tessellon: --json goes with --seams or --check"},
        {{"--seams", "a.png", "--follow-clipboard"}, "tessellon: --follow-clipboard is for the window"},
        {{"a.png", "b.png"}, "tessellon: the window shows one FILE; 2 were given"},
        // An unknown option is an error even beside help.
        {{"--help", "--bogus"}, "tessellon: unknown option '--bogus'"},
        {{"--render"}, "tessellon: option '--render' needs a value (OUT)"},
        {{"--render", "out.png"}, "tessellon: --render needs at least one FILE"},
        {{"--render=", "a.png"}, "tessellon: option '--render' needs a file or folder name"},
        {{"--seams", "--render", "o", "a"}, "tessellon: --seams and --render do not go together"},
        {{"--view", "wall", "a.png"}, "tessellon: --view, --size, --scale, --tiles, --filter, --offset, --mirror, --alpha, --exposure, --lit, --light and --normal-y go with --render"},
        {{"--light", "0,35", "a.png"}, "tessellon: --view, --size, --scale, --tiles, --filter, --offset, --mirror, --alpha, --exposure, --lit, --light and --normal-y go with --render"},
        {{"--render", "o", "--view", "side", "a"}, "tessellon: option '--view' takes 2d, wall or floor, not 'side'"},
        {{"--render", "o", "--filter", "linear", "a"},
         "tessellon: option '--filter' takes nearest or bilinear, not 'linear'"},
        {{"--check"}, "tessellon: --check needs at least one PATH"},
        {{"--check", "--seams", "a"}, "tessellon: --seams and --check do not go together"},
        {{"--jobs", "2", "a.png"}, "tessellon: --max-seam, --max-repetition, --jobs, --shard and --junit go with --check"},
        {{"--check", "--jobs", "0", "a"}, "tessellon: option '--jobs' takes a whole number from 1 to 1024, not '0'"},
        {{"--check", "--max-seam", "-1", "a"}, "tessellon: option '--max-seam' takes a number from 0 up, not '-1'"},
        {{"--check", "--max-seam", "nan", "a"}, "tessellon: option '--max-seam' takes a number from 0 up, not 'nan'"},
        {{"--check", "--max-repetition", "-1", "a"},
         "tessellon: option '--max-repetition' takes a number from 0 up, not '-1'"},
        {{"--render", "o", "--anisotropy", "3", "a"},
         "tessellon: option '--anisotropy' takes 1, 2, 4, 8 or 16, not '3'"},
        {{"--render", "o", "--anisotropy", "32", "a"},
         "tessellon: option '--anisotropy' takes 1, 2, 4, 8 or 16, not '32'"},
        {{"--srgb", "yes", "a"}, "tessellon: option '--srgb' takes on or off, not 'yes'"},
        {{"--check", "--junit=", "a"}, "tessellon: option '--junit' needs a file name"},
        {{"--render", "o", "--difference", "a"}, "tessellon: --difference needs --previous OLDFILE"},
        {{"--seams", "--difference", "--previous", "old.png", "a"}, "tessellon: --difference goes with --render"},
        {{"--render", "o", "--previous", "old.png", "a"},
         "tessellon: --previous goes with --seams or with --render --difference"},
        {{"--previous", "old.png", "a"}, "tessellon: --previous goes with --seams or with --render --difference"},
        {{"--seams", "--previous=", "a"}, "tessellon: option '--previous' needs a file name"},
    };
    for (const auto &c : cases) {
        // The rows have no names, so the expected message tells which one failed.
        SCOPED_TRACE(c.Error);
        EXPECT_EQ(ParseCommandLine(c.Arguments).Error, c.Error);
    }
}

// The settings are read from a line with nothing but the output and one input, then from lines
// that set them. Both spellings, "--tiles=3" and "--scale 0.5", are mixed on purpose, as they must
// mean the same.
TEST(CommandLine, RenderSettings)
{
    const TCommandLine plain = ParseCommandLine({"--render", "out.png", "a.png"});
    // A refused line ends the test here, since its settings would say nothing about the defaults.
    ASSERT_EQ(plain.Error, "");
    EXPECT_EQ(plain.Mode, TRunMode::Render);
    EXPECT_EQ(plain.Render.Output, "out.png");
    EXPECT_EQ(plain.Inputs, (Args{"a.png"}));
    // The window's state at start, at 1280 x 720.
    EXPECT_EQ(plain.Render.State, TPreviewState());
    EXPECT_EQ(plain.Render.Width, 1280);
    EXPECT_EQ(plain.Render.Height, 720);

    // Two inputs are fine for a render, while the window refuses a second one. The slash at the
    // end of "frames/" must survive in Output.
    const TCommandLine full = ParseCommandLine({"--render=frames/", "--view", "floor", "--size", "640x480", "--scale",
                                                "0.5", "--tiles=3", "--filter", "bilinear", "--offset", "--mirror",
                                                "a.png", "b.png"});
    ASSERT_EQ(full.Error, "");
    EXPECT_EQ(full.Render.Output, "frames/");
    EXPECT_EQ(full.Render.State.TileMode, tmTileFloor);
    EXPECT_EQ(full.Render.Width, 640);
    EXPECT_EQ(full.Render.Height, 480);
    // 0.5 has an exact binary form, so a plain comparison of floats holds; the same goes for 90
    // and 12.5 below.
    EXPECT_EQ(full.Render.State.Scale, 0.5f);
    EXPECT_EQ(full.Render.State.ExtraTiles, 3);
    EXPECT_TRUE(full.Render.State.Bilinear);
    EXPECT_TRUE(full.Render.State.Offset);
    EXPECT_TRUE(full.Render.State.Mirror);
    EXPECT_EQ(full.Inputs, (Args{"a.png", "b.png"}));
    // This line never mentions --srgb, so the value seen here is the default.
    EXPECT_TRUE(full.Render.Srgb) << "sRGB filtering is on unless turned off";

    // Here --srgb is switched off by a word, while --mip-levels and --break-up are bare switches
    // that take no value; --anisotropy must not swallow the word after its 4.
    const TCommandLine distant = ParseCommandLine(
        {"--render", "o.png", "--srgb", "off", "--mip-levels", "--anisotropy", "4", "--break-up", "a.png"});
    ASSERT_EQ(distant.Error, "");
    EXPECT_FALSE(distant.Render.Srgb);
    EXPECT_TRUE(distant.Render.State.MipLevels);
    EXPECT_EQ(distant.Render.State.Anisotropy, 4);
    EXPECT_TRUE(distant.Render.State.BreakUp);
    // The choice of filtering goes for the window too.
    EXPECT_FALSE(ParseCommandLine({"--srgb=off", "wall.png"}).Render.Srgb);
    // The material: as its files say unless told.
    EXPECT_EQ(plain.Render.Lit, -1);
    // Lit and GreenDown have three states: -1 when the line says nothing, then for Lit 0 for off
    // and 1 for on, and for GreenDown 1 for down. Treating -1 as true would lose the difference
    // between "on" and "not told".
    EXPECT_EQ(plain.Render.GreenDown, -1);
    // "90,12.5" is cut at the comma: azimuth 90, elevation 12.5.
    const TCommandLine lit =
        ParseCommandLine({"--render", "o.png", "--lit", "off", "--light=90,12.5", "--normal-y", "down", "a.png"});
    ASSERT_EQ(lit.Error, "");
    EXPECT_EQ(lit.Render.Lit, 0);
    EXPECT_EQ(lit.Render.GreenDown, 1);
    EXPECT_EQ(lit.Render.State.LightAzimuth, 90.0f);
    EXPECT_EQ(lit.Render.State.LightElevation, 12.5f);
    EXPECT_EQ(ParseCommandLine({"--render", "o.png", "--lit", "on", "--normal-y=up", "a.png"}).Render.Lit, 1);

    // Values out of range or not numbers at all.
    const struct {
        // Each pair is put into a render line that is otherwise correct, so the refusal can come
        // only from the value. The pairs cover trailing text (10x10x), a decimal comma (1,5),
        // "nan" and "inf", which common number readers accept, wrong letter case (2D) and a light
        // with one, three or out-of-range parts.
        const char *Option;
        const char *Value;
    } refused[] = {
        {"--size", "0x10"},  {"--size", "10x"},    {"--size", "x10"},   {"--size", "10x10x"},
        {"--size", "16385x16"}, {"--size", "-4x4"}, {"--size", "4 x 4"}, {"--scale", "0.1"},
        {"--scale", "abc"},  {"--scale", "nan"},   {"--scale", "inf"},  {"--scale", "1,5"},
        {"--tiles", "-1"},   {"--tiles", "1.5"},   {"--tiles", "1001"}, {"--view", "2D"},
        {"--lit", "yes"},    {"--normal-y", "dx"}, {"--light", "90"},   {"--light", "90,-5"},
        {"--light", "90,91"}, {"--light", "a,35"}, {"--light", "0,35,1"},
    };
    for (const auto &c : refused) {
        const std::string error = ParseCommandLine({"--render", "o", c.Option, c.Value, "a"}).Error;
        // Searching backwards from position 0 can match only at the very start, so this is a test
        // for a prefix. What the option takes is left open, as it differs from option to option.
        EXPECT_EQ(error.rfind(std::string("tessellon: option '") + c.Option + "' takes ", 0), 0u)
            << c.Option << " " << c.Value << ": " << error;
        // The refused text is quoted as typed: "--size 0x10" must give "not '0x10'".
        EXPECT_NE(error.find(std::string("not '") + c.Value + "'"), std::string::npos) << error;
    }
}

// Defaults first, then a line that sets them, then shard values that must be refused.
TEST(CommandLine, CheckSettings)
{
    const TCommandLine plain = ParseCommandLine({"--check", "lib", "x.png"});
    EXPECT_EQ(plain.Error, "");
    EXPECT_EQ(plain.Mode, TRunMode::Check);
    EXPECT_EQ(plain.Inputs, (Args{"lib", "x.png"}));
    EXPECT_EQ(plain.Check.MaxSeam, 2.0);
    // Zero stands for "not given". It cannot come from the user, because "--jobs 0" is refused.
    EXPECT_EQ(plain.Check.Jobs, 0);
    EXPECT_EQ(plain.Check.ShardCount, 1);

    const TCommandLine full = ParseCommandLine(
        {"--check", "--json", "--max-seam=1.5", "--jobs", "3", "--shard", "2/5", "--junit", "r.xml", "lib"});
    EXPECT_EQ(full.Error, "");
    EXPECT_TRUE(full.Json);
    EXPECT_EQ(full.Check.MaxSeam, 1.5);
    // The limit is kept twice, as the number 1.5 and as the text that was typed.
    EXPECT_EQ(full.Check.MaxSeamText, "1.5");
    EXPECT_EQ(full.Check.Jobs, 3);
    // The index counts from 1 and is stored that way: "2/5" gives 2, not 1.
    EXPECT_EQ(full.Check.ShardIndex, 2);
    EXPECT_EQ(full.Check.ShardCount, 5);
    EXPECT_EQ(full.Check.JUnitFile, "r.xml");

    // In turn: index below 1, index above the count, no slash, a count of zero, letters, a third
    // part, no index and a negative index. They share one message that quotes the value.
    for (const char *shard : {"0/3", "4/3", "3", "1/0", "a/b", "1/2/3", "/2", "-1/2"}) {
        SCOPED_TRACE(shard);
        EXPECT_EQ(ParseCommandLine({"--check", "--shard", shard, "lib"}).Error,
                  std::string("tessellon: option '--shard' takes I/N with 1 <= I <= N, not '") + shard + "'");
    }
}

// The older file has two homes: line.Previous for a seam report and Render.Previous for a render.
// In neither case may it turn up among the inputs.
TEST(CommandLine, PreviousVersions)
{
    const TCommandLine seams = ParseCommandLine({"--seams", "new.png", "--previous", "old.png"});
    ASSERT_EQ(seams.Error, "");
    EXPECT_EQ(seams.Previous, "old.png");
    EXPECT_EQ(seams.Inputs, (Args{"new.png"}));

    // The switch for the difference is part of the preview state, while the name of the older file
    // is kept beside that state.
    const TCommandLine render =
        ParseCommandLine({"--render", "d.png", "--difference", "--previous=old.png", "--view", "wall", "new.png"});
    ASSERT_EQ(render.Error, "");
    EXPECT_TRUE(render.Render.State.Difference);
    EXPECT_EQ(render.Render.Previous, "old.png");
    EXPECT_EQ(render.Render.State.TileMode, tmTileWall);
    EXPECT_EQ(render.Inputs, (Args{"new.png"}));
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
    // The word in brackets is the third field of the option's row, here WxH.
    EXPECT_EQ(ParseCommandLine({"--size"}, options).Error, "tessellon: option '--size' needs a value (WxH)");
}

// The names are listed by hand, so a new option is checked here only once it is added to the list.
TEST(CommandLine, UsageNamesEveryOption)
{
    const std::string usage = UsageText();
    EXPECT_EQ(usage.rfind("Usage: tessellon [OPTIONS] [FILE]\n", 0), 0u);
    for (const char *option : {"--seams", "--json", "--follow-clipboard", "--help", "-h", "--version", "--render", "--view", "--size",
                               "--scale", "--tiles", "--filter", "--offset", "--mirror", "--check", "--max-seam",
                               "--max-repetition", "--jobs", "--shard", "--junit", "--previous", "--difference",
                               "--alpha", "--exposure", "--srgb", "--mip-levels", "--anisotropy", "--break-up",
                               "--lit", "--light", "--normal-y"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    // The text ends its last line itself, so a shell prompt after it starts on a fresh line.
    EXPECT_EQ(usage.back(), '\n');
}

} // namespace
