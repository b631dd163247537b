// Tests of controls and their windows: alignment, windows made when first needed, folded paints,
// destroy and resize messages, and exceptions from handlers shown while events go on.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/Control.h"
#include "toolkit/Exception.h"
#include "toolkit/Form.h"
#include "toolkit/MessageBox.h"
#include "support/EventWait.h"

namespace {

struct TBounds {
    int Left, Top, Width, Height;
    bool operator==(const TBounds &other) const
    {
        return Left == other.Left && Top == other.Top && Width == other.Width && Height == other.Height;
    }
};

// Lets a failed comparison print the four numbers instead of raw bytes.
std::ostream &operator<<(std::ostream &out, const TBounds &b)
{
    return out << "(" << b.Left << ", " << b.Top << ", " << b.Width << ", " << b.Height << ")";
}

TBounds BoundsOf(const TControl *control)
{
    return {control->Left(), control->Top(), control->Width(), control->Height()};
}

struct TChildLayout {
    TAlign Align;
    TBounds Initial;
    bool Visible;
};

// Both lists of expected bounds follow the order of Children and need one entry for each child,
// because the test reads them by the child's index.
struct TAlignCase {
    const char *Name;
    std::vector<TChildLayout> Children;
    std::vector<TBounds> At300x200;
    std::vector<TBounds> At200x100;
};

TEST(Control, AlignedChildrenFollowTheParentsClientArea)
{
    // Bands keep one initial measure and stretch along the other: a top band of 10 by 30 becomes
    // 300 by 30. With side bands of 40 and 50, the client gets 300 - 90 = 210. When bands exceed
    // the parent they overlap: the bottom one starts at 200 - 150 = 50, and the client's height
    // stops at 0 instead of going negative.
    const TAlignCase cases[] = {
        {"client fills the parent",
         {{alClient, {5, 5, 10, 10}, true}},
         {{0, 0, 300, 200}},
         {{0, 0, 200, 100}}},
        {"top band, then client",
         {{alTop, {0, 0, 10, 30}, true}, {alClient, {0, 0, 0, 0}, true}},
         {{0, 0, 300, 30}, {0, 30, 300, 170}},
         {{0, 0, 200, 30}, {0, 30, 200, 70}}},
        {"bottom, left and right bands around the client",
         {{alBottom, {0, 0, 10, 20}, true},
          {alLeft, {0, 0, 40, 10}, true},
          {alRight, {0, 0, 50, 10}, true},
          {alClient, {0, 0, 0, 0}, true}},
         {{0, 180, 300, 20}, {0, 0, 40, 180}, {250, 0, 50, 180}, {40, 0, 210, 180}},
         {{0, 80, 200, 20}, {0, 0, 40, 80}, {150, 0, 50, 80}, {40, 0, 110, 80}}},
        {"a hidden control takes no room",
         {{alTop, {0, 0, 10, 30}, false}, {alClient, {0, 0, 0, 0}, true}},
         {{0, 0, 10, 30}, {0, 0, 300, 200}},
         {{0, 0, 10, 30}, {0, 0, 200, 100}}},
        {"unaligned keeps its bounds",
         {{alNone, {5, 6, 7, 8}, true}},
         {{5, 6, 7, 8}},
         {{5, 6, 7, 8}}},
        {"bands larger than the parent leave the client empty",
         {{alTop, {0, 0, 0, 150}, true}, {alBottom, {0, 0, 0, 150}, true}, {alClient, {0, 0, 0, 0}, true}},
         {{0, 0, 300, 150}, {0, 50, 300, 150}, {0, 150, 300, 0}},
         {{0, 0, 200, 150}, {0, -50, 200, 150}, {0, 150, 200, 0}}},
    };
    for (const TAlignCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TWinControl parent(nullptr);
        parent.SetBounds(0, 0, 300, 200);
        std::vector<TWinControl *> children;
        // Bounds, visibility and alignment are set before the parent, so the first layout already
        // sees their final values. The parent owns the children and frees them at the end of each
        // case.
        for (const TChildLayout &layout : c.Children) {
            auto *child = new TWinControl(&parent);
            child->SetBounds(layout.Initial.Left, layout.Initial.Top, layout.Initial.Width, layout.Initial.Height);
            child->SetVisible(layout.Visible);
            child->SetAlign(layout.Align);
            child->SetParent(&parent);
            children.push_back(child);
        }
        for (size_t i = 0; i < children.size(); ++i)
            EXPECT_EQ(BoundsOf(children[i]), c.At300x200[i]) << "child " << i;
        // The new layout is expected as soon as this returns; no messages are processed before the
        // checks.
        parent.SetClientSize(200, 100);
        for (size_t i = 0; i < children.size(); ++i)
            EXPECT_EQ(BoundsOf(children[i]), c.At200x100[i]) << "child " << i;
    }
}

// Logs the messages it gets.
class TLoggingControl : public TWinControl {
public:
    TLoggingControl(TComponent *owner, std::string name, std::vector<std::string> &log)
        : TWinControl(owner), Log(log)
    {
        SetName(std::move(name));
    }
    // The window is destroyed here, while this class's Dispatch is still in effect. Left to the
    // base destructor, the destroy message would reach only TWinControl's Dispatch and would not
    // be logged.
    ~TLoggingControl() override { DestroyHandle(); }

