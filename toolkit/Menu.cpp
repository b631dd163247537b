// Menu items and popup menus over QMenu: menus built from the item tree on each popup, the chosen
// item run after the menu closes, and shortcut lookup left to the form's rules.
#include "toolkit/Menu.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <algorithm>
#include <map>
#include <memory>

// ---------------------------------------------------------------------------
// TMenuItem

TMenuItem::TMenuItem(TComponent *AOwner) : TComponent(AOwner) {}

// Each child's destructor takes it out of FItems through Remove, which is what makes the loop end.
// The item then leaves its own parent, so no list keeps a pointer to it.
TMenuItem::~TMenuItem()
{
    while (!FItems.empty())
        delete FItems.back();
    if (FParent)
        FParent->Remove(this);
}

TMenuItem *TMenuItem::Items(int Index) const
{
    if (Index < 0 || Index >= Count())
        return nullptr;
    return FItems[size_t(Index)];
}

void TMenuItem::Add(TMenuItem *Item) { Insert(Count(), Item); }

// Moves the item here if it already has a parent, so it is never in two lists. Null, the item
// itself and any of its ancestors are ignored, as a cycle would make the recursive walks endless.
void TMenuItem::Insert(int Index, TMenuItem *Item)
{
    if (!Item || Item == this)
        return;
    for (TMenuItem *up = FParent; up; up = up->FParent)
        if (up == Item)
            return; // an item cannot hold one of its own parents
    if (Item->FParent)
        Item->FParent->Remove(Item);
    // Clamped only after the removal, which may have shortened this very list: moving A to index 3
    // in A, B, C leaves two items, so 3 becomes 2 and A goes last.
    Index = std::clamp(Index, 0, Count());
    FItems.insert(FItems.begin() + Index, Item);
    Item->FParent = this;
}

void TMenuItem::Remove(TMenuItem *Item)
{
    auto found = std::find(FItems.begin(), FItems.end(), Item);
    if (found == FItems.end())
        return;
    FItems.erase(found);
    Item->FParent = nullptr;
}

int TMenuItem::IndexOf(const TMenuItem *Item) const
{
    auto found = std::find(FItems.begin(), FItems.end(), Item);
    return found == FItems.end() ? -1 : int(found - FItems.begin());
}

void TMenuItem::Click()
{
    if (FEnabled && FOnClick)
        FOnClick(this);
}

// ---------------------------------------------------------------------------
// TPopupMenu

struct TPopupMenu::Impl {
    QPointer<QMenu> Menu; // while the menu is open
    // Popup holds a copy of this flag, so it can tell that the menu object was deleted during a
    // handler or the menu's event loop, when P is gone too.
    std::shared_ptr<bool> Alive = std::make_shared<bool>(true);
};

TPopupMenu::TPopupMenu(TComponent *AOwner) : TComponent(AOwner), P(new Impl), FItems(new TMenuItem(this)) {}

TPopupMenu::~TPopupMenu()
{
    *P->Alive = false;
    CloseMenu();
    delete P;
}

// Asks to be told when the component is freed, so that Notification can clear the pointer; the old
// component's request is withdrawn first.
void TPopupMenu::SetPopupComponent(TComponent *Value)
{
    if (FPopupComponent == Value)
        return;
    if (FPopupComponent)
        FPopupComponent->RemoveFreeNotification(this);
    FPopupComponent = Value;
    if (FPopupComponent)
        FPopupComponent->FreeNotification(this);
}

void TPopupMenu::Notification(TComponent *AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FPopupComponent)
        FPopupComponent = nullptr;
    if (Operation == opRemove && AComponent == FItems)
        FItems = nullptr;
}

void TPopupMenu::DoPopup(TObject *Sender)
{
    if (FOnPopup)
        FOnPopup(Sender);
}

