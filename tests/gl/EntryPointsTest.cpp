// Tests of GL entry-point resolution with replaced system services (odd driver answers, the library
// fallback loaded once, unknown names) and on a real context.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <map>
#include <string>
#include <vector>

#include "gl/EntryPoints.h"
#include "platform/OffscreenGL.h"

namespace {

// The names in the order InitGLEntryPoints is expected to ask for them. FourPointers, Saved and
// the fake addresses follow the same order, so index 1 means glGenTextures throughout; a change to
// one list has to be made in the others too.
const std::vector<std::string> FourNames = {"glBindTexture", "glGenTextures", "glDeleteTextures",
                                            "glPolygonOffset"};

// Makes a pointer out of a bare number. The tests compare such pointers and do not call them, so
// values that no function could have, such as 1 or UINTPTR_MAX, are fine here.
TGLProc FakeAddress(uintptr_t value) { return reinterpret_cast<TGLProc>(value); }

// The four entry points have different function types. Casting each to TGLProc lets them share one
// vector and be compared with the fake addresses.
template <typename Pointer>
TGLProc AsProc(Pointer pointer)
{
    return reinterpret_cast<TGLProc>(pointer);
}

// Copies the globals as they stand at the moment of the call, so take it after InitGLEntryPoints
// has run.
std::vector<TGLProc> FourPointers()
{
    return {AsProc(pglBindTexture), AsProc(pglGenTextures), AsProc(pglDeleteTextures), AsProc(pglPolygonOffset)};
}

// Process-wide entry-point state, saved and cleared around each test, and a
// scripted driver and library in place of the system's.
class EntryPointsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Everything global is copied before ClearState and the new services overwrite it; with
        // the order turned round, TearDown would put back nulls.
        SavedServices = GLProcServices();
        Saved = {AsProc(pglBindTexture), AsProc(pglGenTextures), AsProc(pglDeleteTextures), AsProc(pglPolygonOffset)};
        SavedLoaded = EntryPointsLoaded;
        SavedLibrary = OpenGLLibrary;
        SavedLoads = OpenGLLibraryLoads;
        ClearState();
        // The callbacks hold this and look at the fixture's maps and handle only when called, so a
        // test can still change the answers after SetUp. They must not outlive the fixture, which
        // is why TearDown replaces them.
        GLProcServices() = TGLProcServices{
            [this](const char *name) {
                DriverAsked.push_back(name);
                // A lookup with find leaves the map as it was; a name without an entry is answered
                // with null, as an unknown function would be.
                auto it = DriverAnswers.find(name);
                return it == DriverAnswers.end() ? nullptr : it->second;
            },
            [this](const char *file) {
                LoadedFiles.push_back(file);
                return LibraryHandle;
            },
            [this](void *library, const char *name) {
                LibraryAsked.push_back(name);
                // The symbol search has to receive the very handle that the load returned.
                EXPECT_EQ(library, LibraryHandle);
                auto it = LibraryExports.find(name);
                return it == LibraryExports.end() ? nullptr : it->second;
            }};
    }

    void TearDown() override
    {
        GLProcServices() = SavedServices;
        // Casts each saved pointer back to its own function type; the indexes rely on the order in
        // which SetUp filled Saved.
        pglBindTexture = reinterpret_cast<decltype(pglBindTexture)>(Saved[0]);
        pglGenTextures = reinterpret_cast<decltype(pglGenTextures)>(Saved[1]);
        pglDeleteTextures = reinterpret_cast<decltype(pglDeleteTextures)>(Saved[2]);
        pglPolygonOffset = reinterpret_cast<decltype(pglPolygonOffset)>(Saved[3]);
        EntryPointsLoaded = SavedLoaded;
        OpenGLLibrary = SavedLibrary;
        OpenGLLibraryLoads = SavedLoads;
    }

    // Puts the globals in the state before any lookup. It leaves the scripted answers and the
    // recorded calls alone, so a test that uses it halfway through clears those itself.
    static void ClearState()
    {
        pglBindTexture = nullptr;
        pglGenTextures = nullptr;
        pglDeleteTextures = nullptr;
        pglPolygonOffset = nullptr;
        EntryPointsLoaded = false;
        OpenGLLibrary = nullptr;
        OpenGLLibraryLoads = 0;
    }

    // Every one of the four names exported by the library at 0x2000 + i.
    void LibraryExportsAllFour()
    {
        // Gives 0x2000 to 0x2003. The driver's fakes use other values, so an address alone tells
        // which source a pointer came from.
        for (size_t i = 0; i < FourNames.size(); ++i)
            LibraryExports[FourNames[i]] = FakeAddress(0x2000 + i);
    }

    std::map<std::string, TGLProc> DriverAnswers;
    std::map<std::string, TGLProc> LibraryExports;
    // Only passed around and compared, not dereferenced. A test that sets it to null makes the
    // library load fail.
    void *LibraryHandle = reinterpret_cast<void *>(uintptr_t(0xABC000));
    // One entry for each call, repeats included, so the sizes count calls and the contents show
    // their order.
    std::vector<std::string> DriverAsked, LoadedFiles, LibraryAsked;

