// TListView, a report-view list of items in columns whose extended style is read and written
// through the list-view messages, as on Windows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/Control.h"

// List-view messages of the extended style word.
constexpr unsigned LVM_FIRST = 0x1000;
// Result: the extended style.
constexpr unsigned LVM_GETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 55;
// WParam: the bits to change (0: all of them); LParam: their new values.
// Result: the extended style before the change.
constexpr unsigned LVM_SETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 54;

// Clicking an item selects its whole row rather than its first column.
constexpr uint32_t LVS_EX_FULLROWSELECT = 0x00000020;

// A list of items in columns (report view). Its extended style word is read
// and written through the two messages above; of its bits, full-row
// selection takes effect, the others are kept.
class TListView : public TWinControl {
public:
    explicit TListView(TComponent *AOwner);
    ~TListView() override;

    // Appends a column with a heading.
    void AddColumn(const std::string &Caption);
    // Appends an item: its caption in the first column, then one text for
    // each further column.
    void AddItem(const std::string &Caption, const std::vector<std::string> &SubItems = {});
    int ItemCount() const;

    // Whether a click selects the whole row: the full-row bit of the style
    // as the window applies it.
    bool RowSelect() const;

    void Dispatch(TMessage &Message) override;

protected:
    void CreateHandle() override;

private:
    void ApplyExtendedStyle();

    struct Impl;
    Impl *L;
    uint32_t FExtendedStyle = 0;
};
