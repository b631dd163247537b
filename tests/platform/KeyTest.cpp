// Tests of keys and shortcuts: values and menu texts, toolkit key mapping, and real key presses
// through the X server running menu items only on an exact match.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "glview/OpenGLViewport.h"
#include "toolkit/Form.h"
#include "toolkit/Keys.h"
#include "toolkit/Menu.h"
#include "support/EventWait.h"

namespace {

// A shortcut holds the key in its low byte and the modifiers above it: 0x2000 for Shift, 0x4000
// for Ctrl and 0x8000 for Alt. Ctrl+V is therefore 0x4000 + 0x56 = 16470, and all three modifiers
// with A give 0xE000 + 0x41 = 0xE041.
TEST(Keys, ShortCutValuesAndTheirMenuTexts)
{
    struct TCase {
        const char *Name;
        uint16_t Key;
        TShiftState Shift;
        TShortCut Value;
        const char *Text;
    };
    // Mouse button bits are dropped and leave the plain key, whereas the logo key turns the whole
    // result into 0. A missing key gives 0 even with Ctrl held, and 0 has an empty text.
    const TCase cases[] = {
        {"Ctrl+V", 'V', ssCtrl, 16470, "Ctrl+V"},
        {"plain letter", 'R', 0, 82, "R"},
        {"main-row digit", '1', 0, 49, "1"},
        {"=/+ key", VK_OEM_PLUS, 0, 187, "="},
        {"minus key", VK_OEM_MINUS, 0, 189, "-"},
        {"] key", VK_OEM_6, 0, 221, "]"},
        {"[ key", VK_OEM_4, 0, 219, "["},
        {"keypad digit", VK_NUMPAD0 + 1, 0, 0x61, "Num 1"},
        {"function key", VK_F1 + 4, 0, 0x74, "F5"},
        {"all three modifiers", 'A', ssShift | ssCtrl | ssAlt, 0xE041, "Shift+Ctrl+Alt+A"},
        {"mouse buttons do not count", 'A', ssLeft | ssRight, 0x41, "A"},
        {"the logo key makes no shortcut", 'F', ssMeta, 0, ""},
        {"no key", 0, ssCtrl, 0, ""},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ShortCut(c.Key, c.Shift), c.Value);
        EXPECT_EQ(ShortCutToText(c.Value), c.Text);
    }
    // The way back splits 16470 into 'V' and Ctrl. Both variables start at 0, so each must really
    // have been written.
    uint16_t key = 0;
    TShiftState shift = 0;
    ShortCutToKey(16470, key, shift);
    EXPECT_EQ(key, 'V');
    EXPECT_EQ(shift, ssCtrl);
}