private:
    TGLProcServices SavedServices;
    std::vector<TGLProc> Saved;
    bool SavedLoaded = false;
    void *SavedLibrary = nullptr;
    uint8_t SavedLoads = 0;
};

TEST_F(EntryPointsTest, FirstCallResolvesTheFourInOrderAndLaterCallsLookNothingUp)
{
    // Sixteen apart: 0x1000, 0x1010, 0x1020 and 0x1030, so a swapped pair would show.
    for (size_t i = 0; i < FourNames.size(); ++i)
        DriverAnswers[FourNames[i]] = FakeAddress(0x1000 + 16 * i);
    ASSERT_FALSE(GLEntryPointsReady());

    InitGLEntryPoints();
    EXPECT_TRUE(EntryPointsLoaded);
    // Comparing the whole list checks the order and also that no name was asked for twice.
    EXPECT_EQ(DriverAsked, FourNames);
    EXPECT_EQ(FourPointers(), (std::vector<TGLProc>{FakeAddress(0x1000), FakeAddress(0x1010), FakeAddress(0x1020),
                                                    FakeAddress(0x1030)}));
    EXPECT_TRUE(GLEntryPointsReady());

    // The driver would now answer differently; nothing asks it.
    for (auto &answer : DriverAnswers)
        answer.second = FakeAddress(0x9000);
    InitGLEntryPoints();
    EXPECT_EQ(DriverAsked.size(), 4u);
    EXPECT_EQ(FourPointers()[0], FakeAddress(0x1000));
}

TEST_F(EntryPointsTest, DriverAnswersThatAreNoAddressFallBackToTheLibrary)
{
    // Non-null values that still mean failure. On a 64-bit build the last two differ: 0xFFFFFFFF
    // has its upper half clear, while UINTPTR_MAX has all 64 bits set.
    const struct {
        const char *Name;
        uintptr_t Answer;
    } cases[] = {
        {"zero", 0}, {"one", 1}, {"two", 2}, {"three", 3}, {"all bits set", UINTPTR_MAX}, {"32-bit -1", 0xFFFFFFFFu},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // Without this, EntryPointsLoaded from the case before would make InitGLEntryPoints skip
        // the lookups, and the load count would not start from zero.
        ClearState();
        LoadedFiles.clear();
        DriverAnswers.clear();
        LibraryExportsAllFour();
        for (const auto &name : FourNames)
            DriverAnswers[name] = FakeAddress(c.Answer);

        InitGLEntryPoints();
        EXPECT_EQ(FourPointers(), (std::vector<TGLProc>{FakeAddress(0x2000), FakeAddress(0x2001), FakeAddress(0x2002),
                                                        FakeAddress(0x2003)}));
        // Four fallbacks, one load.
        EXPECT_EQ(LoadedFiles, std::vector<std::string>{"libGL.so.1"});
        EXPECT_EQ(OpenGLLibraryLoads, 1);
        EXPECT_EQ(OpenGLLibrary, LibraryHandle);
        EXPECT_TRUE(GLEntryPointsReady());
    }
}

TEST_F(EntryPointsTest, OrdinaryDriverAddressIsUsedWithoutTheLibrary)
{
    // Values right next to the refused ones: 4 follows 3, UINTPTR_MAX - 1 precedes all bits set,
    // and 0x100000000 follows the 32-bit -1. A range check that is off by one would fail here.
    DriverAnswers["glBindTexture"] = FakeAddress(4);
    DriverAnswers["glGenTextures"] = FakeAddress(0x7F0012345670);
    DriverAnswers["glDeleteTextures"] = FakeAddress(UINTPTR_MAX - 1);
    DriverAnswers["glPolygonOffset"] = FakeAddress(0x100000000);
    // The library could answer as well, so a needless fallback would show up as an address from
    // 0x2000 on.
    LibraryExportsAllFour();

    InitGLEntryPoints();
    EXPECT_EQ(FourPointers(), (std::vector<TGLProc>{FakeAddress(4), FakeAddress(0x7F0012345670),
                                                    FakeAddress(UINTPTR_MAX - 1), FakeAddress(0x100000000)}));
    EXPECT_TRUE(LoadedFiles.empty());
    EXPECT_TRUE(LibraryAsked.empty());
    EXPECT_EQ(OpenGLLibraryLoads, 0);
    EXPECT_EQ(OpenGLLibrary, nullptr);
}

TEST_F(EntryPointsTest, LibraryIsLoadedOnceForAnyNumberOfFallbacks)
{
    LibraryExportsAllFour();
    DriverAnswers["glGenTextures"] = FakeAddress(0x1000); // only this one from the driver
    InitGLEntryPoints();
    EXPECT_EQ(FourPointers(), (std::vector<TGLProc>{FakeAddress(0x2000), FakeAddress(0x1000), FakeAddress(0x2002),
                                                    FakeAddress(0x2003)}));
    // Direct calls go through the fallback each time, yet the library stays loaded from the first.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(GetGLProcAddress("glPolygonOffset"), FakeAddress(0x2003));
    EXPECT_EQ(LoadedFiles.size(), 1u);
    EXPECT_EQ(OpenGLLibraryLoads, 1);
}

