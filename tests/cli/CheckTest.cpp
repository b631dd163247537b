// Tests of --check's parts: the walk over real folders (hidden entries, links, loops, a folder
// that vanishes), shards, verdicts and their lines, the report escaping, and the runner's order.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "app/cli/AlphaProbe.h"
#include "app/cli/CheckRun.h"
#include "app/cli/MarkupText.h"
#include "app/cli/TextureChecks.h"
#include "app/cli/TreeWalk.h"
#include "app/intake/PictureRead.h"
#include "support/Image.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// Makes the missing parent folders first, because opening a file for writing does not create them.
// The stream is a temporary, so the file is flushed and closed before the function returns.
void WriteText(const std::string &path, const std::string &text)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A small seamless picture (2-pixel squares) with a PNG's bytes, under any name.
void WritePicture(const std::string &path, int size = 8)
{
    fs::create_directories(fs::path(path).parent_path());
    // The pattern repeats after 4 pixels, so a size that is a multiple of 4, such as the 8 and 64
    // used here, continues across the edge without a seam. The bytes are a PNG's whatever
    // extension the path has.
    ASSERT_TRUE(WritePng(path, ImageFromColours(size, size, [](int x, int y) {
        return (x / 2 + y / 2) % 2 ? 0xFFFFFFu : 0u;
    })));
}

// Turns a walk's result into one text, a line per entry in the order given, so a single comparison
// checks paths, problems and order. The temporary folder's name differs from run to run, so it is
// cut from paths and written as ROOT inside problems.
std::string Entries(const std::vector<TWalkEntry> &entries, const std::string &root)
{
    std::string text;
    for (const TWalkEntry &e : entries) {
        // The extra 1 drops the slash after the root. An entry must therefore lie below the root:
        // for the root itself, substr would start past the end and throw.
        std::string path = e.Path.rfind(root, 0) == 0 ? e.Path.substr(root.size() + 1) : e.Path;
        std::string problem = e.Problem;
        if (const size_t at = problem.find(root); at != std::string::npos)
            problem.replace(at, root.size(), "ROOT");
        // A sound entry is its bare path; a problem follows in brackets, marked "warning: " when
        // the entry does not count as a failure.
        text += path + (problem.empty() ? "" : (e.Warning ? " (warning: " : " (") + problem + ")") + "\n";
    }
    return text;
}

TEST(CheckWalk, TakesThePicturesTheToolReads)
{
    TTempFolder folder;
    const std::string root = folder.Path();
    WritePicture(root + "/b/tile.PNG");
    WritePicture(root + "/a/deep/er/stone.tga"); // known by its name only
    WriteText(root + "/a/damaged.jpg", "not a jpeg at all");
    WritePicture(root + "/a/noname"); // known by its bytes
    WriteText(root + "/a/readme", "text");
    WriteText(root + "/notes.txt", "text");
    WritePicture(root + "/.git/objects/x.png");
    WritePicture(root + "/a/.thumb.png");
    ASSERT_EQ(mkfifo((root + "/a/pipe.png").c_str(), 0644), 0); // opening it would wait for a writer
    // A relative link target is resolved from the folder holding the link, so this one leads from
    // a to its sibling b, and the ".." in a/deep leads to a.
    fs::create_directory_symlink("../b", root + "/a/linked");    // b again: walked once
    fs::create_directory_symlink("..", root + "/a/deep/up");     // back to a: a loop
    // Two links that cannot be opened for different reasons: one names a missing file, the other
    // names itself and ends in the system's error for too many links. Each has to become a record
    // with its own text.
    fs::create_symlink("nowhere.png", root + "/a/dangling.png");
    fs::create_symlink("self.png", root + "/a/self.png");

    // The lines are in path order. The hidden entries, the pipe and the text files are absent,
    // while damaged.jpg is listed: its name is enough for the walk, and its contents are left for
    // the later read to judge.
    const std::string expected = "a/damaged.jpg\n"
                                 "a/dangling.png (The link leads nowhere)\n"
                                 "a/deep/er/stone.tga\n"
                                 "a/deep/up (warning: a link back to ROOT/a, not followed again)\n"
                                 "a/linked/tile.PNG\n"
                                 "a/noname\n"
                                 "a/self.png (Cannot follow the link: Too many levels of symbolic links)\n";
    EXPECT_EQ(Entries(WalkPictures({root + "/a"}), root), expected);
    // b is met through the link first and not walked again under its own name.
    EXPECT_EQ(Entries(WalkPictures({root}), root), expected);
    // Named inputs: a hidden name given on purpose is taken, a missing one is a record,
    // the same file twice is one entry, a text file none.
    EXPECT_EQ(Entries(WalkPictures({root + "/a/.thumb.png", root + "/gone", root + "/a/noname",
                                    root + "/a/noname", root + "/notes.txt"}),
                      root),
              "a/.thumb.png\na/noname\ngone (The file or folder is missing)\n");
}

