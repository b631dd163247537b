// Tests of TString and its helpers: empty forms, deep copies, embedded NULs, moves, clamped slices,
// attached buffers, number and size texts, and time stamps.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "util/String.h"
#include "support/StrBytes.h"

using Str = TString<char>;

namespace {

// The constructor from text stops at the first NUL, so test strings with NULs inside have to be
// built by appending.
Str FromBytes(const std::string &bytes)
{
    // Builds a string that may hold NUL bytes, one character at a time.
    Str s;
    for (char c : bytes)
        s += c;
    return s;
}

} // namespace

TEST(String, EmptyFormsOwnNoBuffer)
{
    const Str fromDefault;
    const Str fromEmptyText("");
    // The cast gives the null a character pointer's type, so the constructor from text is the one
    // called.
    const Str fromNull(static_cast<const char *>(nullptr));
    const Str copied(fromDefault);
    const Str joined = fromDefault + fromEmptyText;
    for (const Str *s : {&fromDefault, &fromEmptyText, &fromNull, &copied, &joined}) {
        EXPECT_EQ(s->Length(), 0u);
        EXPECT_EQ(s->Buffer(), nullptr);
        // Stops the test before the next line reads through the pointer. CStr must give a readable
        // terminator even though Buffer is null.
        ASSERT_NE(s->CStr(), nullptr);
        EXPECT_EQ(s->CStr()[0], '\0');
    }
}

TEST(String, ConstructionMeasuresUpToFirstNul)
{
    // The 'c' and the second NUL lie past the first NUL and must not be counted.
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
    // Each string must own its buffer, or a change to one would show in the other.
    EXPECT_NE(a.Buffer(), b.Buffer());
    // Adding nothing must still produce a copy, not a second owner of a's buffer.
    const Str c = a + Str();
    EXPECT_EQ(Bytes(c), "abc");
    EXPECT_NE(c.Buffer(), a.Buffer());
    // Index 3 is just past the three characters, where the terminator belongs.
    EXPECT_EQ(c.Buffer()[3], '\0');
}

TEST(String, AppendCharacter)
{
    Str s;
    // The first append starts with no buffer at all, the second with one already in place.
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
    // The same buffer means that self-assignment neither released nor replaced the text it was
    // about to read.
    EXPECT_EQ(s.Buffer(), buffer);
    EXPECT_EQ(Bytes(s), "abc");
    // Source and target are one object: the three characters must still be readable while the
    // string grows to six.
    s += alias;
    EXPECT_EQ(Bytes(s), "abcabc");
    // Offset 3 of "abcabc" is the second "abc". It must be copied before the old buffer is
    // released or overwritten.
    s = s.CStr() + 3; // assignment from text inside its own buffer
    EXPECT_EQ(Bytes(s), "abc");
}

TEST(String, Equality)
{
    // In the last case the strings differ at index 2, behind a NUL, so a comparison that stopped
    // at the NUL would call them equal.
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
        // The reverse order catches a comparison that trusts one side's length: "ab" matches the
        // first two characters of "abc".
        EXPECT_EQ(c.b == c.a, c.equal) << c.name;
    }
}

TEST(String, EmbeddedNulSurvivesCopyAssignmentAndConcatenation)
{
    // The explicit length 5 is needed, since std::string would otherwise stop at the NUL and hold
    // just "ab".
    const std::string raw("ab\0cd", 5);
    const Str s = FromBytes(raw);
    ASSERT_EQ(s.Length(), 5u);
    // C text functions see two of the five characters, so the checks below compare through Bytes.
    EXPECT_STREQ(s.CStr(), "ab");

    const Str copied(s);
    EXPECT_EQ(Bytes(copied), raw);

    // Starts with a shorter text, so the assignment has to replace a buffer that is already owned.
    Str assigned("zz");
    assigned = s;
    EXPECT_EQ(Bytes(assigned), raw);

    const Str joined = s + s;
    // Ten characters, with NULs at 2 and 7: the second copy must start at the counted length, not
    // at the first NUL.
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
    // TString defines its moved-from state as empty. If the source kept its pointer, both strings
    // would own one buffer.
    EXPECT_EQ(a.Length(), 0u); // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(a.Buffer(), nullptr);
}

TEST(String, WideStringEmptyState)
{
    TString<wchar_t> w;
    EXPECT_EQ(w.Length(), 0u);
    EXPECT_EQ(w.Buffer(), nullptr);
    // These are shared objects, so this holds as long as nothing else in the test program has put
    // text in them.
    EXPECT_EQ(GlobalWideString.Length(), 0u);
    EXPECT_EQ(GlobalString.Length(), 0u);
}

