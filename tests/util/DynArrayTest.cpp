// Tests of TDynArray (growth steps, copies, ownership of elements) and of string splitting into it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/DynArray.h"
#include "util/String.h"
#include "support/StrBytes.h"

using Str = TString<char>;
using Strings = TDynArray<Str>;

namespace {

// Turns the array into a vector of plain byte strings, so one EXPECT_EQ checks count, order and
// contents together and prints both sides when they differ.
std::vector<std::string> Contents(const Strings &a)
{
    std::vector<std::string> out;
    for (uint32_t i = 0; i < a.Count; ++i)
        out.push_back(Bytes(a[i]));
    return out;
}

// Builds the elements "0" to "n-1", so each text names its own index. They are added one at a
// time, which leaves the capacity on a growth step: 64 for 3, 10 or 64 elements, 128 for 65, 70 or
// 100.
Strings Numbered(uint32_t n)
{
    Strings a;
    for (uint32_t i = 0; i < n; ++i)
        a.Add(UIntToText(i));
    return a;
}

} // namespace

TEST(DynArray, StartsWithoutStorage)
{
    const Strings a;
    EXPECT_EQ(a.Items, nullptr);
    EXPECT_EQ(a.Count, 0u);
    EXPECT_EQ(a.Capacity, 0u);
}

TEST(DynArray, GrowsInStepsOf64)
{
    Strings a;
    a.Add("first");
    EXPECT_EQ(a.Capacity, 64u);
    // Starts at 1 because "first" is already in, so these 63 calls fill the 64 slots exactly
    // without a second growth.
    for (uint32_t i = 1; i < 64; ++i)
        a.Add("x");
    EXPECT_EQ(a.Count, 64u);
    EXPECT_EQ(a.Capacity, 64u);
    // This Add finds the array full and grows it. The returned reference must point into the new
    // storage, which the comparison with Last() checks.
    Str &last = a.Add("sixty-fifth");
    EXPECT_EQ(a.Capacity, 128u);
    EXPECT_EQ(&last, &a.Last());
    EXPECT_EQ(Bytes(a[0]), "first");
    EXPECT_EQ(Bytes(a[64]), "sixty-fifth");

    Strings b;
    // One call may need several steps: 129 elements do not fit in 128, so the capacity goes
    // straight to 3 * 64 = 192.
    b.AddEmpty(129);
    EXPECT_EQ(b.Count, 129u);
    EXPECT_EQ(b.Capacity, 192u);
    EXPECT_EQ(b.Last().Buffer(), nullptr);
}

TEST(DynArray, AddOfAnOwnElementSurvivesGrowth)
{
    Strings a = Numbered(64);
    ASSERT_EQ(a.Capacity, 64u);
    // Count equals Capacity here, so the argument refers to an element of the very storage this
    // call replaces. The value must be taken over before the old storage goes, or the new element
    // would be read from freed memory.
    a.Add(a[3]);
    EXPECT_EQ(a.Capacity, 128u);
    EXPECT_EQ(Bytes(a.Last()), "3");
    EXPECT_EQ(Bytes(a[3]), "3");
}

TEST(DynArray, AddEmptyAfterContents)
{
    Strings a;
    a.Add("keep");
    // The reference returned is to the last of the new elements: one element before plus two added
    // gives index 2.
    Str &added = a.AddEmpty(2);
    EXPECT_EQ(a.Count, 3u);
    EXPECT_EQ(&added, &a[2]);
    EXPECT_EQ(Contents(a), (std::vector<std::string>{"keep", "", ""}));
}