TEST(CheckWalk, AFolderThatVanishesIsARecordAndTheWalkGoesOn)
{
    TTempFolder folder;
    const std::string root = folder.Path();
    WritePicture(root + "/1/a.png");
    WritePicture(root + "/2/b.png");
    WritePicture(root + "/3/c.png");
    TWalkHooks hooks;
    // The hook runs before a folder is entered. By the time the walk reaches folder 1 it already
    // knows of folder 2, so removing 2 here makes it vanish between being listed and being opened.
    hooks.BeforeFolder = [&](const std::string &path) {
        if (path == root + "/1")
            fs::remove_all(root + "/2");
    };
    EXPECT_EQ(Entries(WalkPictures({root}, hooks), root), "1/a.png\n2/ (The folder is missing)\n3/c.png\n");
}

TEST(CheckWalk, ShardsAreDisjointEvenAndCoverTheList)
{
    // The pairs cover an uneven split, one entry per shard, more shards than entries, an empty
    // list and a single shard.
    for (const auto &[size, count] : {std::pair{10, 3}, {7, 7}, {2, 5}, {0, 2}, {5, 1}}) {
        SCOPED_TRACE(std::to_string(size) + " in " + std::to_string(count));
        std::vector<TWalkEntry> all;
        // Counting from 100 gives the names equal length, so sorting them as text keeps their
        // numeric order.
        for (int i = 0; i < size; ++i)
            all.push_back({"p" + std::to_string(100 + i), {}, false});
        std::vector<std::string> seen;
        // The smallest size starts at the largest size_t, so the first shard replaces it. Each
        // count is at least 1, so the subtraction after the loop cannot wrap.
        size_t least = size_t(-1), most = 0;
        // Shards are numbered from 1 up to and including count.
        for (int index = 1; index <= count; ++index) {
            const std::vector<TWalkEntry> part = TakeShard(all, index, count);
            least = std::min(least, part.size());
            most = std::max(most, part.size());
            for (const TWalkEntry &e : part)
                seen.push_back(e.Path);
        }
        // How entries are dealt out among the shards is left open, so the names are sorted before
        // comparing. An entry taken twice or missed makes the lists differ.
        std::sort(seen.begin(), seen.end());
        std::vector<std::string> want;
        for (const TWalkEntry &e : all)
            want.push_back(e.Path);
        EXPECT_EQ(seen, want);
        // Even means sizes at most one apart: 10 entries in 3 shards have to come out as 4, 3 and
        // 3 in some order.
        EXPECT_LE(most - least, 1u);
    }
}

// Facts of a picture that was read well, built without a file. Nothing about repetition is filled
// in, which is why the expected JSON gives that check as "skip".
TPictureFacts Picture(double x, double y, TAlphaUse alpha = TAlphaUse::None)
{
    TPictureFacts f;
    f.Status = isOk;
    f.Width = f.Height = 256;
    f.HasSeams = true;
    f.SeamX = x;
    f.SeamY = y;
    f.Alpha = alpha;
    return f;
}