    void Dispatch(TMessage &message) override
    {
        switch (message.Msg) {
        case WM_PAINT: Log.push_back(Name() + " paint"); break;
        case WM_ERASEBKGND: Log.push_back(Name() + " erase"); break;
        case WM_DESTROY: Log.push_back(Name() + " destroy"); break;
        case WM_SIZE:
            // The new width is packed as the x part of LParam and the height as the y part.
            Log.push_back(Name() + " size " + std::to_string(PointParamX(message.LParam)) + "x" +
                          std::to_string(PointParamY(message.LParam)));
            break;
        default: break;
        }
        // The paint is logged before the exception, so failed paints count too. The throw skips
        // the base class's handling of this message.
        if (message.Msg == WM_PAINT && ThrowOnPaint)
            throw Exception("paint failed");
        TWinControl::Dispatch(message);
    }

    bool ThrowOnPaint = false;

private:
    std::vector<std::string> &Log;
};

size_t CountOf(const std::vector<std::string> &log, const std::string &entry)
{
    return size_t(std::count(log.begin(), log.end(), entry));
}

class WindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        Form = std::make_unique<TForm>(nullptr);
        Form->SetBounds(60, 60, 300, 200);
        // The form is both owner and parent: as owner it frees the child, as parent it holds the
        // child's window. Child is therefore a plain pointer.
        Child = new TLoggingControl(Form.get(), "child", Log);
        Child->SetBounds(10, 10, 100, 50);
        Child->SetParent(Form.get());
    }

    void ShowAndSettle()
    {
        Form->Show();
        // Showing a window takes effect through later events, so this waits for the first paint,
        // then handles what is still queued. Clearing the log afterwards keeps start-up messages
        // out of the tests' counts.
        ASSERT_TRUE(WaitUntil([&] { return Child->Exposed() && CountOf(Log, "child paint") > 0; }));
        Application->ProcessMessages();
        Log.clear();
    }

    // Declared before Form so that it is destroyed after it; the child's destructor still writes
    // to the log.
    std::vector<std::string> Log;
    std::unique_ptr<TForm> Form;
    TLoggingControl *Child = nullptr;
};

TEST_F(WindowTest, WindowsAreMadeWhenFirstNeeded)
{
    EXPECT_FALSE(Form->HandleAllocated());
    EXPECT_FALSE(Child->HandleAllocated());
    EXPECT_EQ(Child->NativeWindowId(), 0u);
    Child->Invalidate(); // no window, nothing to paint
    Application->ProcessMessages();
    EXPECT_TRUE(Log.empty());
    // Making the child's window makes its parent's first.
    Child->HandleNeeded();
    EXPECT_TRUE(Form->HandleAllocated());
    EXPECT_NE(Child->Handle(), nullptr);
    // Making a window does not show it; that takes a separate call such as Show.
    EXPECT_FALSE(Child->Showing());
}

TEST_F(WindowTest, InvalidationsFoldIntoOneEraseThenPaint)
{
    ShowAndSettle();
    for (int i = 0; i < 4; ++i)
        Child->Invalidate();
    ASSERT_TRUE(WaitUntil([&] { return CountOf(Log, "child paint") > 0; }));
    // Handles whatever is left in the queue, so a second paint from the four requests would appear
    // in the log.
    Application->ProcessMessages();
    EXPECT_EQ(Log, (std::vector<std::string>{"child erase", "child paint"}));

    // Update paints at once what is due, and nothing when nothing is.
    Log.clear();
    Child->Invalidate();
    Child->Update();
    EXPECT_EQ(Log, (std::vector<std::string>{"child erase", "child paint"}));
    // Nothing is due any more, so neither this call nor the queue may paint again; the count stays
    // at the one paint made by the first Update.
    Child->Update();
    Application->ProcessMessages();
    EXPECT_EQ(CountOf(Log, "child paint"), 1u);
}

