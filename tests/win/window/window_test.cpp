// The main window on the test display: its frame, layout, artwork and texts at the start size,
// the hit test of its edges, the minimum size, the title buttons, moving by the title strip, the
// application window that owns it and maximising within the work area.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "controls/TestWindow.h"
#include "pipeline/PipelineTestSupport.h"
#include "archiver/window/res/resource.h"
#include "archiver/window/MainWindow.h"

namespace {

using archiver::MainWindow;
using testing_support::PointerButton;
using testing_support::PointerTo;

constexpr int kLeft = 192, kTop = 91, kOuterW = 585, kOuterH = 553;

// A seam that closes the window as the program's does: WM_CLOSE, posted.
class ClosingSeam : public test::RecordingSeam {
 public:
  void CloseWindow(HWND window) override {
    ++closeRequests;
    ::PostMessageA(window, WM_CLOSE, 0, 0);
  }
};

RECT WindowRect(HWND w) {
  RECT r;
  ::GetWindowRect(w, &r);
  return r;
}

// A child window's rectangle in its parent's client coordinates.
RECT ChildRect(HWND child) {
  RECT r = WindowRect(child);
  ::MapWindowPoints(nullptr, ::GetParent(child), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

std::string Text(HWND w) {
  char text[256] = "";
  ::GetWindowTextA(w, text, sizeof text);
  return text;
}

COLORREF ScreenPixel(int x, int y) {
  HDC dc = ::GetDC(nullptr);
  COLORREF c = ::GetPixel(dc, x, y);
  ::ReleaseDC(nullptr, dc);
  return c;
}

// Real pointer input at a point of the screen.
void PointerToScreen(int x, int y) {
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dx = (x * 65536 + ::GetSystemMetrics(SM_CXSCREEN) / 2) / ::GetSystemMetrics(SM_CXSCREEN);
  in.mi.dy = (y * 65536 + ::GetSystemMetrics(SM_CYSCREEN) / 2) / ::GetSystemMetrics(SM_CYSCREEN);
  in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  ::SendInput(1, &in, sizeof in);
}

// A real button press or release where the pointer stands; sent from any thread.
void SendButton(DWORD flag) {
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dwFlags = flag;
  ::SendInput(1, &in, sizeof in);
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pointer away from the window, so that no title button shows its hover frame.
    PointerToScreen(1200, 1000);
    testing_support::PumpFor(50);
    archiver::InstallErrorHandler(&seam);
    form = std::make_unique<MainWindow>(seam, false);
    ASSERT_TRUE(form->hwnd());
    ::ShowWindow(form->hwnd(), SW_SHOWNOACTIVATE);
    ::UpdateWindow(form->hwnd());
    Settle();
  }
  void TearDown() override {
    form.reset();
    archiver::InstallErrorHandler(nullptr);
    test::PumpPending();
  }
  void Settle() {
    testing_support::PumpFor(100);
    testing_support::Settle(form->hwnd());
  }
  HWND hwnd() const { return form->hwnd(); }
  // Screen position of a point of the form's client area.
  POINT Screen(int x, int y) const {
    POINT p{x, y};
    ::ClientToScreen(form->hwnd(), &p);
    return p;
  }
  COLORREF ClientPixel(int x, int y) const {
    POINT p = Screen(x, y);
    return ScreenPixel(p.x, p.y);
  }
  void ClickAt(int x, int y) {
    PointerTo(hwnd(), x, y);
    PointerButton(MOUSEEVENTF_LEFTDOWN);
    PointerButton(MOUSEEVENTF_LEFTUP);
    Settle();
  }
  void ClickButton(const controls::TitleButton& b) { ClickAt(b.Left() + 7, b.Top() + 7); }
  void ExpectTitleButtonsFor(int outerWidth) {
    EXPECT_EQ(form->minimizeButton.Left(), outerWidth - 53);
    EXPECT_EQ(form->maximizeButton.Left(), outerWidth - 37);
    EXPECT_EQ(form->closeButton.Left(), outerWidth - 21);
    for (const controls::TitleButton* b :
         {&form->minimizeButton, &form->maximizeButton, &form->closeButton}) {
      EXPECT_EQ(b->Top(), 2);
      EXPECT_EQ(b->Width(), 15);
      EXPECT_EQ(b->Height(), 15);
    }
  }

  ClosingSeam seam;
  std::unique_ptr<MainWindow> form;
};

// ---- The start state ----

TEST_F(WindowTest, StartsBorderlessAtItsDesignedPlaceWithAOnePixelBlackFrame) {
  RECT r = WindowRect(hwnd());
  EXPECT_EQ(r.left, kLeft);
  EXPECT_EQ(r.top, kTop);
  EXPECT_EQ(r.right - r.left, kOuterW);
  EXPECT_EQ(r.bottom - r.top, kOuterH);
  RECT c;
  ::GetClientRect(hwnd(), &c);
  EXPECT_EQ(c.right, 583);
  EXPECT_EQ(c.bottom, 551);
  POINT origin = Screen(0, 0);
  EXPECT_EQ(origin.x, kLeft + 1);
  EXPECT_EQ(origin.y, kTop + 1);
  LONG style = ::GetWindowLongA(hwnd(), GWL_STYLE);
  EXPECT_EQ(style & (WS_CAPTION | WS_THICKFRAME), 0);
  EXPECT_TRUE(::IsWindowVisible(hwnd()));
  EXPECT_FALSE(::IsZoomed(hwnd()));
  EXPECT_EQ(Text(hwnd()), "\xc0\xda\xb5\xbf\xbc\xb3\xc4\xa1 \xc7\xc1\xb7\xce\xb1\xd7\xb7\xa5");

  // The frame is black on all four sides, exactly one pixel: the pixels just inside are the
  // strip (top, and left and right at strip rows) and the list's edge (left and right below).
  const COLORREF black = RGB(0, 0, 0);
  const int right = kLeft + kOuterW - 1, bottom = kTop + kOuterH - 1;
  for (int x : {kLeft, kLeft + 300, right}) {
    EXPECT_EQ(ScreenPixel(x, kTop), black) << x;
    EXPECT_EQ(ScreenPixel(x, bottom), black) << x;
  }
  for (int y : {kTop, kTop + 10, kTop + 300, bottom}) {
    EXPECT_EQ(ScreenPixel(kLeft, y), black) << y;
    EXPECT_EQ(ScreenPixel(right, y), black) << y;
  }
  EXPECT_EQ(ScreenPixel(kLeft + 300, kTop + 1), RGB(0xC2, 0xCF, 0xAD));
  EXPECT_NE(ScreenPixel(kLeft + 1, kTop + 11), black);
  EXPECT_NE(ScreenPixel(right - 1, kTop + 11), black);
  EXPECT_NE(ScreenPixel(kLeft + 1, kTop + 300), black);
  EXPECT_NE(ScreenPixel(right - 1, kTop + 300), black);
}

TEST_F(WindowTest, TitleStripShowsTheGradientStretchedOverTheFullWidth) {
  EXPECT_EQ(form->titleStrip.Left(), 0);
  EXPECT_EQ(form->titleStrip.Top(), 0);
  EXPECT_EQ(form->titleStrip.Width(), 583);
  EXPECT_EQ(form->titleStrip.Height(), 20);
  for (int x : {200, 300, 400, 500, 582}) {
    EXPECT_EQ(ClientPixel(x, 0), RGB(0xC2, 0xCF, 0xAD)) << x;
    for (int y = 9; y <= 18; ++y) EXPECT_EQ(ClientPixel(x, y), RGB(0x4A, 0x60, 0x2B)) << x << "," << y;
    EXPECT_EQ(ClientPixel(x, 19), RGB(0x40, 0x54, 0x25)) << x;
  }
  // Rows 1 to 8 darken from the pale top towards the body colour.
  for (int y = 1; y < 8; ++y)
    EXPECT_GE(GetGValue(ClientPixel(300, y)), GetGValue(ClientPixel(300, y + 1))) << y;
}

TEST_F(WindowTest, TitleButtonsShowTheirNormalFramesAtTheRightEdge) {
  ExpectTitleButtonsFor(kOuterW);
  EXPECT_EQ(form->minimizeButton.Left(), 532);
  const struct {
    const controls::TitleButton& button;
    int strip;
  } buttons[] = {{form->minimizeButton, IDB_BTN_MIN}, {form->maximizeButton, IDB_BTN_MAX},
                 {form->closeButton, IDB_BTN_CLOSE}};
  HDC screen = ::GetDC(nullptr);
  for (const auto& b : buttons) {
    EXPECT_EQ(b.button.State(), 0);
    EXPECT_EQ(b.button.Cursor(), ::LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_HAND)));
    HBITMAP strip = static_cast<HBITMAP>(::LoadImageA(
        ::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(b.strip), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    ASSERT_TRUE(strip);
    BITMAP bm{};
    ::GetObjectA(strip, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 45);
    EXPECT_EQ(bm.bmHeight, 15);
    HDC mem = ::CreateCompatibleDC(screen);
    HGDIOBJ old = ::SelectObject(mem, strip);
    int differing = 0;
    for (int y = 0; y < 15; ++y)
      for (int x = 0; x < 15; ++x)
        if (::GetPixel(mem, x, y) != ClientPixel(b.button.Left() + x, b.button.Top() + y)) ++differing;
    EXPECT_EQ(differing, 0) << "button at " << b.button.Left();
    // The strip shows on both sides of the button.
    EXPECT_EQ(ClientPixel(b.button.Left() - 1, 10), RGB(0x4A, 0x60, 0x2B));
    ::SelectObject(mem, old);
    ::DeleteDC(mem);
    ::DeleteObject(strip);
  }
  ::ReleaseDC(nullptr, screen);
  EXPECT_EQ(ClientPixel(form->closeButton.Left() + 15, 10), RGB(0x4A, 0x60, 0x2B));
}

TEST_F(WindowTest, IconAndLabelStandOnTheStrip) {
  EXPECT_EQ(form->titleIcon.Left(), 2);
  EXPECT_EQ(form->titleIcon.Top(), 1);
  EXPECT_EQ(form->titleIcon.Width(), 18);
  EXPECT_EQ(form->titleIcon.Height(), 18);
  ASSERT_TRUE(form->titleIcon.Icon());
  // The icon is drawn unstretched in the top-left 16 x 16: the strip shows in the last two
  // columns of the control.
  int iconPixels = 0;
  for (int y = 1; y < 17; ++y)
    for (int x = 2; x < 18; ++x)
      if (ClientPixel(x, y) != ClientPixel(300, y)) ++iconPixels;
  EXPECT_GT(iconPixels, 100);
  for (int y = 9; y < 19; ++y) {
    EXPECT_EQ(ClientPixel(18, y), RGB(0x4A, 0x60, 0x2B)) << y;
    EXPECT_EQ(ClientPixel(19, y), RGB(0x4A, 0x60, 0x2B)) << y;
  }
  // The window's own icons are the program's icon.
  EXPECT_TRUE(::GetClassLongPtrA(hwnd(), GCLP_HICON));
  EXPECT_TRUE(::GetClassLongPtrA(hwnd(), GCLP_HICONSM));

  EXPECT_EQ(form->titleLabel.Caption(), "Nalvo \xbe\xd0\xc3\xe0 \xc7\xc1\xb7\xce\xb1\xd7\xb7\xa5");
  EXPECT_EQ(form->titleLabel.Left(), 24);
  EXPECT_EQ(form->titleLabel.Top(), 4);
  LOGFONTA lf{};
  ASSERT_TRUE(::GetObjectA(form->titleLabel.Font(), sizeof lf, &lf));
  EXPECT_STREQ(lf.lfFaceName, "\xb1\xbc\xb8\xb2");
  EXPECT_EQ(lf.lfHeight, -12);
  EXPECT_EQ(lf.lfCharSet, HANGUL_CHARSET);
  // White text on the strip, no background of its own.
  int white = 0, strip = 0;
  const int labelRight = form->titleLabel.Left() + form->titleLabel.Width();
  for (int y = form->titleLabel.Top(); y < form->titleLabel.Top() + form->titleLabel.Height(); ++y)
    for (int x = form->titleLabel.Left(); x < labelRight; ++x) {
      COLORREF c = ClientPixel(x, y);
      if (c == RGB(255, 255, 255)) ++white;
      if (c == ClientPixel(300, y)) ++strip;
    }
  EXPECT_GT(white, 20);
  EXPECT_GT(strip, form->titleLabel.Width() * form->titleLabel.Height() / 2);
}

TEST_F(WindowTest, ListPagesAndGaugeFillTheClientAreaBelowTheStrip) {
  RECT list = ChildRect(form->entryList.hwnd());
  EXPECT_EQ(list.left, 0);
  EXPECT_EQ(list.top, 20);
  EXPECT_EQ(list.right, 583);
  EXPECT_EQ(list.bottom, 490);
  RECT pages = ChildRect(form->pages.hwnd());
  EXPECT_EQ(pages.left, 0);
  EXPECT_EQ(pages.top, 490);
  EXPECT_EQ(pages.right, 583);
  EXPECT_EQ(pages.bottom, 531);
  EXPECT_EQ(form->gauge.Left(), 0);
  EXPECT_EQ(form->gauge.Top(), 531);
  EXPECT_EQ(form->gauge.Width(), 583);
  EXPECT_EQ(form->gauge.Height(), 20);
  EXPECT_EQ(form->gauge.Progress(), 0);
  EXPECT_EQ(form->gauge.MaxValue(), 100);
  // The gauge is drawn: white inside its frame.
  EXPECT_EQ(ClientPixel(100, 540), RGB(255, 255, 255));

  // Tab order: the list, then the page control; no other window on the form.
  HWND first = ::GetWindow(hwnd(), GW_CHILD);
  EXPECT_EQ(first, form->entryList.hwnd());
  EXPECT_EQ(::GetWindow(first, GW_HWNDNEXT), form->pages.hwnd());
  EXPECT_EQ(::GetWindow(form->pages.hwnd(), GW_HWNDNEXT), nullptr);
}

TEST_F(WindowTest, ListHasItsColumnsFlatWhiteHeaderAndAcceptsDrops) {
  HWND lv = form->entryList.hwnd();
  const struct {
    const char* caption;
    int width;
    int format;
  } columns[] = {{"\xb3\xbb\xba\xce\xb0\xe6\xb7\xce", 450, LVCFMT_LEFT}, {"\xc5\xa9\xb1\xe2", 120, LVCFMT_RIGHT}};
  EXPECT_EQ(Header_GetItemCount(ListView_GetHeader(lv)), 2);
  for (int i = 0; i < 2; ++i) {
    char text[64] = "";
    LVCOLUMNA col{};
    col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
    col.pszText = text;
    col.cchTextMax = sizeof text;
    ASSERT_TRUE(::SendMessageA(lv, LVM_GETCOLUMNA, i, reinterpret_cast<LPARAM>(&col)));
    EXPECT_STREQ(text, columns[i].caption);
    EXPECT_EQ(col.cx, columns[i].width);
    EXPECT_EQ(col.fmt & LVCFMT_JUSTIFYMASK, columns[i].format);
  }
  LONG style = ::GetWindowLongA(lv, GWL_STYLE);
  EXPECT_EQ(style & LVS_TYPEMASK, LVS_REPORT);
  EXPECT_EQ(style & LVS_EDITLABELS, 0);
  EXPECT_TRUE(ListView_GetExtendedListViewStyle(lv) & LVS_EX_FULLROWSELECT);
  EXPECT_TRUE(::GetWindowLongA(lv, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
  EXPECT_TRUE(form->entryList.ActiveFileDrop());
  EXPECT_EQ(form->entryList.FixedColor(), controls::clWhite);
  EXPECT_EQ(form->entryList.ActiveFixedColor(), controls::clBtnFace);
  EXPECT_EQ(form->entryList.ActiveColumnHdr(), -1);
  ASSERT_TRUE(form->entryList.HeaderWnd());
  // The header's cells are white.
  HWND header = form->entryList.HeaderWnd();
  RECT hr;
  ::GetClientRect(header, &hr);
  EXPECT_EQ(testing_support::PixelAt(header, 300, hr.bottom - 5), RGB(255, 255, 255));
  EXPECT_EQ(testing_support::PixelAt(header, 500, hr.bottom - 5), RGB(255, 255, 255));
  // The list and its header use the form's font.
  LOGFONTA lf{};
  ASSERT_TRUE(::GetObjectA(reinterpret_cast<HFONT>(::SendMessageA(lv, WM_GETFONT, 0, 0)), sizeof lf, &lf));
  EXPECT_STREQ(lf.lfFaceName, "Tahoma");
  EXPECT_EQ(lf.lfHeight, -11);

  // A drop reaches the entry list's handler.
  test::TempTree tree;
  std::string file = tree.File("a.txt", "abc");
  form->entryList.OnFileDrop(&form->entryList, {test::Wide(file)});
  ASSERT_EQ(form->entryList.Count(), 1u);
  EXPECT_EQ(form->entryList.Item(0).caption, "a.txt");
}

TEST_F(WindowTest, CompressionPageIsShownWithItsButtonsAndTheExtractionPageHidden) {
  EXPECT_EQ(form->ActivePage(), 0);
  EXPECT_TRUE(::IsWindowVisible(form->compressionPage.hwnd()));
  EXPECT_FALSE(::IsWindowVisible(form->extractionPage.hwnd()));
  RECT page1;
  ::GetClientRect(form->compressionButtons.hwnd(), &page1);
  EXPECT_EQ(page1.right, 575);
  EXPECT_EQ(page1.bottom, 31);
  EXPECT_EQ(ChildRect(form->compressionButtons.hwnd()).left, 0);
  EXPECT_EQ(ChildRect(form->compressionButtons.hwnd()).top, 0);
  EXPECT_EQ(ChildRect(form->extractionButtons.hwnd()).right, 575);

  const struct {
    archiver::PushButton& button;
    const archiver::Page& panel;
    int x, y, w, h;
    const char* caption;
    bool visible;
  } buttons[] = {
      {form->compressButton, form->compressionButtons, 8, 3, 75, 25, "\xbe\xd0\xc3\xe0", true},
      {form->cancelCompressButton, form->compressionButtons, 88, 3, 75, 25,
       "\xbe\xd0\xc3\xe0\xc3\xeb\xbc\xd2", true},
      {form->selfExtractorButton, form->compressionButtons, 168, 3, 97, 25,
       "\xc0\xda\xb5\xbf \xbe\xd0\xc3\xe0 \xc7\xae\xb8\xb2", true},
      {form->extractButton, form->extractionButtons, 330, 3, 75, 25,
       "\xbe\xd0\xc3\xe0\xc7\xd8\xc1\xa6", false},
      {form->cancelExtractButton, form->extractionButtons, 172, 3, 97, 25,
       "\xbe\xd0\xc3\xe0\xc7\xd8\xc1\xa6 \xc3\xeb\xbc\xd2", true},
      {form->analyseButton, form->extractionButtons, 4, 3, 153, 25,
       "\xbe\xd0\xc3\xe0\xc6\xc4\xc0\xcf \xc1\xa4\xba\xb8 \xba\xd0\xbc\xae", true},
  };
  for (const auto& b : buttons) {
    SCOPED_TRACE(b.x);
    EXPECT_EQ(::GetParent(b.button.hwnd()), b.panel.hwnd());
    RECT r = ChildRect(b.button.hwnd());
    EXPECT_EQ(r.left, b.x);
    EXPECT_EQ(r.top, b.y);
    EXPECT_EQ(r.right - r.left, b.w);
    EXPECT_EQ(r.bottom - r.top, b.h);
    EXPECT_EQ(Text(b.button.hwnd()), b.caption);
    EXPECT_EQ((::GetWindowLongA(b.button.hwnd(), GWL_STYLE) & WS_VISIBLE) != 0, b.visible);
  }
  // Tab order on each panel is the creation order.
  EXPECT_EQ(::GetWindow(form->compressionButtons.hwnd(), GW_CHILD), form->compressButton.hwnd());
  EXPECT_EQ(::GetWindow(form->compressButton.hwnd(), GW_HWNDNEXT),
            form->cancelCompressButton.hwnd());
  EXPECT_EQ(::GetWindow(form->cancelCompressButton.hwnd(), GW_HWNDNEXT),
            form->selfExtractorButton.hwnd());
  EXPECT_EQ(::GetWindow(form->extractionButtons.hwnd(), GW_CHILD), form->extractButton.hwnd());
  EXPECT_EQ(::GetWindow(form->extractButton.hwnd(), GW_HWNDNEXT), form->cancelExtractButton.hwnd());
  EXPECT_EQ(::GetWindow(form->cancelExtractButton.hwnd(), GW_HWNDNEXT), form->analyseButton.hwnd());

  // The button on screen is the compression page's.
  POINT at{0, 0};
  ::ClientToScreen(form->compressButton.hwnd(), &at);
  EXPECT_EQ(::WindowFromPoint({at.x + 30, at.y + 10}), form->compressButton.hwnd());

  form->ShowPage(1);
  EXPECT_EQ(form->ActivePage(), 1);
  EXPECT_FALSE(::IsWindowVisible(form->compressionPage.hwnd()));
  EXPECT_TRUE(::IsWindowVisible(form->extractionPage.hwnd()));
  EXPECT_FALSE(::IsWindowVisible(form->extractButton.hwnd()));
}

// ---- The hit test ----

// Points in window pixels from the window's top-left pixel (0, 0); the window is 585 x 553.
struct HitCase {
  int x, y;
  LRESULT answer;  // 0: not an edge (any answer but a sizing one)
};

LRESULT HitAt(HWND form, int x, int y) {
  RECT r = WindowRect(form);
  return ::SendMessageA(form, WM_NCHITTEST, 0, MAKELPARAM(r.left + x, r.top + y));
}

void ExpectHits(HWND form, const std::initializer_list<HitCase>& cases) {
  for (const HitCase& c : cases) {
    LRESULT got = HitAt(form, c.x, c.y);
    if (c.answer)
      EXPECT_EQ(got, c.answer) << "at " << c.x << "," << c.y;
    else
      EXPECT_TRUE(got < HTLEFT || got > HTBOTTOMRIGHT) << "at " << c.x << "," << c.y << ": " << got;
  }
}

TEST_F(WindowTest, EdgesAnswerTheHitTestByTheFrameMetrics) {
  form->frameWidth = 4;
  form->frameHeight = 4;
  ExpectHits(hwnd(), {
      {0, 0, HTTOPLEFT},     {1, 0, HTTOP},          {0, 1, HTLEFT},
      {300, 0, HTTOP},       {540, 0, HTTOP},        {582, 0, HTTOP},
      {583, 0, HTTOPRIGHT},  {584, 0, HTTOPRIGHT},   {0, 300, HTLEFT},
      {0, 550, HTLEFT},      {0, 551, HTBOTTOMLEFT}, {0, 552, HTBOTTOMLEFT},
      {583, 1, HTRIGHT},     {584, 300, HTRIGHT},    {582, 300, HTCLIENT},
      {583, 550, HTRIGHT},   {583, 551, HTBOTTOMRIGHT}, {584, 552, HTBOTTOMRIGHT},
      {582, 551, HTBOTTOM},  {1, 552, HTBOTTOM},     {300, 550, HTCLIENT},
      {300, 10, HTCLIENT},   {540, 5, HTCLIENT},     {300, 540, HTCLIENT},
  });
  form->frameWidth = 8;
  form->frameHeight = 8;
  ExpectHits(hwnd(), {
      {579, 547, HTBOTTOMRIGHT}, {584, 552, HTBOTTOMRIGHT}, {578, 547, HTBOTTOM},
      {579, 546, HTRIGHT},       {578, 546, HTCLIENT},      {579, 0, HTTOPRIGHT},
  });
  // Before start-up reads the metrics only the left and top frame lines size the window.
  form->frameWidth = 0;
  form->frameHeight = 0;
  ExpectHits(hwnd(), {
      {0, 0, HTTOPLEFT}, {584, 0, HTTOP}, {0, 552, HTLEFT}, {300, 0, HTTOP}, {0, 300, HTLEFT},
      {584, 300, 0},     {300, 552, 0},   {584, 552, 0},    {583, 551, HTCLIENT},
  });
  // The window state is not consulted.
  form->frameWidth = 4;
  form->frameHeight = 4;
  ::ShowWindow(hwnd(), SW_SHOWMAXIMIZED);
  Settle();
  RECT r = WindowRect(hwnd());
  const int w = r.right - r.left, h = r.bottom - r.top;
  ExpectHits(hwnd(), {{0, 0, HTTOPLEFT}, {w - 1, h - 1, HTBOTTOMRIGHT}, {w - 3, h - 3, HTCLIENT}});
}

// ---- Sizing ----

TEST_F(WindowTest, ResizingKeepsTheMinimumSizeTheTopLeftCornerAndTheLayout) {
  const struct {
    int w, h;       // asked for
    int wantW, wantH;
  } cases[] = {
      {800, 600, 800, 600}, {250, 150, 300, 200}, {250, 400, 300, 400},
      {400, 150, 400, 200}, {300, 200, 300, 200}, {585, 553, 585, 553},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    ::SetWindowPos(hwnd(), nullptr, 0, 0, c.w, c.h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    Settle();
    RECT r = WindowRect(hwnd());
    EXPECT_EQ(r.left, kLeft);
    EXPECT_EQ(r.top, kTop);
    EXPECT_EQ(r.right - r.left, c.wantW);
    EXPECT_EQ(r.bottom - r.top, c.wantH);
    ExpectTitleButtonsFor(c.wantW);
    // Only the list grows: strip 20, pages 41 and gauge 20 keep their heights.
    const int cw = c.wantW - 2, ch = c.wantH - 2;
    EXPECT_EQ(form->titleStrip.Width(), cw);
    RECT list = ChildRect(form->entryList.hwnd());
    EXPECT_EQ(list.top, 20);
    EXPECT_EQ(list.right, cw);
    EXPECT_EQ(list.bottom, ch - 61);
    RECT pages = ChildRect(form->pages.hwnd());
    EXPECT_EQ(pages.top, ch - 61);
    EXPECT_EQ(pages.bottom, ch - 20);
    EXPECT_EQ(pages.right, cw);
    RECT panel;
    ::GetClientRect(form->compressionButtons.hwnd(), &panel);
    EXPECT_EQ(panel.right, cw - 8);
    EXPECT_EQ(form->gauge.Top(), ch - 20);
    EXPECT_EQ(form->gauge.Width(), cw);
    // The close button is drawn where it now stands.
    EXPECT_NE(ClientPixel(form->closeButton.Left() + 7, 9),
              ClientPixel(form->closeButton.Left() - 2, 9));
  }
}

// ---- The title buttons and the strip ----

// Maximised, the window covers the monitor's work area and leaves the taskbar in view. The
// display of the test runs leaves a strip at its bottom out of the work area (tools/wine-env.sh).
TEST_F(WindowTest, MaximiseButtonTogglesWithinTheWorkAreaAndTheStripDoesNotMoveAMaximisedWindow) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  ASSERT_TRUE(::GetMonitorInfoA(::MonitorFromWindow(hwnd(), MONITOR_DEFAULTTONEAREST), &monitor));
  const RECT work = monitor.rcWork;
  // What the form answers the system, over values the system would never give: the work area,
  // counted from the monitor's corner.
  MINMAXINFO limits{};
  limits.ptMaxPosition = {-77, -77};
  limits.ptMaxSize = {7, 7};
  ::SendMessageA(hwnd(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
  EXPECT_EQ(limits.ptMaxPosition.x, work.left - monitor.rcMonitor.left);
  EXPECT_EQ(limits.ptMaxPosition.y, work.top - monitor.rcMonitor.top);
  EXPECT_EQ(limits.ptMaxSize.x, work.right - work.left);
  EXPECT_EQ(limits.ptMaxSize.y, work.bottom - work.top);

  ClickButton(form->maximizeButton);
  ASSERT_TRUE(::IsZoomed(hwnd()));
  RECT zoomed = WindowRect(hwnd());
  EXPECT_TRUE(::EqualRect(&zoomed, &work))
      << zoomed.left << "," << zoomed.top << "," << zoomed.right << "," << zoomed.bottom
      << " over the work area " << work.left << "," << work.top << "," << work.right << ","
      << work.bottom;
  EXPECT_GT(zoomed.right - zoomed.left, kOuterW);
  ExpectTitleButtonsFor(zoomed.right - zoomed.left);

  // A press on the strip while maximised does nothing.
  PointerTo(hwnd(), 300, 10);
  PointerButton(MOUSEEVENTF_LEFTDOWN);
  PointerToScreen(700, 400);
  testing_support::PumpFor(100);
  PointerButton(MOUSEEVENTF_LEFTUP);
  Settle();
  EXPECT_TRUE(::IsZoomed(hwnd()));
  RECT after = WindowRect(hwnd());
  EXPECT_TRUE(::EqualRect(&after, &zoomed));

  ClickButton(form->maximizeButton);
  EXPECT_FALSE(::IsZoomed(hwnd()));
  RECT restored = WindowRect(hwnd());
  EXPECT_EQ(restored.left, kLeft);
  EXPECT_EQ(restored.top, kTop);
  EXPECT_EQ(restored.right - restored.left, kOuterW);
  EXPECT_EQ(restored.bottom - restored.top, kOuterH);
  ExpectTitleButtonsFor(kOuterW);
}

TEST_F(WindowTest, DraggingTheStripMovesTheWindow) {
  // The system's move runs inside the press; the rest of the drag comes from another thread.
  PointerTo(hwnd(), 300, 10);
  POINT start;
  ::GetCursorPos(&start);
  std::thread drag([start] {
    ::Sleep(300);
    for (int i = 1; i <= 5; ++i) {
      PointerToScreen(start.x + 10 * i, start.y + 6 * i);
      ::Sleep(50);
    }
    ::Sleep(200);
    INPUT up{};
    up.type = INPUT_MOUSE;
    up.mi.dwFlags = MOUSEEVENTF_LEFTUP;
    ::SendInput(1, &up, sizeof up);
  });
  PointerButton(MOUSEEVENTF_LEFTDOWN);
  testing_support::PumpFor(1000);
  drag.join();
  Settle();
  RECT r = WindowRect(hwnd());
  EXPECT_EQ(r.left, kLeft + 50);
  EXPECT_EQ(r.top, kTop + 30);
  EXPECT_EQ(r.right - r.left, kOuterW);
}

TEST_F(WindowTest, PressesOnTheLabelAndTheIconDoNotMoveTheWindow) {
  for (POINT p : {POINT{30, 8}, POINT{8, 8}}) {
    PointerTo(hwnd(), p.x, p.y);
    PointerButton(MOUSEEVENTF_LEFTDOWN);
    PointerToScreen(900, 700);
    testing_support::PumpFor(100);
    PointerButton(MOUSEEVENTF_LEFTUP);
    Settle();
    RECT r = WindowRect(hwnd());
    EXPECT_EQ(r.left, kLeft) << p.x;
    EXPECT_EQ(r.top, kTop) << p.x;
  }
}

// A move belongs to the left button: a right or a middle press on the strip, dragged and
// released, leaves the window where it is, and a left click on the close button afterwards
// closes it. The input comes from another thread, so that a move the press started (it would
// run inside the press, on this thread) could not hold the test up: Esc is pressed until this
// thread is back.
TEST_F(WindowTest, RightAndMiddlePressesOnTheStripMoveNothingAndTheCloseButtonStillCloses) {
  const RECT start = WindowRect(hwnd());
  const POINT strip = Screen(300, 10);
  const POINT close = Screen(form->closeButton.Left() + 7, form->closeButton.Top() + 7);
  const struct {
    DWORD down, up;
  } presses[] = {{MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP},
                 {MOUSEEVENTF_MIDDLEDOWN, MOUSEEVENTF_MIDDLEUP}};
  RECT afterPress[2]{};
  HWND window = hwnd();
  std::atomic<bool> back{false};
  std::thread input([&] {
    for (int i = 0; i < 2; ++i) {
      PointerToScreen(strip.x, strip.y);
      ::Sleep(150);
      SendButton(presses[i].down);
      for (int step = 1; step <= 5; ++step) {
        ::Sleep(50);
        PointerToScreen(strip.x + 16 * step, strip.y + 12 * step);
      }
      ::Sleep(100);
      SendButton(presses[i].up);
      ::Sleep(300);
      afterPress[i] = WindowRect(window);
    }
    PointerToScreen(close.x, close.y);
    ::Sleep(200);
    SendButton(MOUSEEVENTF_LEFTDOWN);
    ::Sleep(50);
    SendButton(MOUSEEVENTF_LEFTUP);
    for (int i = 0; i < 300 && !back; ++i) {
      ::Sleep(100);
      if (i % 20 != 19) continue;
      INPUT esc[2]{};
      esc[0].type = esc[1].type = INPUT_KEYBOARD;
      esc[0].ki.wVk = esc[1].ki.wVk = VK_ESCAPE;
      esc[1].ki.dwFlags = KEYEVENTF_KEYUP;
      ::SendInput(2, esc, sizeof esc[0]);
    }
  });
  const bool closed = test::PumpUntil([&] { return !::IsWindow(window); }, 15000);
  back = true;
  input.join();
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(::EqualRect(&afterPress[i], &start))
        << (i ? "middle" : "right") << ": " << afterPress[i].left << "," << afterPress[i].top;
  }
  EXPECT_TRUE(closed);
  EXPECT_EQ(seam.closeRequests, 1);
}

// ---- The application window ----

// The form is owned by the application window, which carries the taskbar button: shown (so the
// taskbar lists it) but of no size, owned by nothing, no tool window, and titled with the
// executable's name without the extension. The form has no button of its own and keeps its
// window text. The taskbar button's "close" closes the form.
TEST_F(WindowTest, AnApplicationWindowOfNoSizeOwnsTheFormAndCarriesTheTaskbarButton) {
  HWND app = ::GetWindow(hwnd(), GW_OWNER);
  ASSERT_TRUE(app);
  wchar_t title[64] = L"";
  ::GetWindowTextW(app, title, 64);
  EXPECT_STREQ(title, L"window_tests");
  EXPECT_TRUE(::IsWindowVisible(app));
  RECT r = WindowRect(app);
  EXPECT_EQ(r.right - r.left, 0);
  EXPECT_EQ(r.bottom - r.top, 0);
  EXPECT_EQ(::GetWindow(app, GW_OWNER), nullptr);
  EXPECT_EQ(::GetWindowLongW(app, GWL_EXSTYLE) & WS_EX_TOOLWINDOW, 0);
  EXPECT_EQ(::GetWindowLongW(hwnd(), GWL_EXSTYLE) & WS_EX_APPWINDOW, 0);
  EXPECT_EQ(Text(hwnd()), "\xc0\xda\xb5\xbf\xbc\xb3\xc4\xa1 \xc7\xc1\xb7\xce\xb1\xd7\xb7\xa5");

  HWND window = hwnd();
  ::PostMessageW(app, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_TRUE(test::PumpUntil([&] { return !::IsWindow(window); }, 5000));
}

// The minimise button minimises the application window, and the form goes with it; restoring
// the taskbar button brings the form back, active, as it was. Minimising the form from the
// system (its menu, a key) does the same.
TEST_F(WindowTest, MinimisingHidesTheFormWithItsApplicationWindowAndRestoringBringsItBack) {
  HWND app = ::GetWindow(hwnd(), GW_OWNER);
  ASSERT_TRUE(app);
  for (int how = 0; how < 2; ++how) {
    SCOPED_TRACE(how ? "system command" : "minimise button");
    if (how)
      ::SendMessageA(hwnd(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    else
      ClickButton(form->minimizeButton);
    Settle();
    EXPECT_TRUE(::IsIconic(app));
    EXPECT_FALSE(::IsWindowVisible(hwnd()));
    EXPECT_FALSE(::IsIconic(hwnd()));

    // What the taskbar button sends.
    ::SendMessageA(app, WM_SYSCOMMAND, SC_RESTORE, 0);
    Settle();
    EXPECT_FALSE(::IsIconic(app));
    EXPECT_TRUE(::IsWindowVisible(hwnd()));
    EXPECT_FALSE(::IsIconic(hwnd()));
    EXPECT_EQ(::GetActiveWindow(), hwnd());
    RECT r = WindowRect(hwnd());
    EXPECT_EQ(r.left, kLeft);
    EXPECT_EQ(r.top, kTop);
    EXPECT_EQ(r.right - r.left, kOuterW);
    EXPECT_EQ(r.bottom - r.top, kOuterH);
    ExpectTitleButtonsFor(kOuterW);
  }
}

TEST_F(WindowTest, CloseButtonEndsTheFormAtOnceEvenDuringACompression) {
  test::TempTree tree;
  std::string big = tree.File("big.txt", test::TextBytes(24 << 20, 7));
  seam.saveName = tree.Path("out.kbp");
  form->OnFilesDropped({test::Wide(big)});
  ::SendMessageA(form->compressionButtons.hwnd(), WM_COMMAND, MAKEWPARAM(0, BN_CLICKED),
                 reinterpret_cast<LPARAM>(form->compressButton.hwnd()));
  ASSERT_TRUE(form->Running());

  HWND window = hwnd();
  ClickButton(form->closeButton);
  EXPECT_EQ(seam.closeRequests, 1);
  EXPECT_TRUE(test::PumpUntil([&] { return !::IsWindow(window); }, 20000));
  EXPECT_FALSE(form->Running());
  EXPECT_TRUE(seam.shown.empty());
}

}  // namespace

// ---- The program's resources ----

namespace {

std::string ArchiverPath() {
  // window_tests.exe lies in <build>/tests/win/window, the program in <build>/dist.
  char path[MAX_PATH] = "";
  ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string p = path;
  for (int up = 0; up < 4; ++up) p.erase(p.find_last_of('\\'));
  return p + "\\dist\\archiver.exe";
}

BOOL CALLBACK FirstName(HMODULE, LPCSTR, LPSTR name, LONG_PTR found) {
  *reinterpret_cast<LPSTR*>(found) = name;
  return FALSE;
}

}  // namespace

TEST(ArchiverProgram, CarriesItsIconFirstTheArtworkAndTheManifest) {
  HMODULE program = ::LoadLibraryExA(ArchiverPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_TRUE(program) << ArchiverPath();
  // The first icon group is the program's icon (index 0), in 16 and 32 pixels.
  LPSTR first = nullptr;
  ::EnumResourceNamesA(program, RT_GROUP_ICON, FirstName, reinterpret_cast<LONG_PTR>(&first));
  EXPECT_TRUE(first && IS_INTRESOURCE(first) && reinterpret_cast<ULONG_PTR>(first) == IDI_MAIN);
  for (int size : {16, 32}) {
    HICON icon = static_cast<HICON>(
        ::LoadImageA(program, MAKEINTRESOURCEA(IDI_MAIN), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
    EXPECT_TRUE(icon) << size;
    if (icon) ::DestroyIcon(icon);
  }
  const struct {
    int id, w, h;
  } bitmaps[] = {{IDB_STRIP, 20, 20}, {IDB_BTN_MIN, 45, 15}, {IDB_BTN_MAX, 45, 15}, {IDB_BTN_CLOSE, 45, 15}};
  for (const auto& b : bitmaps) {
    HBITMAP bitmap = static_cast<HBITMAP>(
        ::LoadImageA(program, MAKEINTRESOURCEA(b.id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    ASSERT_TRUE(bitmap) << b.id;
    BITMAP bm{};
    ::GetObjectA(bitmap, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, b.w) << b.id;
    EXPECT_EQ(bm.bmHeight, b.h) << b.id;
    EXPECT_EQ(bm.bmBitsPixel, 24) << b.id;
    ::DeleteObject(bitmap);
  }
  HRSRC found = ::FindResourceA(program, MAKEINTRESOURCEA(1), RT_MANIFEST);
  ASSERT_TRUE(found);
  const char* data = static_cast<const char*>(::LockResource(::LoadResource(program, found)));
  std::string manifest(data, ::SizeofResource(program, found));
  EXPECT_NE(manifest.find("Microsoft.Windows.Common-Controls"), std::string::npos);
  EXPECT_NE(manifest.find("6.0.0.0"), std::string::npos);
  EXPECT_NE(manifest.find("asInvoker"), std::string::npos);
  ::FreeLibrary(program);
}

// ---- The program under another name ----

namespace {

std::wstring Wide(const std::string& ansi) {
  std::wstring wide(ansi.size() + 1, L'\0');
  int n = ::MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, &wide[0], static_cast<int>(wide.size()));
  wide.resize(n > 0 ? n - 1 : 0);
  return wide;
}

// The top-level windows of a process: its application window, its form and the boxes it shows.
struct ProgramWindows {
  explicit ProgramWindows(DWORD id) : pid(id) {}
  DWORD pid;
  HWND app = nullptr;
  HWND form = nullptr;
  std::vector<HWND> boxes;
};

BOOL CALLBACK CollectProgramWindow(HWND w, LPARAM param) {
  auto* found = reinterpret_cast<ProgramWindows*>(param);
  DWORD pid = 0;
  ::GetWindowThreadProcessId(w, &pid);
  if (pid != found->pid) return TRUE;
  wchar_t cls[64] = L"";
  ::GetClassNameW(w, cls, 64);
  if (std::wstring(cls) == L"kbpArchiverApp") found->app = w;
  if (std::wstring(cls) == L"kbpArchiverForm") found->form = w;
  if (std::wstring(cls) == L"#32770" && ::IsWindowVisible(w)) found->boxes.push_back(w);
  return TRUE;
}

// Looks at the program's windows until `done` holds for them (false after the timeout). Boxes
// are answered, and counted in *boxes: none is expected.
bool WatchProgram(DWORD pid, const std::function<bool(const ProgramWindows&)>& done,
                  ProgramWindows* windows, int* boxes) {
  for (int waited = 0; waited < 20000; waited += 20) {
    *windows = ProgramWindows(pid);
    ::EnumWindows(CollectProgramWindow, reinterpret_cast<LPARAM>(windows));
    for (HWND box : windows->boxes) {
      ++*boxes;
      ::PostMessageW(box, WM_COMMAND, IDOK, 0);
    }
    if (done(*windows)) return true;
    ::Sleep(20);
  }
  return false;
}

}  // namespace

// The program copied under a name that code page 949 cannot spell: its application window (the
// taskbar button) shows that name exactly, taken from the executable's path. Started minimised,
// it shows only that window, minimised, until the taskbar button restores it and the form with
// it. Closing the application window ends the program.
TEST(ArchiverProgram, ItsTaskbarButtonShowsItsFileNameAndItStartsMinimisedWhenAsked) {
  test::TempTree tree;
  const std::wstring name = L"\uc555\ucd95 \u0905\u03a9";  // "압축 अΩ"; अ is not in code page 949
  const std::wstring exe = Wide(tree.root()) + L"\\" + name + L".exe";
  ASSERT_TRUE(::CopyFileW(Wide(ArchiverPath()).c_str(), exe.c_str(), TRUE)) << ::GetLastError();
  for (WORD show : {SW_SHOWNORMAL, SW_SHOWMINNOACTIVE}) {
    SCOPED_TRACE(show);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = show;
    PROCESS_INFORMATION pi{};
    std::wstring command = L"\"" + exe + L"\"";
    ASSERT_TRUE(::CreateProcessW(exe.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                                 nullptr, &si, &pi));
    ProgramWindows windows(pi.dwProcessId);
    int boxes = 0;
    const bool minimised = show == SW_SHOWMINNOACTIVE;
    EXPECT_TRUE(WatchProgram(pi.dwProcessId, [&](const ProgramWindows& w) {
      // Started minimised: the application window minimised, the form hidden.
      return w.app && w.form && ::IsIconic(w.app) == minimised &&
             ::IsWindowVisible(w.form) == !minimised;
    }, &windows, &boxes));
    if (windows.app && windows.form) {
      wchar_t title[64] = L"";
      ::GetWindowTextW(windows.app, title, 64);
      EXPECT_EQ(std::wstring(title), name);
      EXPECT_EQ(::GetWindow(windows.form, GW_OWNER), windows.app);
      EXPECT_TRUE(::IsWindowVisible(windows.app));
      if (minimised) {
        ::PostMessageW(windows.app, WM_SYSCOMMAND, SC_RESTORE, 0);
        EXPECT_TRUE(WatchProgram(pi.dwProcessId, [](const ProgramWindows& w) {
          return w.app && !::IsIconic(w.app) && w.form && ::IsWindowVisible(w.form);
        }, &windows, &boxes));
      }
      ::PostMessageW(windows.app, WM_CLOSE, 0, 0);
    }
    EXPECT_EQ(::WaitForSingleObject(pi.hProcess, 20000), WAIT_OBJECT_0);
    DWORD code = 1;
    ::GetExitCodeProcess(pi.hProcess, &code);
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(boxes, 0);
    if (code == STILL_ACTIVE) ::TerminateProcess(pi.hProcess, 255);
    ::CloseHandle(pi.hProcess);
    ::CloseHandle(pi.hThread);
  }
  EXPECT_TRUE(::DeleteFileW(exe.c_str()));
}