// Facts of a picture that was not taken. Width and height left at 0 mean the size is unknown, and
// the JSON then writes null for both.
TPictureFacts Refused(TIntakeStatus status, const std::string &problem, int width = 0, int height = 0)
{
    TPictureFacts f;
    f.Status = status;
    f.Problem = problem;
    f.Width = width;
    f.Height = height;
    return f;
}

// The status picks the check that fails: a wrong or too large size fails "size", while lack of
// memory, damaged data and an unreadable file fail "decode". The checks that could not run are
// "skip", neither passed nor failed.
TEST(CheckVerdicts, LinesAndRecordsFromWhatAReadFound)
{
    TCheckSettings defaults;
    TCheckSettings tight;
    // The limit is held as a number and as a text, and both are set here so that they agree. With
    // 1.25, x at 1.26 fails and y at 1.249 passes, so the line names x alone.
    tight.MaxSeam = 1.25;
    tight.MaxSeamText = "1.25";
    const struct {
        const char *Name;
        TPictureFacts Facts;
        // A reference, so defaults and tight must outlive the table; both are declared before it
        // in the same scope.
        const TCheckSettings &Settings;
        std::string Line;
        std::string Json;
    } cases[] = {
        {"seamless", Picture(1.0, 1.04), defaults, "ok  t.png  seam x 1.0, y 1.0",
         R"({"path": "t.png", "ok": true, "checks": {"size": "pass", "decode": "pass", "seam": "pass", "repetition": "skip", "alpha": "pass"}, "problems": [], "warnings": [], "width": 256, "height": 256, "seam_x": 1.0000, "seam_y": 1.0400})"},
        {"seamed across", Picture(7.31, 1.1), defaults, "FAIL  t.png  seam x 7.3 > 2.0", ""},
        {"seamed both ways", Picture(3.0, 40.0), defaults, "FAIL  t.png  seam x 3.0 > 2.0, y 40.0 > 2.0", ""},
        // Rounding never makes a failure read "2.0 > 2.0", nor a pass look over the limit.
        {"just over", Picture(2.04, 1.0), defaults, "FAIL  t.png  seam x 2.04 > 2.0", ""},
        {"just under", Picture(1.96, 1.0), defaults, "ok  t.png  seam x 1.96, y 1.0", ""},
        {"the user's limit", Picture(1.26, 1.249), tight, "FAIL  t.png  seam x 1.26 > 1.25", ""},
        {"opaque alpha warns only", Picture(1.0, 1.0, TAlphaUse::Opaque), defaults,
         "ok  t.png  seam x 1.0, y 1.0; alpha: the alpha channel is fully opaque", ""},
        {"problems and a warning", Picture(9.0, 1.0, TAlphaUse::Opaque), defaults,
         "FAIL  t.png  seam x 9.0 > 2.0; alpha: the alpha channel is fully opaque", ""},
        {"not a power of two", Refused(isNotPowerOfTwo, "Bitmap size is not power of two", 100, 64), defaults,
         "FAIL  t.png  size 100 x 64: Bitmap size is not power of two",
         R"({"path": "t.png", "ok": false, "checks": {"size": "fail", "decode": "skip", "seam": "skip", "repetition": "skip", "alpha": "skip"}, "problems": ["size 100 x 64: Bitmap size is not power of two"], "warnings": [], "width": 100, "height": 64, "seam_x": null, "seam_y": null})"},
        {"too large", Refused(isTooLarge, "Bitmap is too large to paste: 32768 x 32768 pixels", 32768, 32768), defaults,
         "FAIL  t.png  size: Bitmap is too large to paste: 32768 x 32768 pixels", ""},
        {"a file too large to be read", Refused(isTooLarge, "Bitmap is too large to paste: 0 x 0 pixels"), defaults,
         "FAIL  t.png  size: the file is larger than any picture the tool takes", ""},
        {"out of memory", Refused(isOutOfMemory, "Bitmap is too large to paste: 8192 x 8192 pixels", 8192, 8192),
         defaults, "FAIL  t.png  decode: not enough memory for 8192 x 8192 pixels", ""},
        {"damaged", Refused(isInvalid, "Invalid bitmap in the file"), defaults,
         "FAIL  t.png  decode: Invalid bitmap in the file",
         R"({"path": "t.png", "ok": false, "checks": {"size": "skip", "decode": "fail", "seam": "skip", "repetition": "skip", "alpha": "skip"}, "problems": ["decode: Invalid bitmap in the file"], "warnings": [], "width": null, "height": null, "seam_x": null, "seam_y": null})"},
        {"unreadable", Refused(isUnreachable, "Cannot read the file: Permission denied"), defaults,
         "FAIL  t.png  decode: Cannot read the file: Permission denied", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const TCheckRecord record = JudgePicture("t.png", c.Facts, c.Settings);
        EXPECT_EQ(RecordLine(record, c.Settings), c.Line);
        // An empty Json means that the row checks just the printed line.
        if (!c.Json.empty()) {
            EXPECT_EQ(RecordJson(record), c.Json);
        }
    }
    // The walk's records: a failure, or a warning that leaves the run ok.
    EXPECT_EQ(RecordLine(ProblemRecord("gone/", "walk", "The folder is missing", false), defaults),
              "FAIL  gone/  walk: The folder is missing");
    // The last argument makes the problem a warning: the record stays ok and the text goes under
    // "warnings" instead of "problems". A walk record has a single check, "walk", because no
    // picture was read for it.
    const TCheckRecord loop = ProblemRecord("a/up", "walk", "a link back to a", true);
    EXPECT_TRUE(loop.Ok);
    EXPECT_EQ(RecordJson(loop), R"({"path": "a/up", "ok": true, "checks": {"walk": "warn"}, "problems": [], )"
                                R"("warnings": ["walk: a link back to a"], "width": null, "height": null, )"
                                R"("seam_x": null, "seam_y": null})");
    EXPECT_TRUE(CheckIsMeasured("repetition"));
    EXPECT_TRUE(CheckIsMeasured("seam"));
}

// The alpha check reads the decoded picture, so every reader's alpha counts
// (TGA, EXR, 16-bit PNG), and a sample just below opaque is caught at each
// depth: the last pixel of the picture, so that the scan must reach it.
TEST(CheckAlpha, EverySampleTypeAndTheLastPixel)
{
    // Half floats just below 1 are about 0.0005 apart, so 0.999 stays below 1 after conversion and
    // does not round up to opaque.
    const uint16_t halfOne = FloatToHalf(1.0f), halfBelow = FloatToHalf(0.999f);
    struct Case {
        const char *Name;
        TPixelFormat Format;
        uint16_t Last; // the last pixel's alpha; every other is opaque
        TAlphaUse Want;
    } cases[] = {
        {"no alpha channel", Rgb8, 0, TAlphaUse::None},
        {"8-bit opaque", Rgba8, 255, TAlphaUse::Opaque},
        {"8-bit 254", Rgba8, 254, TAlphaUse::Used},
        {"16-bit opaque", {true, stUnorm16}, 0xFFFF, TAlphaUse::Opaque},
        {"16-bit 65534 (255 in 8 bits)", {true, stUnorm16}, 0xFFFE, TAlphaUse::Used},
        {"half 1", {true, stHalf}, halfOne, TAlphaUse::Opaque},
        {"half below 1", {true, stHalf}, halfBelow, TAlphaUse::Used},
    };
    // Fills a small picture with opaque alpha except for its last pixel. The 65534 row also
    // requires a comparison at full depth, since reducing that sample to 8 bits first would give
    // 255 and look opaque.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TPixelImage picture;
        ASSERT_TRUE(picture.Allocate(4, 3, c.Format));
        const size_t sample = c.Format.SampleBytes(), pixel = c.Format.BytesPerPixel();
        // The value that means opaque depends on the sample type: 255, 0xFFFF, or the bits of a
        // half 1.0. Half 1.0 is not the largest bit pattern, so it needs its own case.
        const uint16_t opaque = c.Format.Sample == stUnorm8 ? 255 : c.Format.Sample == stUnorm16 ? 0xFFFF : halfOne;
        for (size_t at = 0; at < picture.Bytes(); at += pixel) {
            // The last pixel is the one that ends where the data ends. For 4 x 3 pixels of 4 bytes
            // that is offset 44 of 48. This relies on rows being packed without padding.
            const uint16_t alpha = at + pixel == picture.Bytes() ? c.Last : opaque;
            std::memset(picture.Data() + at, 0, 3 * sample);
            if (c.Format.HasAlpha) {
                // Alpha follows the three colour samples, at byte 3 for 8-bit samples and byte 6
                // for 16-bit ones. The wider value is copied bytewise, so the data needs no
                // particular alignment.
                if (sample == 1)
                    picture.Data()[at + 3] = uint8_t(alpha);
                else
                    std::memcpy(picture.Data() + at + 3 * sample, &alpha, 2);
            }
        }
        EXPECT_EQ(AlphaUseOf(picture), c.Want);
    }
    // A picture without pixels gives Unknown, not None: nothing was looked at, so nothing is
    // claimed about its alpha.
    EXPECT_EQ(AlphaUseOf(TPixelImage()), TAlphaUse::Unknown);
}