TEST_F(WindowTest, DestroyingAWindowSendsDestroyToItAndItsChildrenAndTheyCanBeMadeAgain)
{
    // A control without a parent serves as a top-level window here, so that its own messages are
    // logged as well.
    auto *form = new TLoggingControl(nullptr, "top", Log);
    form->SetBounds(80, 80, 200, 150);
    auto *inner = new TLoggingControl(form, "inner", Log);
    inner->SetBounds(0, 0, 50, 50);
    inner->SetParent(form);
    form->Show();
    ASSERT_TRUE(WaitUntil([&] { return inner->Exposed(); }));
    HWND before = inner->Handle();
    ASSERT_NE(before, nullptr);
    Log.clear();

    form->DestroyHandle();
    // The parent gets its message before its child. The control objects survive and lose only
    // their windows.
    EXPECT_EQ(Log, (std::vector<std::string>{"top destroy", "inner destroy"}));
    EXPECT_FALSE(form->HandleAllocated());
    EXPECT_FALSE(inner->HandleAllocated());

    form->RecreateWnd(); // nothing to recreate without a window
    EXPECT_FALSE(form->HandleAllocated());
    // Making the parent's window again also makes those of its children, so inner needs no call of
    // its own.
    form->HandleNeeded();
    EXPECT_TRUE(inner->HandleAllocated());

    // Freeing the control frees its window and its children.
    Log.clear();
    delete form;
    // Exactly one message each: inner loses its window together with top, so its own destructor
    // finds no window left to destroy.
    EXPECT_EQ(CountOf(Log, "top destroy"), 1u);
    EXPECT_EQ(CountOf(Log, "inner destroy"), 1u);
}

TEST_F(WindowTest, ResizingTheWindowSendsSizeAndRealigns)
{
    ShowAndSettle();
    Child->SetAlign(alClient);
    // Setting the alignment on a child that already has a parent moves it at once, without waiting
    // for a message.
    EXPECT_EQ(BoundsOf(Child), (TBounds{0, 0, 300, 200}));
    Log.clear();
    Form->SetClientSize(260, 180);
    ASSERT_TRUE(WaitUntil([&] { return Child->Width() == 260 && Child->Height() == 180; }));
    // At least one, because the window system may report the same size more than once.
    EXPECT_GE(CountOf(Log, "child size 260x180"), 1u);
    // The native window has the new size too.
    EXPECT_TRUE(WaitUntil([&] { return Child->Exposed(); }));
    int x = 0, y = 0;
    // Converts the values in place. The child now sits at the form's client origin, so (0, 0) of
    // both must be the same point on the screen.
    Child->ClientToScreen(x, y);
    int fx = 0, fy = 0;
    Form->ClientToScreen(fx, fy);
    EXPECT_EQ(x, fx);
    EXPECT_EQ(y, fy);
}

TEST_F(WindowTest, AnExceptionFromAHandlerIsShownAndEventsGoOn)
{
    std::vector<TMessageBoxRequest> shown;
    // Requests are collected instead of shown, so no dialog blocks the test. The handler refers to
    // a local vector and must be replaced before that vector goes away.
    TMessageBoxHandler previous = SetMessageBoxHandler([&](const TMessageBoxRequest &r) { shown.push_back(r); });
    const std::string title = Application->Title();
    Application->SetTitle("Window test");
    ShowAndSettle();
    Child->ThrowOnPaint = true;
    Child->Invalidate();
    EXPECT_TRUE(WaitUntil([&] { return !shown.empty(); }));
    Child->ThrowOnPaint = false;
    Child->Invalidate();
    // The failed paint is already one entry, so the second shows that painting works again after
    // the exception.
    EXPECT_TRUE(WaitUntil([&] { return CountOf(Log, "child paint") >= 2; }));
    // The handler and title are restored before the ASSERT below, which would leave the test at
    // once on failure.
    SetMessageBoxHandler(previous);
    Application->SetTitle(title);
    // One failed paint gives one message box, with the exception's text and the application's
    // title as caption.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Text, "paint failed");
    EXPECT_EQ(shown[0].Caption, "Window test");
    EXPECT_EQ(shown[0].Kind, mkError);
}

} // namespace
