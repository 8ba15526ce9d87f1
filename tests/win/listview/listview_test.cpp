// The row model of the list view as the control itself reports it.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <string>

#include "controls/ListView.h"

namespace {

// A parent for the list in each test: a common control sends its notifications to its parent
// window, so the list needs one. The style leaves out WS_VISIBLE.
class Host : public win::Window {
 public:
  Host() { CreateOwn({"kbpTestHost"}, "host", WS_OVERLAPPEDWINDOW, 0, {0, 0, 400, 300}, nullptr); }
};

// Asks the control rather than the ListView object, so a text that the object keeps but never
// passes on does not count as shown. The text is cut at 255 characters.
std::string ControlText(HWND list, int row, int column) {
  char buf[256] = "";
  LVITEMA it{};
  it.iSubItem = column;
  it.pszText = buf;
  it.cchTextMax = sizeof buf;
  SendMessageA(list, LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(&it));
  return buf;
}

TEST(ListView, ColumnsShowCaptionAndSubItemsByPosition) {
  Host host;
  controls::ListView list;
  list.Create(host.hwnd(), 0, 0, 300, 200);
  ASSERT_TRUE(list.hwnd());
  list.AddColumn("path", 150);
  list.AddColumn("size", 100, true);
  // The caption takes column 0, so sub-item 0 shows in column 1. The later ones have no column
  // here.
  list.Add({"a\\b.txt", {"1.00 KBytes", "C:\\src\\a\\b.txt", "", ""}});
  list.Add({"a\\c", {"-"}});

  EXPECT_EQ(ListView_GetItemCount(list.hwnd()), 2);
  EXPECT_EQ(ControlText(list.hwnd(), 0, 0), "a\\b.txt");
  EXPECT_EQ(ControlText(list.hwnd(), 0, 1), "1.00 KBytes");
  EXPECT_EQ(ControlText(list.hwnd(), 1, 1), "-");

  // Hidden sub-items are kept though no column shows them.
  list.SetSubItem(1, 3, "12345");
  EXPECT_EQ(list.Item(1).SubItem(3), "12345");
  // Row 1 was added with one sub-item, so index 2 was never set and must read as empty.
  EXPECT_EQ(list.Item(1).SubItem(2), "");
  list.SetSubItem(0, 0, "1.00 KBytes / 10.00 Bytes");
  EXPECT_EQ(ControlText(list.hwnd(), 0, 1), "1.00 KBytes / 10.00 Bytes");

  list.Clear();
  EXPECT_EQ(ListView_GetItemCount(list.hwnd()), 0);
  EXPECT_EQ(list.Count(), 0u);
}

TEST(ListView, DoubleClickReachesTheHandlerThroughTheParent) {
  Host host;
  controls::ListView list;
  list.Create(host.hwnd(), 0, 0, 300, 200);
  int clicks = 0;
  list.OnDblClick = [&] { ++clicks; };
  // Sent to the host, not the list, as the control itself would do.
  NMHDR nm{list.hwnd(), 0, static_cast<UINT>(NM_DBLCLK)};
  SendMessageA(host.hwnd(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&nm));
  EXPECT_EQ(clicks, 1);
}

TEST(ListView, DestroyingTheParentFirstLeavesTheObjectDetached) {
  // On the heap so that it can go before the list; a local declared first would be destroyed last.
  auto host = std::make_unique<Host>();
  controls::ListView list;
  list.Create(host->hwnd(), 0, 0, 300, 200);
  host.reset();  // destroys the parent window and with it the list's window
  EXPECT_EQ(list.hwnd(), nullptr);
}

}  // namespace
