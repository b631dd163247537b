// TListView over a QTreeWidget in report view, applying the full-row-select style bit and keeping
// the others as set.
#include "toolkit/ListView.h"

#include <QHeaderView>
#include <QPointer>
#include <QStringList>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "toolkit/qt/ControlImpl.h"

// Shows a list with columns in a QTreeWidget, and works before the window exists as well as after.
// Columns and items are kept here and, once there is a tree, also passed on to it; CreateHandle
// fills a new tree from the kept copies. The extended style word lives in the control: Dispatch
// reads and changes it, and ApplyExtendedStyle carries its full-row bit over to the tree.
struct TListView::Impl {
    QStringList Columns;
    std::vector<QStringList> Items;
    // Lives inside the control's window and goes with it.
    QPointer<QTreeWidget> Tree;
};

namespace {

QString FromUtf8(const std::string &text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

} // namespace

TListView::TListView(TComponent *AOwner) : TWinControl(AOwner), L(new Impl) {}

TListView::~TListView() { delete L; }

void TListView::CreateHandle()
{
    // Read before the base class makes the window, so that a repeated call does not add a second
    // layout and tree to the same window.
    const bool existed = HandleAllocated();
    TWinControl::CreateHandle();
    QWidget *window = WinImpl()->Widget;
    if (existed || !window)
        return;
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *tree = new QTreeWidget(window);
    tree->setRootIsDecorated(false);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setHeaderLabels(L->Columns);
    for (const QStringList &texts : L->Items)
        tree->addTopLevelItem(new QTreeWidgetItem(texts));
    layout->addWidget(tree);
    L->Tree = tree;
    // Has to follow the assignment of L->Tree, without which it does nothing. It brings in a style
    // set before the window existed; a QTreeWidget left alone selects whole rows.
    ApplyExtendedStyle();
}

void TListView::AddColumn(const std::string &Caption)
{
    L->Columns.append(FromUtf8(Caption));
    if (L->Tree)
        L->Tree->setHeaderLabels(L->Columns);
}

void TListView::AddItem(const std::string &Caption, const std::vector<std::string> &SubItems)
{
    QStringList texts{FromUtf8(Caption)};
    for (const std::string &text : SubItems)
        texts.append(FromUtf8(text));
    L->Items.push_back(texts);
    if (L->Tree)
        L->Tree->addTopLevelItem(new QTreeWidgetItem(texts));
}

int TListView::ItemCount() const { return int(L->Items.size()); }

// Asks the tree itself when there is one, so the answer is what a click really does; before that,
// the style bit has to serve.
bool TListView::RowSelect() const
{
    if (L->Tree)
        return L->Tree->selectionBehavior() == QAbstractItemView::SelectRows;
    return (FExtendedStyle & LVS_EX_FULLROWSELECT) != 0;
}

void TListView::ApplyExtendedStyle()
{
    if (!L->Tree)
        return;
    L->Tree->setSelectionBehavior((FExtendedStyle & LVS_EX_FULLROWSELECT) ? QAbstractItemView::SelectRows
                                                                           : QAbstractItemView::SelectItems);
}

void TListView::Dispatch(TMessage &Message)
{
    switch (Message.Msg) {
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
        Message.Result = intptr_t(FExtendedStyle);
        break;
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
        const uint32_t previous = FExtendedStyle;
        // Only bits in the mask change. With style 0x20, WParam 0x20 and LParam 0, the new style
        // is 0 and the result is 0x20; with WParam 0 the mask is all ones and LParam replaces the
        // whole word.
        const uint32_t mask = Message.WParam ? uint32_t(Message.WParam) : ~uint32_t(0);
        FExtendedStyle = (previous & ~mask) | (uint32_t(Message.LParam) & mask);
        ApplyExtendedStyle();
        Message.Result = intptr_t(previous);
        break;
    }
    default:
        TWinControl::Dispatch(Message);
        break;
    }
}