TEST(StringOps, CharacterAccess)
{
    Str s("abc");
    EXPECT_EQ(s.CharAt(0), 'a');
    EXPECT_EQ(s.CharAt(2), 'c');
    const char *buffer = s.Buffer();
    s[1] = 'X';
    EXPECT_EQ(Bytes(s), "aXc");
    // Writing through the index changes the character in place, without a new buffer.
    EXPECT_EQ(s.Buffer(), buffer);
    // Through a const reference, indexing must work for reading as well.
    const Str &view = s;
    EXPECT_EQ(view[1], 'X');
}

TEST(StringOps, FindLast)
{
    // The NUL case finds index 3, not 5: the search covers the counted characters and leaves out
    // the terminator behind them.
    struct Case {
        const char *name;
        Str text;
        char ch;
        bool found;
        uint32_t pos;
    } cases[] = {
        {"last of several", "a.b.c", '.', true, 3},
        {"first character", ".abc", '.', true, 0},
        {"last character", "abc.", '.', true, 3},
        {"absent", "abc", '.', false, 77},
        {"empty string", "", '.', false, 77},
        {"nul byte", FromBytes(std::string("a\0b\0c", 5)), '\0', true, 3},
    };
    for (const Case &c : cases) {
        // A marker value no case finds. Where the character is absent, it must still be there
        // afterwards.
        uint32_t pos = 77;
        EXPECT_EQ(c.text.FindLast(c.ch, pos), c.found) << c.name;
        EXPECT_EQ(pos, c.pos) << c.name;
    }
}

TEST(StringOps, LeftAndSliceClamp)
{
    const Str abc("abc"), abcdef("abcdef");
    // Slice takes a start and an end, not a count: Slice(2, 4) of "abcdef" is "cd". An end past
    // the text is cut to 6, and a start at or after the end gives the empty string.
    struct Case {
        const char *name;
        Str result;
        const char *expected;
    } cases[] = {
        {"Left(0)", abc.Left(0), ""},
        {"Left(2)", abc.Left(2), "ab"},
        {"Left(3)", abc.Left(3), "abc"},
        {"Left(10)", abc.Left(10), "abc"},
        {"Left of empty", Str().Left(4), ""},
        {"Slice(2,4)", abcdef.Slice(2, 4), "cd"},
        {"Slice(4,2)", abcdef.Slice(4, 2), ""},
        {"Slice(3,3)", abcdef.Slice(3, 3), ""},
        {"Slice(0,100)", abcdef.Slice(0, 100), "abcdef"},
        {"Slice(0,4)", abcdef.Slice(0, 4), "abcd"},
        {"Slice(6,9) start at length", abcdef.Slice(6, 9), ""},
        {"Slice(7,9) start past end", abcdef.Slice(7, 9), ""},
        {"Slice(3,100)", abcdef.Slice(3, 100), "def"},
        {"Slice(5,6) last", abcdef.Slice(5, 6), "f"},
        {"Slice of empty", Str().Slice(0, 5), ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Bytes(c.result), c.expected) << c.name;
        if (c.result.Length() == 0) {
            EXPECT_EQ(c.result.Buffer(), nullptr) << c.name << ": an empty result owns no buffer";
        } else {
            // A shortened result needs its own terminator at its own length, not at that of the
            // source.
            EXPECT_EQ(c.result.Buffer()[c.result.Length()], '\0') << c.name;
        }
    }
    // Results never share their operand's buffer, even when whole.
    EXPECT_NE(abc.Left(10).Buffer(), abc.Buffer());
    // Here the end equals the length, so nothing is cut, and the result is still a copy.
    EXPECT_NE(abcdef.Slice(0, 6).Buffer(), abcdef.Buffer());
}

TEST(StringOps, ReplaceMakesACopy)
{
    const Str path("a/b/c");
    const Str replaced = path.Replace('/', '\\');
    EXPECT_EQ(Bytes(replaced), "a\\b\\c");
    EXPECT_EQ(Bytes(path), "a/b/c");
    // With no match the text comes back as it was.
    EXPECT_EQ(Bytes(Str("abc").Replace('/', '\\')), "abc");
    EXPECT_EQ(Str().Replace('a', 'b').Buffer(), nullptr);
}