TEST(MarkupText, NamesThatAreNotUtf8OrHoldMarkupStayReadable)
{
    // The UTF-8 bytes of U+FFFD, the replacement character.
    const std::string bad = "\xEF\xBF\xBD";
    // Each byte that belongs to no valid sequence is replaced by itself, so the three bytes of a
    // surrogate give three marks and a sequence cut after two bytes gives two. XML 1.0 cannot hold
    // the control character 1 even as a reference, so it is replaced there while JSON escapes it.
    // Tab and newline become references because an XML parser would turn them into spaces inside
    // an attribute.
    const struct {
        std::string Text, Utf8, Json, Xml;
    } cases[] = {
        {"plain/é.png", "plain/é.png", "\"plain/é.png\"", "plain/é.png"},
        {"caf\xe9.png", "caf" + bad + ".png", "\"caf" + bad + ".png\"", "caf" + bad + ".png"},
        {"\xC0\xAF", bad + bad, "\"" + bad + bad + "\"", bad + bad},             // overlong "/"
        {"\xED\xA0\x80", bad + bad + bad, "\"" + bad + bad + bad + "\"", bad + bad + bad}, // a surrogate
        {"cut\xE2\x82", "cut" + bad + bad, "\"cut" + bad + bad + "\"", "cut" + bad + bad},
        {"\xF0\x9F\x99\x82", "\xF0\x9F\x99\x82", "\"\xF0\x9F\x99\x82\"", "\xF0\x9F\x99\x82"},
        {"a\"b\\c<d>&'", "a\"b\\c<d>&'", "\"a\\\"b\\\\c<d>&'\"", "a&quot;b\\c&lt;d&gt;&amp;&apos;"},
        {"t\tn\nb\x01", "t\tn\nb\x01", "\"t\\tn\\nb\\u0001\"", "t&#9;n&#10;b" + bad},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(ValidUtf8(c.Text), c.Utf8);
        EXPECT_EQ(JsonString(c.Text), c.Json);
        EXPECT_EQ(XmlText(c.Text), c.Xml);
    }
}

