// Tests of forms on the real window system: opening maximised and restoring centred, close actions,
// and closing the main form from the window manager ending the run.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "toolkit/Application.h"
#include "toolkit/Form.h"
#include "toolkit/Timer.h"
#include "support/EventWait.h"

namespace {

// Position and size, not four edges: the right edge is Left + Width.
struct TRect {
    int Left = 0, Top = 0, Width = 0, Height = 0;
};

TRect WindowRectOf(const TForm &form)
{
    TRect r;
    form.GetWindowRect(r.Left, r.Top, r.Width, r.Height);
    return r;
}

TRect WorkArea()
{
    TRect r;
    GetScreenWorkArea(r.Left, r.Top, r.Width, r.Height);
    return r;
}

// Events are handled while xdotool runs, so the forms of this process stay responsive. Its output
// ends in a line break, which is trimmed to leave the bare caption for comparison.
std::string WindowNameOf(unsigned long id)
{
    std::string name;
    RunWhileHandlingEvents("xdotool getwindowname " + std::to_string(id), 20000, &name);
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r'))
        name.pop_back();
    return name;
}

TEST(Form, OpensMaximisedWithItsCaptionAndRestoresCentredAt530By435)
{
    TForm form(nullptr);
    form.SetCaption("Texture Tessellon");
    form.SetBounds(0, 0, 530, 435);
    form.SetPosition(poScreenCenter);
    // State, bounds and position are all set before a window exists. The form has to keep them and
    // apply them when Show creates the window, and must still remember 530 by 435 for the later
    // restore.
    form.SetWindowState(wsMaximized);
    EXPECT_FALSE(form.Visible());
    EXPECT_FALSE(form.HandleAllocated());

    form.Show();
    const TRect area = WorkArea();
    // On a work area no wider than 530 the maximised and restored widths could not be told apart.
    ASSERT_GT(area.Width, 530);
    // The window manager resizes the window in its own time, so the frame is polled until it
    // covers the work area instead of being checked straight after Show.
    ASSERT_TRUE(WaitUntil([&] {
        const TRect frame = WindowRectOf(form);
        return form.Exposed() && frame.Width == area.Width && frame.Height == area.Height;
    })) << "never maximised; the frame is " << WindowRectOf(form).Width << " by " << WindowRectOf(form).Height;
    EXPECT_EQ(form.WindowState(), wsMaximized);
    const TRect frame = WindowRectOf(form);
    EXPECT_EQ(frame.Left, area.Left);
    EXPECT_EQ(frame.Top, area.Top);
    EXPECT_GT(form.Width(), 530);
    EXPECT_EQ(WindowNameOf(form.NativeWindowId()), "Texture Tessellon");

    form.SetWindowState(wsNormal);
    ASSERT_TRUE(WaitUntil([&] { return form.Width() == 530 && form.Height() == 435; }))
        << "restored to " << form.Width() << " by " << form.Height();
    EXPECT_TRUE(WaitUntil([&] { return form.WindowState() == wsNormal; }));
    // Centred on the work area.
    EXPECT_EQ(form.Left(), area.Left + (area.Width - 530) / 2);
    EXPECT_EQ(form.Top(), area.Top + (area.Height - 435) / 2);
}

// A form that says when it is freed.
class TFreedForm : public TForm {
public:
    // The form keeps a reference to the flag, so the flag must outlive it.
    TFreedForm(TComponent *owner, bool &freed) : TForm(owner), Freed(freed) {}
    ~TFreedForm() override { Freed = true; }

private:
    bool &Freed;
};

TEST(Form, TheCloseActionDecidesWhatClosingDoes)
{
    bool freed = false;
    // The form has no owner and the test never deletes it: the caFree step at the end does.
    auto *form = new TFreedForm(nullptr, freed);
    form->SetBounds(100, 100, 200, 150);
    // The handler reads this variable at each close, so every step below sets it before calling
    // Close. The handler also checks that the action arrives as caHide, the default when nobody
    // changes it.
    TCloseAction action = caNone;
    int closes = 0;
    form->SetOnClose([&](TObject *sender, TCloseAction &a) {
        EXPECT_EQ(sender, form);
        EXPECT_EQ(a, caHide);
        a = action;
        ++closes;
    });
    form->Show();
    ASSERT_TRUE(WaitUntil([&] { return form->Exposed(); }));
    ASSERT_NE(Application->MainForm(), form);
    // Compared with the value at the end instead of with false, so the check holds even if the
    // application was terminated earlier in the process.
    const bool terminated = Application->Terminated();

    action = caNone;
    form->Close();
    EXPECT_TRUE(form->Visible());

    action = caMinimize;
    form->Close();
    EXPECT_TRUE(WaitUntil([&] { return form->WindowState() == wsMinimized; }));
    // The form is brought back and exposed again before the next step, so that hiding starts from
    // a form that is really on screen.
    form->SetWindowState(wsNormal);
    ASSERT_TRUE(WaitUntil([&] { return form->Exposed(); }));

    action = caHide;
    form->Close();
    EXPECT_FALSE(form->Visible());
    EXPECT_FALSE(form->Showing());

    form->Show();
    action = caFree;
    form->Close();
    EXPECT_FALSE(freed) << "freed from the event loop, not inside Close";
    EXPECT_TRUE(WaitUntil([&] { return freed; }));
    // One call for each of the four steps: none, minimise, hide and free. From here on the pointer
    // no longer refers to a live form.
    EXPECT_EQ(closes, 4);
    EXPECT_EQ(Application->Terminated(), terminated) << "only the main form ends the application";
}

// After this test the application stays terminated: no other test runs
// the application's event loop.
TEST(Form, ClosingTheMainFormFromTheWindowManagerEndsRun)
{
    const std::string title = Application->Title();
    Application->SetTitle("Main form test");
    TForm *form = nullptr;
    Application->CreateForm(form);
    ASSERT_EQ(Application->MainForm(), form);
    form->SetCaption("Main form test");
    form->SetBounds(100, 100, 300, 200);
    // Atomic because the event loop's thread sets it while the key thread reads it.
    std::atomic<bool> closed{false};
    form->SetOnClose([&](TObject *, TCloseAction &) { closed = true; });

    // Once the form is up, the window manager's Alt+F4 closes it.
    std::thread keys;
    // Run keeps this thread until the form closes, so the key presses have to be started from
    // inside the loop. The timer looks every 20 ms whether the form is up.
    TTimer starter(nullptr);
    starter.SetInterval(20);
    starter.SetOnTimer([&](TObject *) {
        if (!form->Exposed())
            return;
        // Stopped before the thread starts: a second tick would assign to a std::thread that is
        // still joinable, which ends the process.
        starter.SetEnabled(false);
        const std::string id = std::to_string(form->NativeWindowId());
        // Pressed again until the form has closed, in case the window
        // manager had not yet handed it the focus.
        keys = std::thread([id, &closed] {
            // Twenty attempts, each limited to 5 seconds plus a pause of 250 ms, so the thread
            // gives up after about 105 seconds at worst. It works from a copy of the window id and
            // never touches the form.
            for (int attempt = 0; attempt < 20 && !closed; ++attempt) {
                (void)std::system(("timeout 5 xdotool windowactivate --sync " + id + " key alt+F4").c_str());
                std::this_thread::sleep_for(std::chrono::milliseconds(250));
            }
        });
    });
    Application->Run(); // returns once the main form has closed
    // The thread uses a reference to closed, so it must finish before this test returns. It is not
    // joinable if the timer never saw the form exposed.
    if (keys.joinable())
        keys.join();
    EXPECT_TRUE(closed);
    EXPECT_TRUE(Application->Terminated());

    // Closing ended the run but left the form in place. Deleting it must also clear the
    // application's pointer to it.
    delete form;
    EXPECT_EQ(Application->MainForm(), nullptr);
    Application->SetTitle(title);
}

} // namespace