TEST(StringOps, TruncateKeepsTheBuffer)
{
    Str s("abc");
    const char *buffer = s.Buffer();
    // A length equal to or above the current one does nothing: Truncate can't grow a string.
    s.Truncate(3);
    s.Truncate(7);
    EXPECT_EQ(Bytes(s), "abc");
    s.Truncate(2);
    EXPECT_EQ(Bytes(s), "ab");
    // Shortening moves the terminator within the existing buffer, so pointers to it stay valid.
    EXPECT_EQ(s.Buffer(), buffer);
    EXPECT_STREQ(s.CStr(), "ab");
}

// A string of length 0 that still owns a buffer must act as the empty string
// in every operation.
TEST(StringOps, ZeroLengthWithABufferActsEmpty)
{
    Str truncated("abc");
    truncated.Truncate(0);
    // If Truncate(0) gave up the buffer, the loop below would test an ordinary empty string and
    // prove nothing.
    ASSERT_NE(truncated.Buffer(), nullptr);

    Str attached;
    // The size includes the terminator, so 1 is the smallest buffer for an empty text.
    char *buffer = static_cast<char *>(AllocStringBuffer(1));
    buffer[0] = '\0';
    // From here the string owns the buffer and releases it; the test must not.
    attached.Attach(buffer, 0);
    ASSERT_EQ(attached.Buffer(), buffer);

    // Both ways of reaching this state go through the same checks. The append of 'x' must come
    // last, because it ends the state.
    for (Str *s : {&truncated, &attached}) {
        EXPECT_EQ(s->Length(), 0u);
        EXPECT_STREQ(s->CStr(), "");
        EXPECT_TRUE(*s == Str());
        EXPECT_TRUE(Str() == *s);
        EXPECT_FALSE(*s == Str("a"));
        EXPECT_EQ(Str(*s).Buffer(), nullptr);
        EXPECT_EQ((*s + *s).Buffer(), nullptr);
        EXPECT_EQ(Bytes(*s + "xy"), "xy");
        EXPECT_EQ(Bytes(Str("xy") + *s), "xy");
        EXPECT_EQ(s->Left(5).Buffer(), nullptr);
        EXPECT_EQ(s->Slice(0, 5).Buffer(), nullptr);
        EXPECT_EQ(s->Replace('a', 'b').Buffer(), nullptr);
        uint32_t pos = 9;
        // The buffer's first byte is a NUL, but it is the terminator and lies outside length 0.
        EXPECT_FALSE(s->FindLast('\0', pos));
        const auto pieces = s->Split(',', false);
        // Splitting an empty text gives one empty piece, not none. The assertion guards the access
        // to pieces[0].
        ASSERT_EQ(pieces.Count, 1u);
        EXPECT_EQ(pieces[0].Buffer(), nullptr);
        Str assigned("zz");
        assigned = *s;
        // Assigning the empty string gives up the old "zz" buffer and doesn't take over a
        // zero-length one.
        EXPECT_EQ(assigned.Buffer(), nullptr);
        // The copy has no buffer, so this append starts from nothing. The later one on *s starts
        // from a buffer, which for the attached string has room for the terminator alone.
        Str copy(*s);
        copy += 'q';
        EXPECT_EQ(Bytes(copy), "q");
        s->Truncate(0);
        EXPECT_EQ(s->Length(), 0u);
        *s += 'x';
        EXPECT_EQ(Bytes(*s), "x");
    }
}

TEST(StringOps, ClearAndAttach)
{
    Str s("abc");
    s.Clear();
    EXPECT_EQ(s.Length(), 0u);
    EXPECT_EQ(s.Buffer(), nullptr);
    // Clearing twice must not release the same buffer twice.
    s.Clear();
    EXPECT_EQ(s.Buffer(), nullptr);

    // Three characters and the terminator. The literal "a\0b" is also four bytes long, so the copy
    // brings its own terminator.
    char *buffer = static_cast<char *>(AllocStringBuffer(4));
    std::memcpy(buffer, "a\0b", 4);
    // The length is passed in, because measuring up to the first NUL would give 1.
    s.Attach(buffer, 3);
    EXPECT_EQ(s.Buffer(), buffer);
    EXPECT_EQ(Bytes(s), std::string("a\0b", 3));

    // Attaching over an owned buffer releases it (the leak check sees to it).
    char *other = static_cast<char *>(AllocStringBuffer(3));
    std::memcpy(other, "xy", 3);
    s.Attach(other, 2);
    EXPECT_EQ(Bytes(s), "xy");
}

