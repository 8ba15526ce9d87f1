// A report-style list view whose rows live in this object: a caption and sub-item texts by
// position, as many as the caller likes, whether or not a column shows them. The control is
// an owner-data list view that asks for the texts it paints (column 0 shows the caption,
// column k the sub-item k - 1), so rows cost nothing in the control and any count is fast.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "win32/Window.h"

namespace controls {

struct ListItem {
  std::string caption;
  std::vector<std::string> subItems;

  // The sub-item at i, or the empty text when the row has fewer.
  const std::string& SubItem(size_t i) const;
  void SetSubItem(size_t i, std::string text);
};

class ListView : public win::Window {
 public:
  // Creates the control as a child of `parent` (report view, whole-row selection, read-only
  // captions).
  void Create(HWND parent, int x, int y, int width, int height, int id = 0);

  void AddColumn(const char* caption, int width, bool alignRight = false);

  size_t Count() const { return items_.size(); }
  const ListItem& Item(size_t i) const { return items_.at(i); }
  // Appends a row and returns its position.
  size_t Add(ListItem item);
  // Changes a row's sub-item and repaints the row.
  void SetSubItem(size_t row, size_t index, std::string text);
  void SetCaption(size_t row, std::string caption);
  void Clear();
  // The first selected row, or -1.
  int Selected() const;

  std::function<void()> OnDblClick;

 protected:
  bool OnReflectedNotify(NMHDR* header, LRESULT* result) override;

 private:
  void SyncCount();
  std::vector<ListItem> items_;
};

}  // namespace controls
