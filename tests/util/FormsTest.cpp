// Tests of the form conveniences: modal forms centred on their owner and closed from their own event
// loop, and full-row selection before and after the list has a window.
#include <gtest/gtest.h>

#include <functional>

#include "toolkit/Application.h"
#include "toolkit/Exception.h"
#include "toolkit/Form.h"
#include "toolkit/ListView.h"
#include "toolkit/Timer.h"
#include "support/EventWait.h"
#include "util/Forms.h"

namespace {

// Runs `action` on the form once it is up on the screen, from the event
// loop of its modal run, so that no test waits for a person.
class TWhenShown {
public:
    TWhenShown(TForm &form, std::function<void()> action) : Timer(nullptr)
    {
        Timer.SetInterval(10);
        Timer.SetOnTimer([this, &form, action](TObject *) {
            if (!form.Exposed())
                return;
            Timer.SetEnabled(false);
            action();
        });
    }

private:
    TTimer Timer;
};

TEST(ShowModalCentered, CentresTheFormOnItsOwnerAndReturnsItsModalResult)
{
    struct TCase {
        const char *Name;
        int OwnerLeft, OwnerTop, OwnerWidth, OwnerHeight;
        int FormWidth, FormHeight;
        int Left, Top;
    };
    const TCase cases[] = {
        {"owner wider", 100, 50, 800, 600, 301, 201, 349, 249},
        // The halves drop their remainder towards zero: -101 / 2 is -50
        // and -51 / 2 is -25.
        {"form wider than its owner", 300, 200, 200, 100, 301, 151, 250, 175},
    };
    for (const TCase &c : cases) {
        TForm owner(nullptr);
        owner.SetBounds(c.OwnerLeft, c.OwnerTop, c.OwnerWidth, c.OwnerHeight);
        TForm form(nullptr);
        form.SetBounds(0, 0, c.FormWidth, c.FormHeight);
        int shownLeft = -1, shownTop = -1, screenLeft = -1, screenTop = -1;
        bool wasModal = false;
        const TWhenShown closer(form, [&] {
            shownLeft = form.Left();
            shownTop = form.Top();
            // Where the window really is on the screen.
            screenLeft = screenTop = 0;
            form.ClientToScreen(screenLeft, screenTop);
            wasModal = true;
            form.SetModalResult(mrOk);
        });
        EXPECT_EQ(ShowModalCentered(&owner, &form), mrOk) << c.Name;
        EXPECT_TRUE(wasModal) << c.Name;
        EXPECT_EQ(shownLeft, c.Left) << c.Name;
        EXPECT_EQ(shownTop, c.Top) << c.Name;
        EXPECT_EQ(screenLeft, c.Left) << c.Name;
        EXPECT_EQ(screenTop, c.Top) << c.Name;
        EXPECT_FALSE(form.Visible()) << c.Name << ": the form is hidden once its modal run ends";
    }
}

TEST(ShowModal, ClosingGivesCancelAndOnCloseCanRefuse)
{
    TForm form(nullptr);
    form.SetBounds(200, 200, 240, 120);
    int closes = 0;
    form.SetOnClose([&](TObject *, TCloseAction &action) {
        // The first close is refused: the form stays up and its result is
        // cleared, so the run goes on.
        if (++closes == 1)
            action = caNone;
    });
    int ticks = 0;
    TTimer closer(nullptr);
    closer.SetInterval(10);
    closer.SetOnTimer([&](TObject *) {
        if (!form.Exposed())
            return;
        ++ticks;
        if (ticks == 1) {
            form.SetModalResult(mrYes);
        } else if (ticks == 2) {
            EXPECT_EQ(form.ModalResult(), mrNone);
            EXPECT_TRUE(form.Visible());
            form.Close();
        }
    });
    EXPECT_EQ(form.ShowModal(), mrCancel);
    closer.SetEnabled(false);
    EXPECT_EQ(closes, 2);
    EXPECT_FALSE(form.Visible());

    // A visible form cannot become modal. Each step is let take effect on
    // the screen before the next: a show and hide in quick succession can
    // leave the window manager's answers to them arriving late.
    form.Show();
    ASSERT_TRUE(WaitUntil([&] { return form.Exposed(); })) << "the shown form was never exposed";
    EXPECT_THROW(form.ShowModal(), Exception);
    form.Hide();
    ASSERT_TRUE(WaitUntil([&] { return !form.Exposed(); })) << "the hidden form stays exposed";

    // After a modal run the form shows as an ordinary window again.
    const TWhenShown again(form, [&] { form.SetModalResult(mrNo); });
    EXPECT_EQ(form.ShowModal(), mrNo);
}

TEST(ShowModal, AFormFreedWhileUpEndsItsRun)
{
    auto *form = new TForm(nullptr);
    form->SetBounds(200, 200, 240, 120);
    const TWhenShown killer(*form, [&] { delete form; });
    EXPECT_EQ(form->ShowModal(), mrCancel);
}

TEST(SetFullRowSelect, TurnsOnRowSelectionAndReturnsThePreviousStyle)
{
    TForm form(nullptr);
    form.SetBounds(100, 100, 300, 200);
    auto *list = new TListView(&form);
    list->SetParent(&form);
    list->SetBounds(0, 0, 300, 200);
    list->AddColumn("Name");
    list->AddColumn("Size");
    list->AddItem("brick", {"64"});
    list->AddItem("wood", {"128"});
    form.Show();
    ASSERT_TRUE(WaitUntil([&] { return form.Exposed(); }));
    ASSERT_TRUE(list->HandleAllocated());

    EXPECT_FALSE(list->RowSelect());
    EXPECT_EQ(SetFullRowSelect(list), 0u);
    EXPECT_TRUE(list->RowSelect());
    EXPECT_EQ(list->Perform(LVM_GETEXTENDEDLISTVIEWSTYLE), intptr_t(LVS_EX_FULLROWSELECT));

    // Other bits stay, and a second call changes nothing.
    list->Perform(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, 0x5);
    EXPECT_FALSE(list->RowSelect());
    EXPECT_EQ(SetFullRowSelect(list), 0x5u);
    EXPECT_EQ(SetFullRowSelect(list), 0x25u);
    EXPECT_EQ(list->Perform(LVM_GETEXTENDEDLISTVIEWSTYLE), 0x25);
    EXPECT_TRUE(list->RowSelect());

    // The style outlives the window: a new window takes it on.
    list->RecreateWnd();
    EXPECT_TRUE(list->RowSelect());
    EXPECT_EQ(list->ItemCount(), 2);
}

TEST(SetFullRowSelect, WorksBeforeTheListHasAWindow)
{
    TForm form(nullptr);
    auto *list = new TListView(&form);
    list->SetParent(&form);
    EXPECT_EQ(SetFullRowSelect(list), 0u);
    EXPECT_TRUE(list->RowSelect());
    form.HandleNeeded();
    ASSERT_TRUE(list->HandleAllocated());
    EXPECT_TRUE(list->RowSelect());
}

} // namespace
