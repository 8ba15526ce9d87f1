// The entry list: shell drops gathered and handed on, and the flat header painted over the
// system's one, read back pixel by pixel.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "TestWindow.h"
#include "controls/EntryListView.h"

namespace {

using controls::EntryListView;
using testing_support::HostWindow;
using testing_support::PixelAt;
using testing_support::Pump;
using testing_support::Settle;

const COLORREF kGrey = RGB(0x80, 0x80, 0x80);

// A shell drop block as the shell hands it over: DROPFILES, then the ANSI names, each ending
// in a zero, and one more zero.
// A drop block as the shell makes it: UTF-16 names, each ended by a zero, and a final zero.
HGLOBAL MakeDrop(const std::vector<std::wstring>& names) {
  size_t size = sizeof(DROPFILES) + sizeof(wchar_t);
  for (const auto& n : names) size += (n.size() + 1) * sizeof(wchar_t);
  HGLOBAL h = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  auto* block = static_cast<char*>(::GlobalLock(h));
  auto* df = reinterpret_cast<DROPFILES*>(block);
  df->pFiles = sizeof(DROPFILES);
  df->fWide = TRUE;
  char* p = block + sizeof(DROPFILES);
  for (const auto& n : names) {
    std::memcpy(p, n.c_str(), (n.size() + 1) * sizeof(wchar_t));
    p += (n.size() + 1) * sizeof(wchar_t);
  }
  ::GlobalUnlock(h);
  return h;
}

// Freed memory handles are refused from then on: GlobalSize answers 0 with ERROR_INVALID_HANDLE.
bool Released(HGLOBAL h) {
  ::SetLastError(0);
  return ::GlobalSize(h) == 0 && ::GetLastError() == ERROR_INVALID_HANDLE;
}

struct DropList {
  HostWindow window{400, 300};
  EntryListView list;
  DropList() {
    list.Create(window.hwnd(), 0, 0, 300, 200);
    list.SetActiveFileDrop(true);
    Pump();
  }
  void Drop(const std::vector<std::wstring>& names) {
    HGLOBAL h = MakeDrop(names);
    ::PostMessageA(list.hwnd(), WM_DROPFILES, reinterpret_cast<WPARAM>(h), 0);
    Pump();
  }
};

TEST(ListViewEx, StartsWithTheDocumentedValues) {
  HostWindow window(400, 300);
  EntryListView list;
  EXPECT_EQ(list.FixedColor(), controls::clBtnFace);
  EXPECT_EQ(list.ActiveFixedColor(), controls::clBtnFace);
  EXPECT_EQ(list.ActiveColumnHdr(), -1);
  EXPECT_FALSE(list.ActiveFileDrop());
  EXPECT_FALSE(list.OnFileDrop);
  list.Create(window.hwnd(), 0, 0, 300, 200);
  EXPECT_EQ(::GetWindowLongPtrA(list.hwnd(), GWL_STYLE) & LVS_TYPEMASK, LVS_REPORT);
  EXPECT_EQ(::GetWindowLongPtrA(list.hwnd(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0);

  // Colours: system colour numbers are looked up, RGB values are taken as they are.
  EXPECT_EQ(controls::ColorToRGB(controls::clBtnFace), ::GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(controls::ColorToRGB(0xFF000005), ::GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(controls::ColorToRGB(0x00336699), RGB(0x99, 0x66, 0x33));
}

TEST(ListViewEx, ADropRaisesOneEventWithEveryNameInOrderAndTheNextReplacesIt) {
  DropList t;
  // Names are handed on as the shell has them: Korean, a won sign, an emoji, and one longer than
  // MAX_PATH whole.
  const std::wstring korean = L"C:\\work\\\xD55C\xAE00.txt";
  const std::wstring odd = L"C:\\work\\..\x20A9x \xD83D\xDE00.txt";
  const std::wstring longName = L"C:\\" + std::wstring(290, L'x');
  std::vector<std::vector<std::wstring>> seen;
  std::vector<controls::ListView*> senders;
  t.list.OnFileDrop = [&](controls::ListView* sender, const std::vector<std::wstring>& names) {
    senders.push_back(sender);
    seen.push_back(names);
  };

  t.Drop({L"C:\\work\\b.txt", korean, odd, L"C:\\work\\folder"});
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(senders[0], &t.list);
  EXPECT_EQ(seen[0], (std::vector<std::wstring>{L"C:\\work\\b.txt", korean, odd,
                                                L"C:\\work\\folder"}));

  // The second drop replaces the list.
  t.Drop({L"D:\\only", longName});
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1], (std::vector<std::wstring>{L"D:\\only", longName}));
  EXPECT_EQ(t.list.DropFileList(), seen[1]);
}

TEST(ListViewEx, ADropWithoutHandlerStillReleasesTheDropHandle) {
  DropList t;
  HGLOBAL kept = MakeDrop({L"C:\\kept"});  // never dropped: shows the check tells them apart
  HGLOBAL dropped = MakeDrop({L"C:\\x", L"C:\\y"});
  ASSERT_FALSE(Released(kept));
  ASSERT_FALSE(Released(dropped));
  ::PostMessageA(t.list.hwnd(), WM_DROPFILES, reinterpret_cast<WPARAM>(dropped), 0);
  Pump();
  EXPECT_TRUE(Released(dropped));
  EXPECT_FALSE(Released(kept));
  EXPECT_EQ(t.list.DropFileList(), (std::vector<std::wstring>{L"C:\\x", L"C:\\y"}));
  ::GlobalFree(kept);
}

TEST(ListViewEx, ActiveFileDropSwitchesTheWindowsDropAcceptance) {
  HostWindow window(400, 300);
  auto accepts = [](HWND h) { return (::GetWindowLongPtrA(h, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) != 0; };
  EntryListView early;
  early.SetActiveFileDrop(true);  // before the window exists: applied when it is created
  early.Create(window.hwnd(), 0, 0, 100, 100);
  EXPECT_TRUE(accepts(early.hwnd()));

  EntryListView list;
  list.Create(window.hwnd(), 100, 0, 200, 100);
  list.SetActiveFileDrop(true);
  EXPECT_TRUE(accepts(list.hwnd()));
  list.SetActiveFileDrop(false);
  EXPECT_FALSE(list.ActiveFileDrop());
  EXPECT_FALSE(accepts(list.hwnd()));
}

// --- The header hook -------------------------------------------------------------------------

// Stands in for the header's procedure before the hook: counts what reaches it.
struct Spy {
  static WNDPROC original;
  static int messages, ncdestroys;
  static LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    ++messages;
    if (msg == WM_NCDESTROY) ++ncdestroys;
    return ::CallWindowProcA(original, h, msg, wp, lp);
  }
  static void Install(HWND header) {
    messages = ncdestroys = 0;
    original = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrA(header, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Proc)));
  }
};
WNDPROC Spy::original = nullptr;
int Spy::messages = 0;
int Spy::ncdestroys = 0;

HWND FindHeader(HWND list) { return ::FindWindowExA(list, nullptr, "SysHeader32", nullptr); }
WNDPROC ProcOf(HWND h) { return reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(h, GWLP_WNDPROC)); }

