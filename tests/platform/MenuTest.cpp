// Tests of menus: sub-items and shortcut lookup, and real popups opened by the right button, running
// the chosen item after closing, and surviving being freed while open.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "glview/OpenGLViewport.h"
#include "toolkit/Form.h"
#include "toolkit/Menu.h"
#include "toolkit/Timer.h"
#include "support/EventWait.h"

namespace {

// Creates one item, hands it to owner and appends it to the menu's root item, so the order of
// calls fixes each item's index. The click handler copies caption but only refers to clicked,
// which must therefore still exist whenever an item is clicked. Afterwards that list shows which
// items ran, and in what order.
TMenuItem *AddItem(TPopupMenu *menu, TComponent *owner, const std::string &caption, TShortCut value,
                   std::vector<std::string> &clicked)
{
    auto *item = new TMenuItem(owner);
    item->SetCaption(caption);
    item->SetShortCut(value);
    item->SetOnClick([&clicked, caption](TObject *) { clicked.push_back(caption); });
    menu->Items()->Add(item);
    return item;
}

TEST(Menu, ItemsHoldSubItemsAndShortCutsFindEnabledItems)
{
    std::vector<std::string> clicked;
    TComponent owner(nullptr);
    auto *menu = new TPopupMenu(&owner);
    // 16470 is 0x4056: 0x4000 for Ctrl plus 0x56, the code of the letter V.
    TMenuItem *paste = AddItem(menu, &owner, "&Paste", 16470, clicked);
    TMenuItem *bar = AddItem(menu, &owner, "-", 0, clicked);
    TMenuItem *off = AddItem(menu, &owner, "&Off", 'O', clicked);
    off->SetEnabled(false);
    TMenuItem *sub = AddItem(menu, &owner, "&More", 0, clicked);
    // Built by hand because AddItem would append it to the root item; this one has to sit a level
    // deeper, under sub.
    auto *inner = new TMenuItem(&owner);
    inner->SetCaption("&Inner");
    inner->SetShortCut('I');
    inner->SetOnClick([&](TObject *) { clicked.push_back("&Inner"); });
    sub->Add(inner);

    EXPECT_TRUE(bar->IsLine());
    EXPECT_FALSE(paste->IsLine());
    EXPECT_EQ(menu->Items()->Count(), 4);
    EXPECT_EQ(inner->Parent(), sub);
    EXPECT_EQ(menu->Items()->IndexOf(off), 2);

    // IsShortCut also clicks the enabled item it finds, so these calls are what fill clicked. 'I'
    // is found although inner lies below the root, and a plain 'V' must not match 16470, because
    // Ctrl is part of the value.
    EXPECT_TRUE(menu->IsShortCut(16470));
    EXPECT_TRUE(menu->IsShortCut('I'));
    EXPECT_TRUE(menu->IsShortCut('O')); // taken, but the disabled item does nothing
    EXPECT_FALSE(menu->IsShortCut('V'));
    EXPECT_FALSE(menu->IsShortCut(scNone));
    EXPECT_EQ(clicked, (std::vector<std::string>{"&Paste", "&Inner"}));

    // A parent item frees its sub-items, which leave their owner.
    const int owned = owner.ComponentCount();
    delete sub;
    EXPECT_EQ(owner.ComponentCount(), owned - 2);
    EXPECT_EQ(menu->Items()->Count(), 3);
}

// A shown form with a viewport filling it and a six-item popup menu attached to the form. The raw
// pointers are owned by Form. Poll is declared after Form and so is destroyed before it, which
// ends the polling before the menu goes.
class PopupTest : public testing::Test {
protected:
    void SetUp() override
    {
        Form = std::make_unique<TForm>(nullptr);
        Form->SetCaption("popup test");
        Form->SetBounds(200, 150, 320, 240);
        Viewport = new TOpenGLViewport(Form.get());
        Viewport->SetAlign(alClient);
        Viewport->SetParent(Form.get());
        Menu = new TPopupMenu(Form.get());
        Form->SetPopupMenu(Menu);
        AddItem(Menu, Form.get(), "&Paste", 16470, Clicked);
        AddItem(Menu, Form.get(), "-", 0, Clicked);
        AddItem(Menu, Form.get(), "&Tile 2D", 49, Clicked);
        AddItem(Menu, Form.get(), "Scale &Up", 187, Clicked);
        Check = AddItem(Menu, Form.get(), "&Bilinear Filtering", 70, Clicked);
        Check->SetChecked(true);
        AddItem(Menu, Form.get(), "&About...", 0, Clicked);
        Form->Show();
        // The real pointer and key events sent by xdotool need a window that is on screen and
        // active. A failed assertion here makes GoogleTest skip the test body.
        ASSERT_TRUE(WaitUntil([&] { return Viewport->Exposed(); }));
        ASSERT_EQ(RunWhileHandlingEvents("xdotool windowactivate --sync " + std::to_string(Form->NativeWindowId())), 0);
    }

    // Runs Action once the menu is open (a timer polls for it from inside
    // the menu's own event loop).
    void WhenOpen(std::function<void()> action)
    {
        // Call this before opening the menu: Popup does not return until the menu has closed, so
        // only the timer gets a chance to act in between. A second call replaces the earlier
        // timer.
        Poll = std::make_unique<TTimer>(nullptr);
        Poll->SetInterval(10);
        Poll->SetOnTimer([this, action](TObject *) {
            if (!Menu->IsOpen())
                return;
            // Disabled before the action so that it runs only once. It also keeps later ticks from
            // reading Menu after an action that deletes it.
            Poll->SetEnabled(false);
            action();
        });
    }

