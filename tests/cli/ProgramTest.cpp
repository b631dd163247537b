// The real program run as a user runs it, with its exit status, standard
// output and standard error.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/Image.h"
#include "support/SeamTextures.h"
#include "support/TempFolder.h"
#include "support/ToolRun.h"

namespace {

using TRun = TToolRun;

// A line end closes a line and does not open another: "a\nb\n" gives two lines, and empty text
// gives none. The line counts checked below rely on this.
std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// A score as the report writes it: digits, a point, two digits.
bool IsScore(const std::string &text)
{
    // For "12.34" the point is at 2 and the size is 5, which is 2 + 3. ".50" fails for want of a
    // digit before the point, and a sign or "nan" fails on its characters. Callers check this
    // before std::stod, which throws on text that is no number.
    const size_t point = text.find('.');
    return point != std::string::npos && point > 0 && text.size() == point + 3 &&
           text.find_first_not_of("0123456789.") == std::string::npos && text.find('.', point + 1) == std::string::npos;
}

// Splits `text` at each of the separators in turn; empty when one is missing.
std::vector<std::string> SplitAt(std::string text, const std::vector<std::string> &separators)
{
    // A list of n separators gives n + 1 parts. The text is a copy that is eaten from the front,
    // and the last part keeps whatever is left, further separators included. An extra tab
    // therefore ends up in the last score, where IsScore refuses it.
    std::vector<std::string> parts;
    for (const std::string &separator : separators) {
        const size_t at = text.find(separator);
        // The parts gathered so far are dropped too, so a caller needs to check just the size
        // before it indexes.
        if (at == std::string::npos)
            return {};
        parts.push_back(text.substr(0, at));
        // Cutting off the separator as well makes the next search begin behind it, which lets the
        // same separator appear several times in the list.
        text.erase(0, at + separator.size());
    }
    parts.push_back(text);
    return parts;
}

// Follows the message when the command line itself is wrong, with status 2. A missing display or
// an unusable file gives status 1 and no hint.
const std::string Hint = "Try 'tessellon --help' for more information.\n";

// Standard output and standard error are compared separately, so a message on the wrong one fails.
// The row without arguments counts on both display variables being unset for the tool.
TEST(Program, AnswersWithoutAWindow)
{
    const struct {
        std::vector<std::string> Args;
        int Status;
        std::string Out;
        std::string Err;
    } cases[] = {
        {{"--version"}, 0, "Texture Tessellon 1.0\n", ""},
        {{"--frobnicate"}, 2, "", "tessellon: unknown option '--frobnicate'\n" + Hint},
        {{"--seams"}, 2, "", "tessellon: --seams needs at least one FILE\n" + Hint},
        {{}, 1, "",
         "tessellon: no display found (DISPLAY and WAYLAND_DISPLAY are unset); use --render for headless "
         "previews\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Args.empty() ? "(none)" : c.Args.front());
        const TRun run = RunTool(c.Args);
        EXPECT_EQ(run.Status, c.Status);
        EXPECT_EQ(run.Out, c.Out);
        EXPECT_EQ(run.Err, c.Err);
    }
    // The full list of options is checked in the parser's tests; a few names are enough here to
    // show that the text reaches standard output.
    const TRun help = RunTool({"--help"});
    EXPECT_EQ(help.Status, 0);
    EXPECT_EQ(help.Err, "");
    EXPECT_EQ(help.Out.rfind("Usage: tessellon [OPTIONS] [FILE]\n", 0), 0u) << help.Out;
    for (const char *option : {"--seams", "--json", "--help", "--version"})
        EXPECT_NE(help.Out.find(option), std::string::npos) << option;
}

// The seam table written as PNG files, the way a user would hand them over.
class SeamReport : public testing::Test {
protected:
    // Runs anew for each test, as googletest builds a fresh fixture every time. A PNG that cannot
    // be written is a fatal failure, and the test body is then not run.
    void SetUp() override
    {
        for (const TSeamCase &c : Table) {
            const TSeamTexture t = c.Make();
            const std::string path = Folder.Path() + "/" + c.Name + ".png";
            ASSERT_TRUE(WritePng(path, ImageFromPixels(int(t.Width), int(t.Height), t.Pixels.data(), int(t.Channels))));
            Files.push_back(path);
            // Keeps the address of the row in Table, which is why the loop takes its rows by
            // reference; the address of a copy would be dead after the iteration.
            Cases[path] = &c;
        }
    }

    static void ExpectWithin(const std::string &file, const char *axis, double score, const TSeamBounds &bounds)
    {
        // The report rounds to two decimals.
        if (bounds.Exact) {
            // The printed text is turned back into a number, so Min has to be a value that two
            // decimals can express, such as 1.00.
            EXPECT_EQ(score, bounds.Min) << file << " " << axis;
        } else {
            // Rounding moves a score by up to 0.005. With a Max of 1.996, a score of 1.996 is
            // printed as 2.00 and must still pass: 2.00 is below 2.001.
            EXPECT_GE(score, bounds.Min - 0.005) << file << " " << axis;
            EXPECT_LE(score, bounds.Max + 0.005) << file << " " << axis;
        }
    }

    TTempFolder Folder;
    // Holds the order in which the files are handed over; the map below sorts by path and cannot
    // give it back.
    std::vector<std::string> Files;
    // Must not change after SetUp, because Cases points into it.
    const std::vector<TSeamCase> Table = SeamCases();
    std::map<std::string, const TSeamCase *> Cases;
};

TEST_F(SeamReport, TabSeparatedLines)
{
    // The same arguments serve two runs, the second with --json slipped in behind --seams. The
    // scores of both must agree as text, digit for digit.
    std::vector<std::string> args = {"--seams"};
    args.insert(args.end(), Files.begin(), Files.end());
    const TRun run = RunTool(args);
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Err, "");

    args.insert(args.begin() + 1, "--json");
    const TRun json = RunTool(args);
    const std::vector<std::string> lines = Lines(run.Out);
    // Fatal, because the loop uses the line number as an index into Files.
    ASSERT_EQ(lines.size(), Files.size()) << run.Out;
    for (size_t n = 0; n < lines.size(); ++n) {
        const std::vector<std::string> fields = SplitAt(lines[n], {"\t", "\t", "\t"});
        ASSERT_EQ(fields.size(), 4u) << lines[n];
        EXPECT_EQ(fields[0], Files[n]); // in the order given
        ASSERT_TRUE(IsScore(fields[1]) && IsScore(fields[2]) && IsScore(fields[3])) << lines[n];
        // at() throws for a path that is not in the map, where [] would add a null pointer and
        // hand it over to be followed.
        const TSeamCase &c = *Cases.at(fields[0]);
        ExpectWithin(c.Name, "x", std::stod(fields[1]), c.X);
        ExpectWithin(c.Name, "y", std::stod(fields[2]), c.Y);
        // The repetition score is the one the JSON report gives the file.
        EXPECT_NE(json.Out.find(fields[0] + "\", \"x\": " + fields[1] + ", \"y\": " + fields[2] +
                                ", \"repetition\": " + fields[3] + "}"),
                  std::string::npos)
            << lines[n] << "\n" << json.Out;
    }
}

TEST_F(SeamReport, JsonArray)
{
    std::vector<std::string> args = {"--seams", "--json"};
    args.insert(args.end(), Files.begin(), Files.end());
    const TRun run = RunTool(args);
    EXPECT_EQ(run.Status, 0) << run.Err;

    // One entry a line between the brackets, commas between entries.
    const std::vector<std::string> lines = Lines(run.Out);
    // The two extra lines are the brackets.
    ASSERT_EQ(lines.size(), Files.size() + 2) << run.Out;
    EXPECT_EQ(lines.front(), "[");
    EXPECT_EQ(lines.back(), "]");
    for (size_t n = 0; n < Files.size(); ++n) {
        std::string entry = lines[n + 1];
        // Entry n stands on line n + 1, and the last one has no comma. The comma is taken off
        // before splitting, so that nothing may remain after the closing brace.
        if (n + 1 < Files.size()) {
            ASSERT_EQ(entry.back(), ',') << entry;
            entry.pop_back();
        }
        // Five separators give six parts: the indent of two spaces, the path, the three scores,
        // and what follows the brace.
        const std::vector<std::string> fields =
            SplitAt(entry, {"{\"file\": \"", "\", \"x\": ", ", \"y\": ", ", \"repetition\": ", "}"});
        ASSERT_EQ(fields.size(), 6u) << entry;
        EXPECT_EQ(fields[0], "  ");
        EXPECT_EQ(fields[5], "");
        EXPECT_EQ(fields[1], Files[n]);
        ASSERT_TRUE(IsScore(fields[2]) && IsScore(fields[3]) && IsScore(fields[4])) << entry;
        const TSeamCase &c = *Cases.at(fields[1]);
        ExpectWithin(c.Name, "x", std::stod(fields[2]), c.X);
        ExpectWithin(c.Name, "y", std::stod(fields[3]), c.Y);
    }
}

TEST_F(SeamReport, FailedInputsAreNamedAndTheRestReported)
{
    const std::string odd = Folder.Path() + "/odd.png";
    // The width of 100 is what makes this file unusable; 64 is a power of two.
    ASSERT_TRUE(WritePng(odd, TTestImage(100, 64, 0x808080)));
    const std::string text = Folder.Path() + "/notes.png";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the tool reads it.
    std::ofstream(text) << "not a picture";
    const std::string missing = Folder.Path() + "/missing.png";
    const std::string flat = Folder.Path() + "/flat.png";

    for (bool json : {false, true}) {
        SCOPED_TRACE(json ? "json" : "lines");
        // The good file stands between bad ones, so stopping at the first failure would lose it.
        // Its name comes from the table that SetUp wrote out.
        std::vector<std::string> args = {"--seams", odd, flat, text, missing};
        if (json)
            args.push_back("--json");
        const TRun run = RunTool(args);
        // One unusable input is enough for status 1, even though the good one is reported.
        EXPECT_EQ(run.Status, 1);
        EXPECT_EQ(run.Err, "tessellon: " + odd + ": Bitmap size is not power of two\n" +
                               "tessellon: " + text + ": Invalid bitmap in the file\n" +
                               "tessellon: " + missing + ": The file is missing\n");
        if (json)
            EXPECT_EQ(run.Out, "[\n  {\"file\": \"" + flat + "\", \"x\": 1.00, \"y\": 1.00, \"repetition\": 1.00}\n]\n");
        else
            EXPECT_EQ(run.Out, flat + "\t1.00\t1.00\t1.00\n");
    }
    // Nothing usable at all still gives a well-formed, empty array.
    const TRun none = RunTool({"--seams", "--json", missing});
    EXPECT_EQ(none.Status, 1);
    EXPECT_EQ(none.Out, "[]\n");
}

// With --previous, every line and entry goes on with the older version's
// scores; an older version that cannot be used stops the report.
TEST_F(SeamReport, ThePreviousVersionsScoresFollowEachInput)
{
    const std::string flat = Folder.Path() + "/flat.png";
    // Later lines compare against this file by name, so the test ends here if the table no longer
    // has it.
    ASSERT_TRUE(Cases.count(flat)) << "the table has a flat texture";
    std::vector<std::string> args = {"--seams", "--previous", flat};
    args.insert(args.end(), Files.begin(), Files.end());
    const TRun run = RunTool(args);
    EXPECT_EQ(run.Status, 0) << run.Err;
    const std::vector<std::string> lines = Lines(run.Out);
    ASSERT_EQ(lines.size(), Files.size()) << run.Out;
    for (size_t n = 0; n < lines.size(); ++n) {
        // Six fields: the path, its three scores, then x and y of the older version, which gets no
        // repetition score. The one older file is repeated on every line.
        const std::vector<std::string> fields = SplitAt(lines[n], {"\t", "\t", "\t", "\t", "\t"});
        ASSERT_EQ(fields.size(), 6u) << lines[n];
        EXPECT_EQ(fields[0], Files[n]);
        const TSeamCase &c = *Cases.at(fields[0]);
        ExpectWithin(c.Name, "x", std::stod(fields[1]), c.X);
        EXPECT_TRUE(IsScore(fields[3])) << lines[n];
        EXPECT_EQ(fields[4], "1.00");
        EXPECT_EQ(fields[5], "1.00");
    }

    const TRun json = RunTool({"--seams", "--json", "--previous", flat, flat});
    EXPECT_EQ(json.Status, 0) << json.Err;
    EXPECT_EQ(json.Out, "[\n  {\"file\": \"" + flat + "\", \"x\": 1.00, \"y\": 1.00, \"repetition\": 1.00, \"previous\": {\"file\": \"" + flat +
                            "\", \"x\": 1.00, \"y\": 1.00}}\n]\n");

    const std::string missing = Folder.Path() + "/missing.png";
    const TRun refused = RunTool({"--seams", "--previous", missing, flat});
    EXPECT_EQ(refused.Status, 1);
    // Unlike a missing input, a missing older version leaves even the good file unreported.
    EXPECT_EQ(refused.Out, "");
    EXPECT_EQ(refused.Err, "tessellon: " + missing + ": The file is missing\n");
}

} // namespace