TEST(ListViewEx, TheHeaderIsHookedOnTopOfItsProcedureAndGivenItBack) {
  HostWindow window(400, 300);
  EntryListView list;
  list.Create(window.hwnd(), 0, 0, 300, 200);
  HWND header = FindHeader(list.hwnd());
  ASSERT_TRUE(header);
  Spy::Install(header);
  EXPECT_EQ(list.HeaderWnd(), nullptr);  // the hook waits for the posted message
  Pump();
  EXPECT_EQ(list.HeaderWnd(), header);
  EXPECT_NE(ProcOf(header), reinterpret_cast<WNDPROC>(Spy::Proc));

  // Every header message still reaches the previous procedure, with its answer.
  int before = Spy::messages;
  EXPECT_EQ(::SendMessageA(header, HDM_GETITEMCOUNT, 0, 0), 0);
  list.AddColumn("one", 80);
  EXPECT_EQ(::SendMessageA(header, HDM_GETITEMCOUNT, 0, 0), 1);
  EXPECT_GT(Spy::messages, before);

  list.UnhookHeader();
  EXPECT_EQ(list.HeaderWnd(), nullptr);
  EXPECT_EQ(ProcOf(header), reinterpret_cast<WNDPROC>(Spy::Proc));
}

TEST(ListViewEx, TheHeaderDiesWithItsOwnProcedureWhicheverGoesFirst) {
  // The window goes first (its parent is destroyed); the object lives on.
  {
    auto window = std::make_unique<HostWindow>(400, 300);
    EntryListView list;
    list.Create(window->hwnd(), 0, 0, 300, 200);
    Spy::Install(FindHeader(list.hwnd()));
    Pump();
    ASSERT_TRUE(list.HeaderWnd());
    window.reset();
    EXPECT_EQ(Spy::ncdestroys, 1);
    EXPECT_EQ(list.HeaderWnd(), nullptr);
    list.PaintHeader();  // nothing hooked: nothing happens
  }
  // The object goes first and takes its window with it.
  {
    HostWindow window(400, 300);
    auto list = std::make_unique<EntryListView>();
    list->Create(window.hwnd(), 0, 0, 300, 200);
    Spy::Install(FindHeader(list->hwnd()));
    Pump();
    ASSERT_TRUE(list->HeaderWnd());
    list.reset();
    EXPECT_EQ(Spy::ncdestroys, 1);
  }
  // The header alone is destroyed.
  {
    HostWindow window(400, 300);
    EntryListView list;
    list.Create(window.hwnd(), 0, 0, 300, 200);
    HWND header = FindHeader(list.hwnd());
    Spy::Install(header);
    Pump();
    ASSERT_EQ(list.HeaderWnd(), header);
    ::DestroyWindow(header);
    EXPECT_EQ(Spy::ncdestroys, 1);
    EXPECT_EQ(list.HeaderWnd(), nullptr);
  }
}

