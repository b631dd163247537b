#include <gtest/gtest.h>

#include <string>

#include "util/String.h"

using Str = TString<char>;

namespace {

Str FromBytes(const std::string &bytes)
{
    // Builds a string that may hold NUL bytes, one character at a time.
    Str s;
    for (char c : bytes)
        s += c;
    return s;
}

std::string Bytes(const Str &s) { return std::string(s.CStr(), s.Length()); }

} // namespace

TEST(String, EmptyFormsOwnNoBuffer)
{
    const Str fromDefault;
    const Str fromEmptyText("");
    const Str fromNull(static_cast<const char *>(nullptr));
    const Str copied(fromDefault);
    const Str joined = fromDefault + fromEmptyText;
    for (const Str *s : {&fromDefault, &fromEmptyText, &fromNull, &copied, &joined}) {
        EXPECT_EQ(s->Length(), 0u);
        EXPECT_EQ(s->Buffer(), nullptr);
        ASSERT_NE(s->CStr(), nullptr);
        EXPECT_EQ(s->CStr()[0], '\0');
    }
}

TEST(String, ConstructionMeasuresUpToFirstNul)
{
    const char text[] = {'a', 'b', '\0', 'c', '\0'};
    const Str s(text);
    EXPECT_EQ(s.Length(), 2u);
    EXPECT_STREQ(s.CStr(), "ab");
}

TEST(String, CopiesAreDeepAndExact)
{
    const Str a("abc");
    const Str b(a);
    EXPECT_TRUE(a == b);
    EXPECT_NE(a.Buffer(), b.Buffer());
    const Str c = a + Str();
    EXPECT_EQ(Bytes(c), "abc");
    EXPECT_NE(c.Buffer(), a.Buffer());
    EXPECT_EQ(c.Buffer()[3], '\0');
}

TEST(String, AppendCharacter)
{
    Str s;
    s += 'x';
    EXPECT_EQ(s.Length(), 1u);
    EXPECT_STREQ(s.CStr(), "x");
    s += 'y';
    EXPECT_EQ(Bytes(s), "xy");
}

TEST(String, SelfAssignmentAndSelfAppend)
{
    Str s("abc");
    const char *buffer = s.Buffer();
    Str &alias = s;
    s = alias;
    EXPECT_EQ(s.Buffer(), buffer);
    EXPECT_EQ(Bytes(s), "abc");
    s += alias;
    EXPECT_EQ(Bytes(s), "abcabc");
    s = s.CStr() + 3; // assignment from text inside its own buffer
    EXPECT_EQ(Bytes(s), "abc");
}

TEST(String, Equality)
{
    struct Case {
        const char *name;
        Str a, b;
        bool equal;
    } cases[] = {
        {"same", "abc", "abc", true},
        {"case differs", "abc", "ABC", false},
        {"prefix", "ab", "abc", false},
        {"against empty", "abc", "", false},
        {"both empty", "", Str(), true},
        {"nul inside", FromBytes(std::string("a\0b", 3)), FromBytes(std::string("a\0c", 3)), false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << c.name;
        EXPECT_EQ(c.b == c.a, c.equal) << c.name;
    }
}

TEST(String, EmbeddedNulSurvivesCopyAssignmentAndConcatenation)
{
    const std::string raw("ab\0cd", 5);
    const Str s = FromBytes(raw);
    ASSERT_EQ(s.Length(), 5u);
    EXPECT_STREQ(s.CStr(), "ab");

    const Str copied(s);
    EXPECT_EQ(Bytes(copied), raw);

    Str assigned("zz");
    assigned = s;
    EXPECT_EQ(Bytes(assigned), raw);

    const Str joined = s + s;
    EXPECT_EQ(Bytes(joined), raw + raw);

    Str appended("x");
    appended += s;
    EXPECT_EQ(Bytes(appended), "x" + raw);
}

TEST(String, MoveLeavesSourceEmpty)
{
    Str a("abc");
    Str b(std::move(a));
    EXPECT_EQ(Bytes(b), "abc");
    EXPECT_EQ(a.Length(), 0u); // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(a.Buffer(), nullptr);
}

TEST(String, WideStringEmptyState)
{
    TString<wchar_t> w;
    EXPECT_EQ(w.Length(), 0u);
    EXPECT_EQ(w.Buffer(), nullptr);
    EXPECT_EQ(GlobalWideString.Length(), 0u);
    EXPECT_EQ(GlobalString.Length(), 0u);
}