    std::unique_ptr<TForm> Form;
    TOpenGLViewport *Viewport = nullptr;
    TPopupMenu *Menu = nullptr;
    TMenuItem *Check = nullptr;
    std::unique_ptr<TTimer> Poll;
    std::vector<std::string> Clicked;
};

TEST_F(PopupTest, RightButtonReleaseOpensTheMenuAtThePointerAfterOnPopup)
{
    std::vector<std::string> events;
    Menu->SetOnPopup([&](TObject *sender) {
        events.push_back(Menu->IsOpen() ? "OnPopup while open" : "OnPopup");
        EXPECT_EQ(sender, Menu);
        Check->SetChecked(false); // what the menu shows comes after this
    });
    std::vector<TPopupMenu::TShownItem> shown;
    // The items are read while the menu is open, then the menu is closed from inside its own loop;
    // without CloseMenu it would wait for a user.
    WhenOpen([&] {
        events.push_back("open");
        shown = Menu->ShownItems();
        Menu->CloseMenu();
    });
    // The release (not the press) of the right button opens it.
    ASSERT_EQ(RunWhileHandlingEvents("xdotool mousemove --window " + std::to_string(Form->NativeWindowId()) +
                                     " 50 60 mousedown 3"),
              0);
    // Handles whatever the press has queued, so that the check for no events is not merely too
    // early.
    Application->ProcessMessages();
    EXPECT_TRUE(events.empty());
    ASSERT_EQ(RunWhileHandlingEvents("xdotool mouseup 3"), 0);
    // Waits for the closing as well, since \"open\" is recorded before CloseMenu is called.
    ASSERT_TRUE(WaitUntil([&] { return events.size() >= 2 && !Menu->IsOpen(); }));
    EXPECT_EQ(events, (std::vector<std::string>{"OnPopup", "open"}));
    EXPECT_TRUE(Clicked.empty());
    // The viewport has no menu of its own; the request went on to the form.
    EXPECT_EQ(Menu->PopupComponent(), Form.get());

    // The pointer was moved to 50, 60 within the window, so the popup point must be that same
    // place in screen coordinates.
    int x = 50, y = 60;
    Form->ClientToScreen(x, y);
    int px = 0, py = 0;
    Menu->PopupPoint(px, py);
    EXPECT_EQ(px, x);
    EXPECT_EQ(py, y);

    ASSERT_EQ(shown.size(), 6u);
    const struct {
        const char *Text;
        const char *ShortCut;
        bool Separator;
    } expected[] = {{"&Paste", "Ctrl+V", false}, {"", "", true},        {"&Tile 2D", "1", false},
                    {"Scale &Up", "=", false},   {"&Bilinear Filtering", "F", false}, {"&About...", "", false}};
    for (size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(expected[i].Text);
        EXPECT_EQ(shown[i].Separator, expected[i].Separator);
        if (!expected[i].Separator) {
            EXPECT_EQ(shown[i].Text, expected[i].Text);
            EXPECT_EQ(shown[i].ShortCutText, expected[i].ShortCut);
        }
        EXPECT_FALSE(shown[i].Checked) << "OnPopup cleared the only check mark";
    }
}

TEST_F(PopupTest, ChoosingAnItemRunsItAfterTheMenuHasClosed)
{
    // The key is sent from a thread of its own because std::system blocks until xdotool ends,
    // while the timer callback has to return for the menu's loop to go on.
    std::thread keys;
    // Starts as true so that a handler that never runs fails the check too.
    bool openWhenClicked = true;
    WhenOpen([&] {
        // The mnemonic of "&Tile 2D", typed into the open menu.
        keys = std::thread([] { (void)std::system("xdotool key t"); });
    });
    // Index 2 counts the separator: \"&Paste\" is 0, the line is 1. The new handler replaces the
    // one from AddItem.
    Menu->Items()->Items(2)->SetOnClick([&](TObject *) {
        Clicked.push_back("&Tile 2D");
        openWhenClicked = Menu->IsOpen();
    });
    int x = 30, y = 30;
    Form->ClientToScreen(x, y);
    Menu->Popup(x, y);
    // The thread exists only if the menu opened. Destroying it unjoined would end the program.
    if (keys.joinable())
        keys.join();
    EXPECT_EQ(Clicked, (std::vector<std::string>{"&Tile 2D"}));
    EXPECT_FALSE(openWhenClicked);
    EXPECT_TRUE(Check->Checked()) << "choosing an item leaves the check marks alone";
}

TEST_F(PopupTest, AMenuFreedWhileOpenIsLetGo)
{
    WhenOpen([&] { delete Menu; });
    int x = 30, y = 30;
    Form->ClientToScreen(x, y);
    TPopupMenu *menu = Menu;
    menu->Popup(x, y); // returns once the menu is gone; nothing of it is used after
    Menu = nullptr;
    // The form must have dropped its pointer to the deleted menu, or a later right click would
    // reach freed memory.
    EXPECT_EQ(Form->PopupMenu(), nullptr);
    EXPECT_TRUE(Clicked.empty());
}

} // namespace