// A key keeps one code whatever character Shift makes of it, following the US layout: '+' maps to
// the same code as '=', and '!' to the same as '1'. The keypad flag separates keys that share a
// character, so '1' gives 0x31 from the main row and 0x61 from the keypad. Anything without a
// counterpart gives 0.
TEST(Keys, ToolkitKeysMapToThePhysicalKeysVirtualCode)
{
    // The toolkit's codes of printable keys are their characters; the others
    // are its documented key numbers.
    struct TCase {
        const char *Name;
        int ToolkitKey;
        bool Keypad;
        uint16_t Key;
    };
    const TCase cases[] = {
        {"letter", 'F', false, 'F'},
        {"main-row digit", '1', false, '1'},
        {"keypad digit", '1', true, 0x61},
        {"keypad 0", '0', true, 0x60},
        {"= key", '=', false, VK_OEM_PLUS},
        {"+ from Shift with the = key", '+', false, VK_OEM_PLUS},
        {"keypad +", '+', true, VK_ADD},
        {"- key", '-', false, VK_OEM_MINUS},
        {"_ from Shift with the - key", '_', false, VK_OEM_MINUS},
        {"keypad -", '-', true, VK_SUBTRACT},
        {"{ from Shift with the [ key", '{', false, VK_OEM_4},
        {"} from Shift with the ] key", '}', false, VK_OEM_6},
        {"! from Shift with 1", '!', false, '1'},
        {") from Shift with 0", ')', false, '0'},
        {"keypad decimal point", '.', true, VK_DECIMAL},
        {"Shift+Tab", 0x01000002, false, VK_TAB},
        {"keypad Enter", 0x01000005, true, VK_RETURN},
        {"F12", 0x0100003b, false, VK_F1 + 11},
        {"keypad Home (Num Lock off)", 0x01000010, true, VK_HOME},
        {"a key without a code", 0x01001103, false, 0}, // AltGr
        {"a letter of another alphabet", 0x0436, false, 0},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(VirtualKeyFromToolkitKey(c.ToolkitKey, c.Keypad), c.Key) << c.Name;
}

// The tool's menu in small: every kind of key the tool's shortcuts use.
class KeyboardTest : public testing::Test {
protected:
    // The viewport fills the form, so either of the two may hold the focus and receive the keys. A
    // test may start only once both are on screen and one of them is focused, since X sends key
    // presses to the focused window.
    void SetUp() override
    {
        Form = std::make_unique<TForm>(nullptr);
        Form->SetCaption("key test");
        Form->SetBounds(100, 100, 320, 240);
        Viewport = new TOpenGLViewport(Form.get());
        Viewport->SetAlign(alClient);
        Viewport->SetParent(Form.get());
        Menu = new TPopupMenu(Form.get());
        // Recorded in the same list as the clicks, so a shortcut that opened the menu on its way
        // would spoil the expected list.
        Menu->SetOnPopup([this](TObject *) { Clicked.push_back("popup"); });
        Form->SetPopupMenu(Menu);
        const struct {
            const char *Caption;
            TShortCut Value;
        } items[] = {{"&Paste", 16470}, {"&Reset", 82},       {"-", 0},           {"&Tile 2D", 49},
                     {"Tile &Wall", 50}, {"Scale &Up", 187},  {"Scale &Down", 189}, {"&More Tiles", 221},
                     {"&Less Tiles", 219}, {"&Bilinear Filtering", 70}, {"&About...", 0}};
        // An item with shortcut 0, such as the separator or "&About...", has no key and should
        // never run from the keyboard.
        for (const auto &entry : items) {
            auto *item = new TMenuItem(Form.get());
            item->SetCaption(entry.Caption);
            item->SetShortCut(entry.Value);
            const std::string caption = entry.Caption;
            // The click is recorded under the raw caption, ampersand included, which is why the
            // expected lists carry the ampersands too. The handler keeps its own copy because it
            // runs long after this loop.
            item->SetOnClick([this, caption](TObject *) { Clicked.push_back(caption); });
            Menu->Items()->Add(item);
        }
        Form->Show();
        ASSERT_TRUE(WaitUntil([&] { return Viewport->Exposed() && Form->Exposed(); }));
        ASSERT_EQ(RunWhileHandlingEvents("xdotool windowactivate --sync " + std::to_string(Form->NativeWindowId())), 0);
        ASSERT_TRUE(WaitUntil([&] { return Form->Focused() || Viewport->Focused(); }));
    }

    // Presses keys with xdotool (real X key events), then the sentinel key
    // Escape, and handles events until the sentinel has come through: every
    // key before it has then been handled.
    void Press(const std::string &keys)
    {
        // Both windows get the handler because either may have the focus. Once set, the flag stays
        // set, so keys arriving after Escape cannot clear it.
        bool sentinel = false;
        Viewport->SetOnKeyDown([&](TObject *, uint16_t &key, TShiftState) { sentinel = sentinel || key == VK_ESCAPE; });
        Form->SetOnKeyDown([&](TObject *, uint16_t &key, TShiftState) { sentinel = sentinel || key == VK_ESCAPE; });
        // The keys and Escape go out in a single xdotool call, which keeps them in order; Escape
        // arriving last is what proves the others were handled.
        ASSERT_EQ(RunWhileHandlingEvents("xdotool key --delay 5 " + keys + " Escape"), 0);
        ASSERT_TRUE(WaitUntil([&] { return sentinel; })) << "the keys never arrived";
        // The handlers refer to the local flag and must be gone before it goes out of scope.
        Viewport->SetOnKeyDown(nullptr);
        Form->SetOnKeyDown(nullptr);
    }

    // The form is the owner passed to the viewport, the menu and the items, so the plain pointers
    // below are valid only while it lives.
    std::unique_ptr<TForm> Form;
    TOpenGLViewport *Viewport = nullptr;
    TPopupMenu *Menu = nullptr;
    std::vector<std::string> Clicked;
};

// OnShortCut is offered each key before the menu and the key handlers, which makes it the place to
// read the value a real press produces.
TEST_F(KeyboardTest, RealKeyPressesBecomeTheseShortCutValues)
{
    struct TCase {
        const char *Name;
        const char *Keys; // xdotool key names
        TShortCut Value;
    };
    // Modifiers add to the key's code: Ctrl+Shift+= is 0x4000 + 0x2000 + 0xBB = 0x60BB. Asking
    // xdotool for the character "plus" gives the same 0x20BB as Shift with the = key, while the
    // keypad's plus has the separate code 0x6B.
    const TCase cases[] = {
        {"letter R", "r", 0x52},
        {"Ctrl+V", "ctrl+v", 0x4056},
        {"main-row 1", "1", 0x31},
        {"main-row 3", "3", 0x33},
        {"=/+ key", "equal", 0xBB},
        {"Shift with the =/+ key", "shift+equal", 0x20BB},
        {"the + character", "plus", 0x20BB},
        {"minus key", "minus", 0xBD},
        {"[ key", "bracketleft", 0xDB},
        {"] key", "bracketright", 0xDD},
        {"letter F", "f", 0x46},
        {"Shift+F", "shift+f", 0x2046},
        {"Shift+1", "shift+1", 0x2031},
        {"Ctrl+Shift+=", "ctrl+shift+equal", 0x60BB},
        {"Alt+X", "alt+x", 0x8058},
        {"F5", "F5", 0x74},
        {"keypad 1", "KP_1", 0x61},
        {"keypad minus", "KP_Subtract", 0x6D},
        {"keypad plus", "KP_Add", 0x6B},
    };
    std::vector<TShortCut> seen;
    Form->SetOnShortCut([&](TShortCut value, bool &handled) {
        // Shift, Ctrl and Alt are key presses of their own and arrive before the key they modify.
        // Masking off the modifier bits lets them be left out, so that "ctrl+v" adds one value and
        // not two.
        const uint16_t key = value & 0xFF;
        if (key != VK_SHIFT && key != VK_CONTROL && key != VK_MENU && key != VK_ESCAPE && key != VK_NUMLOCK)
            seen.push_back(value);
        // Claiming every other key keeps the menu items from running, which the empty Clicked list
        // confirms at the end.
        handled = key != VK_ESCAPE; // the sentinel goes on to OnKeyDown
    });
    std::string keys;
    for (const TCase &c : cases)
        keys += std::string(c.Keys) + " ";
    Press(keys);
    // Values are paired with cases by position, so one lost or extra key would shift all that
    // follow; the count is checked first.
    ASSERT_EQ(seen.size(), std::size(cases));
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], cases[i].Value) << cases[i].Name << ": 0x" << std::hex << seen[i];
    EXPECT_TRUE(Clicked.empty()) << "OnShortCut handled every key";
}