TEST(DynArray, SetCapacityKeepsContents)
{
    Strings a = Numbered(3);
    a.SetCapacity(200);
    EXPECT_EQ(a.Capacity, 200u);
    EXPECT_EQ(Contents(a), (std::vector<std::string>{"0", "1", "2"}));
    // Shrinking exactly to Count is allowed and leaves no spare slot, so the next Add has to grow.
    a.SetCapacity(3);
    EXPECT_EQ(a.Capacity, 3u);
    EXPECT_EQ(Contents(a), (std::vector<std::string>{"0", "1", "2"}));
    a.Add("3");
    // Growth adds 64 to the current capacity and does not round to a multiple of 64: 3 + 64 = 67.
    EXPECT_EQ(a.Capacity, 67u);
}

TEST(DynArray, CopiesAreExactAndIndependent)
{
    Strings source = Numbered(70);
    Strings copy(source);
    EXPECT_EQ(copy.Count, 70u);
    // A copy is allocated for Count elements, not for the source's capacity, which is 128 after 70
    // single adds.
    EXPECT_EQ(copy.Capacity, 70u);
    EXPECT_EQ(Contents(copy), Contents(source));
    copy[0] += "changed";
    copy[1].Clear();
    EXPECT_EQ(Bytes(source[0]), "0");
    EXPECT_EQ(Bytes(source[1]), "1");
    EXPECT_NE(copy[2].Buffer(), source[2].Buffer());

    // Starts larger than the source, so the assignment must drop the 30 surplus elements and the
    // capacity of 128.
    Strings assigned = Numbered(100);
    assigned = source;
    EXPECT_EQ(assigned.Capacity, 70u);
    EXPECT_EQ(Contents(assigned), Contents(source));
    assigned[5] = "other";
    EXPECT_EQ(Bytes(source[5]), "5");

    const Strings empty;
    assigned = empty;
    EXPECT_EQ(assigned.Items, nullptr);
    EXPECT_EQ(assigned.Capacity, 0u);
}

TEST(DynArray, SelfAssignmentChangesNothing)
{
    Strings a = Numbered(65);
    Str *items = a.Items;
    const char *buffer = a[10].Buffer();
    Strings &alias = a;
    // The source is the target itself, so releasing the old elements first would destroy what is
    // to be copied. The unchanged pointers and the capacity of 128 show that nothing was
    // reallocated; a real copy would have 65.
    a = alias;
    EXPECT_EQ(a.Items, items);
    EXPECT_EQ(a.Count, 65u);
    EXPECT_EQ(a.Capacity, 128u);
    EXPECT_EQ(a[10].Buffer(), buffer);
    EXPECT_EQ(Bytes(a[64]), "64");
}

TEST(DynArray, ClearReleasesStorage)
{
    Strings a = Numbered(10);
    a.Clear();
    EXPECT_EQ(a.Items, nullptr);
    EXPECT_EQ(a.Count, 0u);
    EXPECT_EQ(a.Capacity, 0u);
    a.Add("again");
    EXPECT_EQ(a.Capacity, 64u);
}

namespace {
struct CThing {
    int Value;
};
} // namespace

// Pointer elements are plain storage: the array never deletes what they
// point to (these point at the stack, so a delete would be caught).
TEST(DynArray, PointerElementsAreNotOwned)
{
    // 65 is one more than the first step holds, so the pointers also go through a growth.
    CThing things[65];
    TDynArray<CThing *> a;
    for (int i = 0; i < 65; ++i) {
        things[i].Value = i;
        a.Add(&things[i]);
    }
    EXPECT_EQ(a.Count, 65u);
    EXPECT_EQ(a.Capacity, 128u);
    TDynArray<CThing *> copy(a);
    EXPECT_EQ(copy.Capacity, 65u);
    EXPECT_EQ(copy[64], &things[64]);
    // The copy has its own slots: overwriting one leaves the slot in the original, although both
    // pointed at the same object.
    copy[0] = nullptr;
    EXPECT_EQ(a[0], &things[0]);
    a.Clear();
    EXPECT_EQ(a.Items, nullptr);
    EXPECT_EQ(things[64].Value, 64);

    TDynArray<const char *> texts;
    texts.Add("literal");
    EXPECT_STREQ(texts.Last(), "literal");
}