TEST_F(EntryPointsTest, FailedLoadIsNotRetriedAndEveryFallbackYieldsNull)
{
    // The exports are still filled in, so the nulls below can only come from the failed load and
    // not from missing names.
    LibraryHandle = nullptr;
    LibraryExportsAllFour();
    DriverAnswers["glBindTexture"] = FakeAddress(0x1000);

    InitGLEntryPoints();
    EXPECT_TRUE(EntryPointsLoaded);
    EXPECT_EQ(FourPointers(), (std::vector<TGLProc>{FakeAddress(0x1000), nullptr, nullptr, nullptr}));
    EXPECT_EQ(GetGLProcAddress("glGenTextures"), nullptr);
    EXPECT_EQ(GetGLProcAddress("glDeleteTextures"), nullptr);
    EXPECT_EQ(LoadedFiles.size(), 1u);
    // The count records the attempt, not the success: it is 1 while OpenGLLibrary is null, and
    // that is how a failed load can be told from one not yet tried.
    EXPECT_EQ(OpenGLLibraryLoads, 1);
    EXPECT_EQ(OpenGLLibrary, nullptr);
    EXPECT_TRUE(LibraryAsked.empty());
    EXPECT_FALSE(GLEntryPointsReady());
}

TEST_F(EntryPointsTest, NameNobodyKnowsLeavesItsPointerNullAndTheSetNotReady)
{
    LibraryExportsAllFour();
    // The driver has no answers in this test, so now neither source knows this name.
    LibraryExports.erase("glPolygonOffset");
    InitGLEntryPoints();
    EXPECT_EQ(pglPolygonOffset, nullptr);
    EXPECT_NE(pglBindTexture, nullptr);
    EXPECT_FALSE(GLEntryPointsReady());
    // Counted as done all the same.
    EXPECT_TRUE(EntryPointsLoaded);
    // One pointer is still null, but the second call does not try again; the driver has been asked
    // four times in all.
    InitGLEntryPoints();
    EXPECT_EQ(DriverAsked.size(), 4u);
}

// The system's own services, on a real Mesa context.
TEST_F(EntryPointsTest, RealLookupResolvesAllFourOnARealContext)
{
    // Swaps the scripted services for the system's. SetUp has already cleared the pointers, so
    // what is found below comes from the real lookup, and TearDown still restores the saved
    // services.
    GLProcServices() = DefaultGLProcServices();
    TOffscreenGLContext context;
    ASSERT_TRUE(context.Create());
    ASSERT_TRUE(context.MakeCurrent());

    InitGLEntryPoints();
    ASSERT_TRUE(GLEntryPointsReady());

    // The pointers work: a name made, bound, recognised and deleted.
    GLuint name = 0;
    pglGenTextures(1, &name);
    ASSERT_NE(name, 0u);
    pglBindTexture(GL_TEXTURE_2D, name);
    // glGenTextures only reserves a name; it counts as a texture once it has been bound, so this
    // also proves that pglBindTexture worked.
    EXPECT_TRUE(glIsTexture(name));
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLuint(bound), name);
    pglPolygonOffset(1.0f, 2.0f);
    GLfloat units = 0;
    glGetFloatv(GL_POLYGON_OFFSET_UNITS, &units);
    // 2.0 is exact in floating point, so plain equality is enough.
    EXPECT_EQ(units, 2.0f);
    pglBindTexture(GL_TEXTURE_2D, 0);
    pglDeleteTextures(1, &name);
    EXPECT_FALSE(glIsTexture(name));
    // GL keeps an error until it is read, so this one check covers the calls above it.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(EntryPointsTest, RealFallbackFindsTheLibraryExportsWithoutAContext)
{
    GLProcServices() = DefaultGLProcServices();
    // No context current: the driver has nothing to say, the library answers.
    EXPECT_NE(GetGLProcAddress("glBindTexture"), nullptr);
    EXPECT_EQ(GetGLProcAddress("glNoSuchFunctionAnywhere"), nullptr);
    // Two names were looked up, but the library was loaded once.
    EXPECT_EQ(OpenGLLibraryLoads, 1);
    EXPECT_NE(OpenGLLibrary, nullptr);
}

// Calls the default services directly and leaves the process-wide state untouched, so it needs no
// fixture.
TEST(GLProcServices, NullLibraryFindsNothing)
{
    // dlsym would search the whole process for a null handle.
    EXPECT_EQ(DefaultGLProcServices().SymbolLookup(nullptr, "glBindTexture"), nullptr);
    EXPECT_EQ(DefaultGLProcServices().LibraryLoad("libNoSuchLibrary.so.9"), nullptr);
}

} // namespace
