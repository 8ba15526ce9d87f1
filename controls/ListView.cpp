/*
 * Keeps the rows in items_ and tells the system list view just their number, as LVS_OWNERDATA
 * requires. When the window draws a cell, it asks for the text through LVN_GETDISPINFOA, which
 * OnReflectedNotify answers from items_. A change to the rows is therefore followed by SyncCount
 * or a redraw of the row.
 */
#include "ListView.h"

#include <commctrl.h>

namespace controls {

namespace {
const std::string kEmpty;
}

const std::string& ListItem::SubItem(size_t i) const {
  return i < subItems.size() ? subItems[i] : kEmpty;
}

void ListItem::SetSubItem(size_t i, std::string text) {
  // Skipped positions become empty strings: setting index 3 on an item with one sub-item grows it
  // to four.
  if (subItems.size() <= i) subItems.resize(i + 1);
  subItems[i] = std::move(text);
}

void ListView::Create(HWND parent, int x, int y, int width, int height, int id) {
  CreateControl(WC_LISTVIEWA, "",
                WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS,
                WS_EX_CLIENTEDGE, {x, y, width, height}, parent, id);
  ListView_SetExtendedListViewStyle(hwnd(), LVS_EX_FULLROWSELECT);
}

void ListView::AddColumn(const char* caption, int width, bool alignRight) {
  LVCOLUMNA col{};
  col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
  col.fmt = alignRight ? LVCFMT_RIGHT : LVCFMT_LEFT;
  col.cx = width;
  col.pszText = const_cast<char*>(caption);
  int count = Header_GetItemCount(ListView_GetHeader(hwnd()));
  ::SendMessageA(hwnd(), LVM_INSERTCOLUMNA, count, reinterpret_cast<LPARAM>(&col));
}

size_t ListView::Add(ListItem item) {
  items_.push_back(std::move(item));
  SyncCount();
  return items_.size() - 1;
}

void ListView::SetSubItem(size_t row, size_t index, std::string text) {
  // An unknown row throws std::out_of_range before anything changes. Index 0 is the text of column
  // 1, since column 0 shows the caption.
  items_.at(row).SetSubItem(index, std::move(text));
  if (hwnd()) ListView_RedrawItems(hwnd(), static_cast<int>(row), static_cast<int>(row));
}

void ListView::SetCaption(size_t row, std::string caption) {
  items_.at(row).caption = std::move(caption);
  if (hwnd()) ListView_RedrawItems(hwnd(), static_cast<int>(row), static_cast<int>(row));
}

void ListView::Clear() {
  items_.clear();
  SyncCount();
}

int ListView::Selected() const {
  // The search starts before row 0, so this is the lowest selected row, or -1 when none is
  // selected.
  return hwnd() ? ListView_GetNextItem(hwnd(), -1, LVNI_SELECTED) : -1;
}

void ListView::SyncCount() {
  if (hwnd())
    ::SendMessageA(hwnd(), LVM_SETITEMCOUNT, items_.size(), LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
}

bool ListView::OnReflectedNotify(NMHDR* header, LRESULT* result) {
  switch (header->code) {
    case LVN_GETDISPINFOA: {
      LVITEMA& it = reinterpret_cast<NMLVDISPINFOA*>(header)->item;
      if ((it.mask & LVIF_TEXT) && it.iItem >= 0 && static_cast<size_t>(it.iItem) < items_.size() &&
          it.cchTextMax > 0) {
        const ListItem& row = items_[it.iItem];
        const std::string& text = it.iSubItem == 0 ? row.caption : row.SubItem(it.iSubItem - 1);
        // Copies into the buffer the list supplied, cutting long text to cchTextMax - 1 bytes plus
        // the terminator; with a size of 260, at most 259 bytes are shown.
        lstrcpynA(it.pszText, text.c_str(), it.cchTextMax);
      }
      *result = 0;
      return true;
    }
    case NM_DBLCLK:
      if (OnDblClick) OnDblClick();
      *result = 0;
      return true;
  }
  return false;
}

}  // namespace controls