TEST(Split, Pieces)
{
    const struct {
        const char *name;
        Str text;
        char separator;
        // With collapsing, a run of separators counts as one, but the ends are not trimmed:
        // "a,,,,b," gives "a", "b" and a last empty piece. Without it, n separators give n + 1
        // pieces, so even an empty string yields one empty piece.
        bool collapseRuns;
        std::vector<std::string> pieces;
    } cases[] = {
        {"plain", "a,b,c", ',', false, {"a", "b", "c"}},
        {"double separator", "a,,b", ',', false, {"a", "", "b"}},
        {"double separator collapsed", "a,,b", ',', true, {"a", "b"}},
        {"long run collapsed", "a,,,,b,", ',', true, {"a", "b", ""}},
        {"ends collapsed", ",a,", ',', true, {"", "a", ""}},
        {"ends", ",a,", ',', false, {"", "a", ""}},
        {"leading run collapsed", ",,a", ',', true, {"", "a"}},
        {"empty string", "", ',', false, {""}},
        {"empty string collapsed", "", ',', true, {""}},
        {"single separator", ",", ',', false, {"", ""}},
        {"single separator collapsed", ",", ',', true, {"", ""}},
        {"no separator", "abc", ',', false, {"abc"}},
        {"other separators kept", "a/b\\c", '/', false, {"a", "b\\c"}},
    };
    for (const auto &c : cases) {
        const Strings pieces = c.text.Split(c.separator, c.collapseRuns);
        EXPECT_EQ(Contents(pieces), c.pieces) << c.name;
        EXPECT_EQ(pieces.Capacity, pieces.Count) << c.name;
        for (uint32_t i = 0; i < pieces.Count; ++i) {
            // Empty pieces must not hold an allocation of their own.
            if (pieces[i].Length() == 0) {
                EXPECT_EQ(pieces[i].Buffer(), nullptr) << c.name << " piece " << i;
            }
        }
    }
}

TEST(Split, ManyPiecesStayExact)
{
    Str text;
    for (int i = 0; i < 99; ++i)
        text += ';';
    // 99 separators make 100 pieces, more than one growth step. Adding them one by one would end
    // at a capacity of 128, so the exact 100 shows the array is sized to the number of pieces.
    const Strings pieces = text.Split(';', false);
    EXPECT_EQ(pieces.Count, 100u);
    EXPECT_EQ(pieces.Capacity, 100u);
}

TEST(SplitLines, LineEnds)
{
    // Lines end at LF, and a single CR at the end of a line is dropped, also on a last line
    // without LF. For "a\r\r\n" the first line is therefore "a\r", and the LF starts a final empty
    // line.
    const struct {
        const char *name;
        Str text;
        std::vector<std::string> lines;
    } cases[] = {
        {"LF", "one\ntwo", {"one", "two"}},
        {"CR LF and final LF", "one\r\ntwo\n", {"one", "two", ""}},
        {"CR LF alone", "\r\n", {"", ""}},
        {"empty", "", {""}},
        {"CR alone on a line", "a\n\r\nb", {"a", "", "b"}},
        {"inner CR stays", "a\rb\r\n", {"a\rb", ""}},
        {"final CR without LF", "a\r", {"a"}},
        {"only the last CR goes", "a\r\r\n", {"a\r", ""}},
    };
    for (const auto &c : cases) {
        Strings lines = Numbered(3); // earlier contents are replaced
        SplitLines(c.text, lines);
        EXPECT_EQ(Contents(lines), c.lines) << c.name;
        for (uint32_t i = 0; i < lines.Count; ++i) {
            if (lines[i].Length() == 0) {
                // Asks only that CStr() gives a readable empty string, whether or not the line has
                // a buffer.
                EXPECT_STREQ(lines[i].CStr(), "") << c.name;
            }
        }
    }
}
