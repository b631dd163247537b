// TMenuItem and TPopupMenu: menus with mnemonics, check marks and shortcuts that run their items
// without opening, and a view of the open menu for tests.
#pragma once

#include <string>
#include <vector>

#include "toolkit/Component.h"
#include "toolkit/Keys.h"

// One entry of a menu. The caption marks its mnemonic with '&' ("&Paste";
// "&&" is a literal '&'); the caption "-" makes a separator line. A parent
// item frees its sub-items when it is freed.
class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent *AOwner);
    ~TMenuItem() override;

    const std::string &Caption() const { return FCaption; }
    void SetCaption(const std::string &Value) { FCaption = Value; }
    bool IsLine() const { return FCaption == "-"; }
    bool Checked() const { return FChecked; }
    void SetChecked(bool Value) { FChecked = Value; }
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value) { FEnabled = Value; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value) { FVisible = Value; }
    // A shortcut value (Keys.h): shown beside the caption; a key press that
    // matches it exactly runs the item without opening the menu.
    TShortCut ShortCut() const { return FShortCut; }
    void SetShortCut(TShortCut Value) { FShortCut = Value; }
    TNotifyEvent OnClick() const { return FOnClick; }
    void SetOnClick(TNotifyEvent Value) { FOnClick = std::move(Value); }

    // Sub-items.
    int Count() const { return int(FItems.size()); }
    TMenuItem *Items(int Index) const;
    TMenuItem *Parent() const { return FParent; }
    void Add(TMenuItem *Item);
    void Insert(int Index, TMenuItem *Item);
    void Remove(TMenuItem *Item);
    int IndexOf(const TMenuItem *Item) const;

    // Runs OnClick, if the item is enabled.
    virtual void Click();

private:
    std::string FCaption;
    bool FChecked = false;
    bool FEnabled = true;
    bool FVisible = true;
    TShortCut FShortCut = scNone;
    TNotifyEvent FOnClick;
    TMenuItem *FParent = nullptr;
    std::vector<TMenuItem *> FItems;
};

// A menu that opens at a point of the screen, for instance where a control
// was right-clicked. OnPopup runs before the menu is shown; choosing an item
// runs the item's Click after the menu has closed.
class TPopupMenu : public TComponent {
public:
    explicit TPopupMenu(TComponent *AOwner);
    ~TPopupMenu() override;

    // The root item; the menu's entries are its sub-items.
    TMenuItem *Items() const { return FItems; }
    bool AutoPopup() const { return FAutoPopup; }
    void SetAutoPopup(bool Value) { FAutoPopup = Value; }
    TNotifyEvent OnPopup() const { return FOnPopup; }
    void SetOnPopup(TNotifyEvent Value) { FOnPopup = std::move(Value); }
    // The control whose right click opened the menu last.
    TComponent *PopupComponent() const { return FPopupComponent; }
    void SetPopupComponent(TComponent *Value);

    // Runs OnPopup, then shows the menu at (X, Y) on the screen and returns
    // when it has closed, after the chosen item (if any) has run.
    virtual void Popup(int X, int Y);
    // Where the menu opened last, on the screen.
    void PopupPoint(int &X, int &Y) const
    {
        X = FPopupX;
        Y = FPopupY;
    }
    // Closes the menu if it is open; nothing is chosen.
    void CloseMenu();
    bool IsOpen() const;

    // Runs the first item whose shortcut is Value: true when there is one
    // (a disabled item takes the key but does nothing).
    bool IsShortCut(TShortCut Value);

    // What the open menu shows, entry by entry, for checks from outside
    // (tests): caption text with its mnemonic marks, the shortcut text, the
    // check mark, whether it is a separator.
    struct TShownItem {
        std::string Text;
        std::string ShortCutText;
        bool Checked = false;
        bool Separator = false;
        bool Enabled = true;
    };
    std::vector<TShownItem> ShownItems() const;

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;
    virtual void DoPopup(TObject *Sender);

private:
    struct Impl;
    Impl *P;
    TMenuItem *FItems;
    bool FAutoPopup = true;
    TNotifyEvent FOnPopup;
    TComponent *FPopupComponent = nullptr;
    int FPopupX = 0;
    int FPopupY = 0;
};