TEST(ListViewEx, UnderAForeignParentTheHeaderKeepsItsSystemLook) {
  HWND foreign = ::CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 400, 300,
                                   nullptr, nullptr, ::GetModuleHandleA(nullptr), nullptr);
  ASSERT_TRUE(foreign);
  {
    EntryListView list;
    list.Create(foreign, 0, 0, 300, 200);
    HWND header = FindHeader(list.hwnd());
    ASSERT_TRUE(header);
    WNDPROC before = ProcOf(header);
    Pump();
    ::SendMessageA(list.hwnd(), controls::UM_HOOKHEADER, 0, 0);  // refused as well
    EXPECT_EQ(list.HeaderWnd(), nullptr);
    EXPECT_EQ(ProcOf(header), before);
  }
  ::DestroyWindow(foreign);
}

// --- Header pixels ---------------------------------------------------------------------------

struct PaintedHeader {
  HostWindow window{360, 260};
  EntryListView list;
  HWND header = nullptr;
  int W = 0, H = 0;

  explicit PaintedHeader(bool columns = true) {
    list.Create(window.hwnd(), 10, 10, 300, 200);
    if (columns) {
      list.AddColumn("A", 100);
      list.AddColumn("B", 80, true);
    }
    list.SetFixedColor(controls::clWhite);
    Pump();
    header = list.HeaderWnd();
    Redraw();
    RECT rc{};
    ::GetClientRect(header, &rc);
    W = rc.right;
    H = rc.bottom;
  }
  void Redraw() {
    ::RedrawWindow(header, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    Settle(window.hwnd());
  }
  COLORREF At(int x, int y) const { return PixelAt(header, x, y); }
};

TEST(ListViewExHeader, ShowsWhiteCellsInAGreyOutlineWithADottedSeparator) {
  PaintedHeader t;
  ASSERT_TRUE(t.header);
  ASSERT_GT(t.H, 10);
  ASSERT_GT(t.W, 250);
  testing_support::HoldForScreenshot();

  // The outline, away from the rounded corners.
  EXPECT_EQ(t.At(0, t.H / 2), kGrey);
  EXPECT_EQ(t.At(t.W - 1, t.H / 2), kGrey);
  EXPECT_EQ(t.At(t.W / 2, 0), kGrey);
  EXPECT_EQ(t.At(t.W / 2, t.H - 1), kGrey);
  // The cells (right of their captions) and the area right of the last column.
  EXPECT_EQ(t.At(95, t.H - 5), controls::clWhite);
  EXPECT_EQ(t.At(170, t.H - 5), controls::clWhite);
  EXPECT_EQ(t.At(t.W - 2, t.H - 4), controls::clWhite);

  // One dotted separator at x = 100 from row 1 down to the outline: grey dots with white gaps.
  int dots = 0, gaps = 0;
  for (int y = 1; y < t.H - 1; ++y) {
    COLORREF c = t.At(100, y);
    if (c == kGrey) ++dots;
    else if (c == controls::clWhite) ++gaps;
    EXPECT_EQ(t.At(99, y), controls::clWhite) << y;
    EXPECT_EQ(t.At(101, y), controls::clWhite) << y;
  }
  EXPECT_EQ(t.At(100, 1), kGrey);
  EXPECT_GT(dots, 1);
  EXPECT_GT(gaps, 1);
  EXPECT_EQ(dots + gaps, t.H - 2);
  // None before the first column nor after the last.
  for (int y = 3; y < t.H - 4; ++y) EXPECT_NE(t.At(180, y), kGrey) << y;
}

TEST(ListViewExHeader, TheActiveColumnAndTheTrailingAreaTakeTheActiveColour) {
  PaintedHeader t;
  ASSERT_TRUE(t.header);
  const COLORREF red = RGB(0xFF, 0, 0);
  const COLORREF blue = RGB(0, 0, 0xFF);
  const int cellBottom = t.H - 5, trailingBottom = t.H - 4;

  // Without an active column the active colour shows nowhere.
  t.list.SetActiveFixedColor(0x000000FF);  // red, $00BBGGRR
  t.Redraw();
  EXPECT_EQ(t.At(95, cellBottom), controls::clWhite);
  EXPECT_EQ(t.At(170, cellBottom), controls::clWhite);
  EXPECT_EQ(t.At(t.W - 2, trailingBottom), controls::clWhite);

  // Writing the active column shows nothing before the header paints again.
  t.list.SetActiveColumnHdr(1);
  EXPECT_EQ(t.At(170, cellBottom), controls::clWhite);
  t.Redraw();
  EXPECT_EQ(t.At(95, cellBottom), controls::clWhite);
  EXPECT_EQ(t.At(170, cellBottom), red);
  EXPECT_EQ(t.At(170, cellBottom + 1), controls::clWhite);  // cells end one row above
  EXPECT_EQ(t.At(183, trailingBottom), red);
  EXPECT_EQ(t.At(t.W - 2, trailingBottom), red);
  EXPECT_EQ(t.At(t.W - 2, trailingBottom + 1), controls::clWhite);
  EXPECT_EQ(t.At(t.W - 1, trailingBottom), kGrey);

  // Writing FixedColor repaints at once, without a message.
  t.list.SetFixedColor(0x00FF0000);  // blue
  EXPECT_EQ(t.At(95, cellBottom), blue);
  EXPECT_EQ(t.At(170, cellBottom), red);
  EXPECT_EQ(t.At(t.W / 2, 0), kGrey);

  // Columns wider than the header: the trailing area is empty and nothing is filled for it.
  ListView_SetColumnWidth(t.list.hwnd(), 1, 400);
  t.Redraw();
  EXPECT_EQ(t.At(t.W - 10, cellBottom), red);       // the second cell runs on
  EXPECT_EQ(t.At(t.W - 10, trailingBottom), blue);  // below it only the outline's fill
  EXPECT_EQ(t.At(t.W - 1, trailingBottom), kGrey);
}

TEST(ListViewExHeader, AListWithoutColumnsShowsTheOutlineAndOneFill) {
  PaintedHeader t(false);
  ASSERT_TRUE(t.header);
  if (t.H < 8) GTEST_SKIP() << "the system shows no header without columns (height " << t.H << ")";
  const COLORREF green = RGB(0, 0xFF, 0);
  t.list.SetFixedColor(0x0000FF00);
  EXPECT_EQ(t.At(0, t.H / 2), kGrey);
  EXPECT_EQ(t.At(t.W / 2, t.H - 1), kGrey);
  EXPECT_EQ(t.At(3, 3), green);
  EXPECT_EQ(t.At(t.W - 2, t.H - 4), green);
}

}  // namespace
