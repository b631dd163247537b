// Tests of path splitting and normalisation, from tables of paths in both separator styles.
#include <gtest/gtest.h>

#include <string>

#include "util/Path.h"
#include "support/StrBytes.h"

using Str = TString<char>;

namespace {

struct TPathCase {
    const char *path;
    const char *expected;
};

// Runs one path function over a table. The function comes in as a plain pointer, so the tests
// below differ just in their cases.
void Check(const char *what, Str (*operation)(const Str &), std::initializer_list<TPathCase> cases)
{
    for (const TPathCase &c : cases) {
        // The text literal becomes a temporary Str for the call, while the result lives on for the
        // checks.
        const Str result = operation(c.path);
        EXPECT_EQ(Bytes(result), c.expected) << what << "('" << c.path << "')";
        if (result.Length() == 0) {
            // Comparing bytes cannot tell an empty string with a buffer from one without, so this
            // is checked apart.
            EXPECT_EQ(result.Buffer(), nullptr) << what << "('" << c.path << "')";
        }
    }
}

} // namespace

TEST(Path, ExtractFileTitle)
{
    // The title runs from the last separator of either kind to the last dot after it. In
    // "dir.old/readme" the dot comes before the separator and does not count; in ".hidden" it
    // comes first, leaving nothing.
    Check("ExtractFileTitle", ExtractFileTitle,
          {
              {"C:\\tex\\brick.bmp", "brick"},
              {"brick.bmp", "brick"},
              {"archive.tar.gz", "archive.tar"},
              {"dir.old/readme", "readme"},
              {"dir.old\\readme", "readme"},
              {"a/b\\c.d", "c"},
              {"a\\b/c.d", "c"},
              {"name.", "name"},
              {"noext", "noext"},
              {".hidden", ""},
              {"a/.hidden", ""},
              {"a\\.hidden", ""},
              {"C:/tex/", ""},
              {"C:\\tex\\", ""},
              {"", ""},
          });
}

TEST(Path, ExtractFileName)
{
    // Whichever separator comes last decides: "a/b\\c.d" is cut at the backslash. A path ending in
    // a separator has no name.
    Check("ExtractFileName", ExtractFileName,
          {
              {"C:\\tex\\brick.bmp", "brick.bmp"},
              {"C:/tex/brick.bmp", "brick.bmp"},
              {"a/b\\c.d", "c.d"},
              {"brick.bmp", "brick.bmp"},
              {"C:/tex/", ""},
              {"C:\\tex\\", ""},
              {"/", ""},
              {"", ""},
          });
}

TEST(Path, ExtractFileDir)
{
    // The last separator itself is dropped and earlier ones keep their style. A file in the root
    // therefore gives "", just like a bare name.
    Check("ExtractFileDir", ExtractFileDir,
          {
              {"C:\\tex\\brick.bmp", "C:\\tex"},
              {"C:/tex/brick.bmp", "C:/tex"},
              {"a/b\\c.d", "a/b"},
              {"C:/", "C:"},
              {"C:\\", "C:"},
              {"brick.bmp", ""},
              {"/brick.bmp", ""},
              {"\\brick.bmp", ""},
              {"", ""},
          });
}

TEST(Path, NormalizePath)
{
    // Each run of separators becomes one backslash, even at the start, so "//server/share" begins
    // with a single one. A closing separator is kept.
    Check("NormalizePath", NormalizePath,
          {
              {"C:/tex//brick.bmp", "C:\\tex\\brick.bmp"},
              {"C:\\tex\\/\\brick.bmp", "C:\\tex\\brick.bmp"},
              {"//server/share", "\\server\\share"},
              {"\\\\server\\share", "\\server\\share"},
              {"/tmp/a", "\\tmp\\a"},
              {"a/b/", "a\\b\\"},
              {"a//", "a\\"},
              {"plain", "plain"},
              {"", ""},
          });
}