// Splits at newlines. A final newline adds no empty line, so the count is the number of lines
// printed.
std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(CheckRun, RecordsComeInPathOrderWhateverTheJobs)
{
    TTempFolder folder;
    const std::string root = folder.Path();
    // Twelve files, a.png to l.png. Their contents are no picture, which does not matter because
    // the test supplies its own Read.
    for (int i = 0; i < 12; ++i)
        WriteText(root + "/" + char('a' + i) + ".png", "x");
    TCheckRun run;
    // Later files finish first; one read throws.
    run.Read = [&](const std::string &path, TTextureLimit &) {
        // The letter before ".png" gives the index, 0 for a and 11 for l. The delay below falls
        // from 60 ms to 5 ms along it, so with 12 jobs the results arrive roughly in reverse.
        const int index = path[path.size() - 5] - 'a';
        std::this_thread::sleep_for(std::chrono::milliseconds(5 * (12 - index)));
        // An exception from one read has to become that file's failure, with the exception's text
        // in the line, and must not end the run.
        if (path == root + "/e.png")
            throw std::runtime_error("no room");
        // Indexes 0, 3, 6 and 9 get a seam of 5.0 and fail. Together with e.png, which throws,
        // that makes the 5 failed and 7 ok of the summary.
        return Picture(index % 3 ? 1.0 : 5.0, 1.0);
    };
    std::string first;
    for (int jobs : {1, 4, 12}) {
        SCOPED_TRACE(jobs);
        run.Settings.Jobs = jobs;
        std::ostringstream out, err;
        EXPECT_EQ(RunChecks({root}, run, out, err), 1);
        const std::vector<std::string> lines = Lines(out.str());
        // Twelve records and the summary. ASSERT, because the lines are indexed next.
        ASSERT_EQ(lines.size(), 13u) << out.str();
        EXPECT_EQ(lines[0], "FAIL  " + root + "/a.png  seam x 5.0 > 2.0");
        EXPECT_EQ(lines[1], "ok  " + root + "/b.png  seam x 1.0, y 1.0");
        EXPECT_EQ(lines[4], "FAIL  " + root + "/e.png  decode: cannot be checked: no room");
        EXPECT_EQ(lines[12], "12 files: 7 ok, 5 failed");
        // The run with one job sets the text, and the runs with 4 and 12 jobs have to match it
        // exactly.
        if (first.empty())
            first = out.str();
        EXPECT_EQ(out.str(), first);
        EXPECT_EQ(err.str(), "");
    }
}