// Fills the menu recursively from the visible items and records which item each action stands for.
// Separators and items with children are not recorded, so they can never be the chosen item.
static void BuildMenu(QMenu *menu, TMenuItem *parent, std::map<QAction *, TMenuItem *> &actions)
{
    for (int i = 0; i < parent->Count(); ++i) {
        TMenuItem *item = parent->Items(i);
        if (!item->Visible())
            continue;
        if (item->IsLine()) {
            menu->addSeparator();
            continue;
        }
        const QString caption = QString::fromUtf8(item->Caption().c_str());
        if (item->Count() > 0) {
            QMenu *sub = menu->addMenu(caption);
            sub->setEnabled(item->Enabled());
            BuildMenu(sub, item, actions);
            continue;
        }
        // The shortcut is only shown (after the tab); matching keys is the
        // form's business, with rules of its own.
        QString text = caption;
        const std::string shortcut = ShortCutToText(item->ShortCut());
        if (!shortcut.empty())
            text += QLatin1Char('\t') + QString::fromUtf8(shortcut.c_str());
        QAction *action = menu->addAction(text);
        action->setEnabled(item->Enabled());
        // Only checked items are made checkable, so the mark comes from the item tree at each
        // popup.
        if (item->Checked()) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        actions[action] = item;
    }
}

// Searches the tree at every depth by comparing addresses. The item itself is not dereferenced
// unless it is found in the tree, so the pointer may belong to an item already deleted.
static bool HoldsItem(const TMenuItem *root, const TMenuItem *item)
{
    if (!root)
        return false;
    for (int i = 0; i < root->Count(); ++i)
        if (root->Items(i) == item || HoldsItem(root->Items(i), item))
            return true;
    return false;
}

// Runs the popup handler first, so that it can still change the items, then builds the menu and
// blocks in exec until it closes. After each of these two waits the alive flag is read before any
// member.
void TPopupMenu::Popup(int X, int Y)
{
    if (P->Menu)
        return;
    std::shared_ptr<bool> alive = P->Alive;
    FPopupX = X;
    FPopupY = Y;
    DoPopup(this);
    if (!*alive || !FItems)
        return;
    QMenu menu;
    std::map<QAction *, TMenuItem *> actions;
    BuildMenu(&menu, FItems, actions);
    if (menu.actions().isEmpty())
        return;
    P->Menu = &menu;
    QAction *chosen = menu.exec(QPoint(X, Y));
    if (!*alive)
        return;
    // Cleared before the click, so that the item's handler may open this menu again.
    P->Menu = nullptr;
    // A menu closed without a choice gives null, which is not in the map.
    auto found = actions.find(chosen);
    if (found == actions.end())
        return;
    // The item may have gone while the menu was open.
    TMenuItem *item = found->second;
    if (HoldsItem(FItems, item))
        item->Click();
}

void TPopupMenu::CloseMenu()
{
    if (P->Menu)
        P->Menu->close();
}

bool TPopupMenu::IsOpen() const { return P->Menu && P->Menu->isVisible(); }

// Depth first, an item before its children, so the first match in menu order wins. Hidden items
// are searched too.
static TMenuItem *FindShortCut(TMenuItem *parent, TShortCut value)
{
    for (int i = 0; i < parent->Count(); ++i) {
        TMenuItem *item = parent->Items(i);
        if (item->ShortCut() == value)
            return item;
        if (TMenuItem *inner = FindShortCut(item, value))
            return inner;
    }
    return nullptr;
}

// True means that some item owns the shortcut, even if it is disabled and nothing ran. The item
// runs only when it and all its parents up to the root are enabled, so a disabled submenu also
// blocks the shortcuts inside it.
bool TPopupMenu::IsShortCut(TShortCut Value)
{
    if (Value == scNone || !FItems)
        return false;
    TMenuItem *item = FindShortCut(FItems, Value);
    if (!item)
        return false;
    bool enabled = true;
    for (TMenuItem *up = item; up; up = up->Parent())
        enabled = enabled && up->Enabled();
    if (enabled)
        item->Click();
    return true;
}

// Reads the open menu's top level back from its actions; submenus appear as single entries, and a
// closed menu gives an empty list.
std::vector<TPopupMenu::TShownItem> TPopupMenu::ShownItems() const
{
    std::vector<TShownItem> shown;
    if (!P->Menu)
        return shown;
    for (QAction *action : P->Menu->actions()) {
        TShownItem entry;
        entry.Separator = action->isSeparator();
        // Undoes the joining in BuildMenu: "Paste", tab, "Ctrl+V" becomes two parts. Without a
        // tab, value(1) gives an empty text.
        const QStringList parts = action->text().split(QLatin1Char('\t'));
        entry.Text = parts.value(0).toStdString();
        entry.ShortCutText = parts.value(1).toStdString();
        entry.Checked = action->isCheckable() && action->isChecked();
        entry.Enabled = action->isEnabled();
        shown.push_back(entry);
    }
    return shown;
}