TEST(StringOps, UIntToText)
{
    // Zero must still yield one digit, and the largest 32-bit value needs all ten.
    const struct {
        uint32_t value;
        const char *text;
    } cases[] = {{0, "0"}, {7, "7"}, {10, "10"}, {1000000, "1000000"}, {4294967295u, "4294967295"}};
    for (const auto &c : cases)
        EXPECT_EQ(Bytes(UIntToText(c.value)), c.text) << c.value;
}

TEST(StringOps, SizeToTextAtEveryUnitBoundary)
{
    // Division drops the remainder: 1536 / 1024 gives "1 KB", and one byte below a megabyte is
    // still "1023 KB". Gigabytes are written without a space or a B, and the largest value gives
    // 3.
    const struct {
        uint32_t bytes;
        const char *text;
    } cases[] = {
        {0, "0"},
        {1023, "1023"},
        {1024, "1 KB"},
        {1536, "1 KB"},
        {1048575, "1023 KB"},
        {1048576, "1 MB"},
        {1073741823, "1023 MB"},
        {1073741824, "1G"},
        {2147483648u, "2G"},
        {4294967295u, "3G"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Bytes(SizeToText(c.bytes)), c.text) << c.bytes;
}

namespace {

// Sets the process's time zone for one scope.
class TTimeZone {
public:
    // TZ belongs to the whole process, so no other thread may be working with local time while
    // this object lives.
    explicit TTimeZone(const char *zone)
    {
        if (const char *old = std::getenv("TZ")) {
            // Copied before setenv, which may invalidate the text getenv returned.
            Saved = old;
            HadZone = true;
        }
        setenv("TZ", zone, 1);
        // Makes the C library read TZ again; changing the variable alone need not affect later
        // conversions.
        tzset();
    }
    ~TTimeZone()
    {
        // An unset TZ and an empty one mean different things, so a variable that was missing is
        // removed again.
        if (HadZone)
            setenv("TZ", Saved.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::string Saved;
    bool HadZone = false;
};

// Checks the shape alone: 19 characters with separators in fixed places. A month of 99 would pass.
bool HasStampForm(const std::string &s)
{
    if (s.size() != 19)
        return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Gives the character wanted at each index, with '9' standing for any digit: dashes at 4
        // and 7, a space at 10, colons at 13 and 16.
        const char expected = i == 4 || i == 7 ? '-' : i == 10 ? ' ' : i == 13 || i == 16 ? ':' : '9';
        if (expected == '9' ? !(s[i] >= '0' && s[i] <= '9') : s[i] != expected)
            return false;
    }
    return true;
}

} // namespace

TEST(StringOps, TimeStampsAreLocalAndZeroPadded)
{
    // The years 1000 and 9999 are the ends of the four-digit range. In TZ notation the sign is
    // reversed, so CET-1 is one hour ahead of UTC: noon UTC becomes 13:00 in January and 14:00 in
    // July.
    const struct {
        const char *zone;
        std::time_t when;
        const char *text;
    } cases[] = {
        {"UTC0", 1709622489, "2024-03-05 07:08:09"},
        {"UTC0", -30610224000LL, "1000-01-01 00:00:00"},
        {"UTC0", 253402300799LL, "9999-12-31 23:59:59"},
        {"CET-1CEST,M3.5.0,M10.5.0/3", 1705320000, "2024-01-15 13:00:00"}, // winter time
        {"CET-1CEST,M3.5.0,M10.5.0/3", 1719835200, "2024-07-01 14:00:00"}, // daylight saving
    };
    for (const auto &c : cases) {
        // Set before the conversion and restored at the end of each pass, so one case's zone
        // doesn't reach the next.
        TTimeZone zone(c.zone);
        const std::string stamp = Bytes(FormatTimeStamp(c.when));
        EXPECT_EQ(stamp, c.text) << c.zone << " " << c.when;
        EXPECT_TRUE(HasStampForm(stamp)) << stamp;
    }
}

TEST(StringOps, GetTimeStampReadsTheClock)
{
    // The clock may move to the next second during the call, so it is read on both sides of it.
    const std::time_t before = std::time(nullptr);
    const std::string stamp = Bytes(GetTimeStamp());
    const std::time_t after = std::time(nullptr);
    EXPECT_TRUE(HasStampForm(stamp)) << stamp;
    bool matches = false;
    // Tries each second from before to after, both included. Usually that is a single candidate,
    // or two when the second changed.
    for (std::time_t t = before; t <= after; ++t)
        matches = matches || stamp == Bytes(FormatTimeStamp(t));
    EXPECT_TRUE(matches) << stamp;
}