TEST(CheckRun, AFileCutShortWhileCheckedIsARecordAndTheRestAreChecked)
{
    TTempFolder folder;
    const std::string root = folder.Path();
    WritePicture(root + "/a.png", 64);
    WritePicture(root + "/b.png", 64);
    WritePicture(root + "/c.png", 64);
    TCheckRun run;
    run.Settings.Jobs = 2;
    // Halves b.png after the walk has listed it and just before the real read, so the reader finds
    // a picture that breaks off midway. The other two files go through the same reader untouched.
    run.Read = [&](const std::string &path, TTextureLimit &limit) {
        if (path == root + "/b.png")
            fs::resize_file(path, fs::file_size(path) / 2);
        return ReadPictureFacts(path, limit);
    };
    std::ostringstream out, err;
    EXPECT_EQ(RunChecks({root}, run, out, err), 1);
    const std::vector<std::string> lines = Lines(out.str());
    ASSERT_EQ(lines.size(), 4u) << out.str();
    // rfind with position 0 tests whether the line starts with the text. The exact scores are left
    // out, since this test is about which files pass.
    EXPECT_EQ(lines[0].rfind("ok  " + root + "/a.png  seam x ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "FAIL  " + root + "/b.png  decode: Invalid bitmap in the file");
    EXPECT_EQ(lines[2].rfind("ok  " + root + "/c.png  seam x ", 0), 0u) << lines[2];
}

TEST(CheckRun, AReportThatCannotBeWrittenIsSaidBeforeAnyWork)
{
    TTempFolder folder;
    TCheckRun run;
    // The folders above the report do not exist, so the file cannot be created.
    run.Settings.JUnitFile = folder.Path() + "/no/such/folder/report.xml";
    // Records whether any picture was read. The a.png written below gives the run something to
    // read, so a flag that stays false shows that it stopped first.
    bool read = false;
    run.Read = [&](const std::string &, TTextureLimit &) {
        read = true;
        return Picture(1, 1);
    };
    WriteText(folder.Path() + "/a.png", "x");
    std::ostringstream out, err;
    EXPECT_EQ(RunChecks({folder.Path()}, run, out, err), 1);
    EXPECT_FALSE(read);
    EXPECT_EQ(out.str(), "");
    // The message goes to the error stream with the system's reason, and the normal output stays
    // empty, so a script reading the results gets no partial list.
    EXPECT_EQ(err.str(), "tessellon: cannot write " + run.Settings.JUnitFile + ": No such file or directory\n");
}

} // namespace