TEST_F(KeyboardTest, ShortCutsRunTheirItemsWithoutTheMenuAndOnlyOnExactMatch)
{
    struct TCase {
        const char *Name;
        const char *Keys;
        // The captions expected, in the order of the key presses; empty when no item may run.
        std::vector<std::string> Clicked;
    };
    // Matching compares the whole value. Shift with = gives 0x20BB, not the 0xBB of Scale Up, and
    // keypad 1 gives 0x61, not the 49 of "&Tile 2D", so neither runs anything.
    const TCase cases[] = {
        {"plain keys", "r 1 2 equal minus bracketright bracketleft f",
         {"&Reset", "&Tile 2D", "Tile &Wall", "Scale &Up", "Scale &Down", "&More Tiles", "&Less Tiles",
          "&Bilinear Filtering"}},
        {"Ctrl+V", "ctrl+v", {"&Paste"}},
        {"Shift with =/+ is not Scale Up", "shift+equal", {}},
        {"keypad digits are not the view keys", "KP_1 KP_2", {}},
        {"V without Ctrl is not Paste", "v shift+v", {}},
        {"extra modifiers do not match", "shift+r ctrl+r alt+r ctrl+shift+v", {}},
    };
    // The first round takes the focus as SetUp left it and the second moves it into the viewport,
    // because shortcuts must work from either window.
    for (bool glFocus : {false, true}) {
        SCOPED_TRACE(glFocus ? "the GL window has the focus" : "the form has the focus");
        if (glFocus) {
            Viewport->SetFocus();
            ASSERT_TRUE(WaitUntil([&] { return Viewport->Focused(); }));
        }
        for (const TCase &c : cases) {
            SCOPED_TRACE(c.Name);
            Clicked.clear();
            Press(c.Keys);
            // The whole list is compared, so an item run twice, run out of order or joined by a
            // "popup" entry fails as surely as a missing one.
            EXPECT_EQ(Clicked, c.Clicked);
            EXPECT_FALSE(Menu->IsOpen());
        }
    }
}

} // namespace
