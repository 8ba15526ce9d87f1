#include "TitleButton.h"

#include <cmath>

#include "win32/LeadByte.h"

namespace controls {

namespace {

// "굴림체" (GulimChe) in code page 949.
const char kCaptionFont[] = "\xB1\xBC\xB8\xB2\xC3\xBC";

SIZE TextExtent(HDC dc, const std::string& text) {
  SIZE size{0, 0};
  ::GetTextExtentPoint32A(dc, text.data(), static_cast<int>(text.size()), &size);
  return size;
}

SIZE BitmapSize(HBITMAP bitmap) {
  BITMAP bm{};
  if (!bitmap || !::GetObjectA(bitmap, sizeof bm, &bm)) return {0, 0};
  return {bm.bmWidth, bm.bmHeight};
}

// A memory DC with one bitmap selected, both given back at the end of the scope.
class BitmapDC {
 public:
  BitmapDC(HDC like, HBITMAP bitmap) : dc_(::CreateCompatibleDC(like)), select_(dc_.get(), bitmap) {}
  HDC get() const { return dc_.get(); }

 private:
  win::UniqueDC dc_;
  win::SelectObjectScope select_;
};

}  // namespace

std::vector<std::string> WrapCaption(const std::string& caption, int available,
                                     const std::function<int(const std::string&)>& textWidth) {
  std::vector<std::string> chars;
  for (size_t i = 0; i < caption.size();) {
    const bool pair =
        win::IsCp949LeadByte(static_cast<unsigned char>(caption[i])) && i + 1 < caption.size();
    const size_t n = pair ? 2 : 1;
    chars.push_back(caption.substr(i, n));
    i += n;
  }
  std::vector<std::string> lines;
  std::string text, line;  // text: the characters measured; line: those of the open line
  for (size_t i = 0; i < chars.size(); ++i) {
    text += chars[i];
    if (textWidth(text) > available) {
      lines.push_back(line);
      text = chars[i];
      line.clear();
    }
    line += chars[i];
  }
  if (!chars.empty()) lines.push_back(line);
  return lines;
}

TitleButton::TitleButton() {
  SetCursor(::LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_HAND)));
  int height;
  {
    win::WindowDC screen(nullptr);
    height = -::MulDiv(9, ::GetDeviceCaps(screen.get(), LOGPIXELSY), 72);
  }
  font_.Reset(::CreateFontA(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, HANGUL_CHARSET,
                            OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                            FIXED_PITCH | FF_MODERN, kCaptionFont));
  ResizeBuffer();
}

void TitleButton::CopyStrip(win::UniqueGdi<HBITMAP>& strip, HBITMAP bitmap) {
  HANDLE copy = bitmap ? ::CopyImage(bitmap, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION) : nullptr;
  strip.Reset(static_cast<HBITMAP>(copy));
  Invalidate();
}

void TitleButton::SetStrip(HBITMAP bitmap) { CopyStrip(strip_, bitmap); }
void TitleButton::SetToggleStrip(HBITMAP bitmap) { CopyStrip(toggleStrip_, bitmap); }

void TitleButton::SetFrameWidth(int width) {
  frameWidth_ = width;
  ResizeBuffer();
  Invalidate();
}

void TitleButton::SetFrameHeight(int height) {
  frameHeight_ = height;
  ResizeBuffer();
  Invalidate();
}

// A new work image of the frame size; what the old one showed stays in its top-left part.
void TitleButton::ResizeBuffer() {
  win::UniqueGdi<HBITMAP> old(frameBuffer_.release());
  if (frameWidth_ <= 0 || frameHeight_ <= 0) return;
  win::WindowDC screen(nullptr);
  frameBuffer_.Reset(::CreateCompatibleBitmap(screen.get(), frameWidth_, frameHeight_));
  if (!frameBuffer_) return;
  BitmapDC work(screen.get(), frameBuffer_.get());
  ::PatBlt(work.get(), 0, 0, frameWidth_, frameHeight_, WHITENESS);
  if (old) {
    BitmapDC from(screen.get(), old.get());
    ::BitBlt(work.get(), 0, 0, frameWidth_, frameHeight_, from.get(), 0, 0, SRCCOPY);
  }
}

void TitleButton::SetCaption(const std::string& caption) {
  caption_ = caption;
  Invalidate();
}

void TitleButton::SetToggle(bool toggle) {
  toggle_ = toggle;
  Invalidate();
}

void TitleButton::SetDown(bool upDown) {
  down_ = upDown;
  Invalidate();
}

void TitleButton::MouseEnter() {
  state_ = 1;
  Invalidate();
}

void TitleButton::MouseLeave() {
  state_ = 0;
  Invalidate();
}

void TitleButton::MouseDown(MouseButton button, int, int) {
  if (button != MouseButton::Left) return;
  state_ = 2;
  Invalidate();
}

void TitleButton::MouseUp(MouseButton button, int, int) {
  if (button != MouseButton::Left) return;
  state_ = 0;
  down_ = !down_;
  Invalidate();
}

void TitleButton::Paint(HDC dc) {
  if (!frameBuffer_) return;
  BitmapDC work(dc, frameBuffer_.get());

  // The frame state_ of the strip lands at the work image's origin; pixels the strip does
  // not cover keep the previous frame.
  HBITMAP strip = toggle_ && down_ ? toggleStrip_.get() : strip_.get();
  if (strip) {
    SIZE size = BitmapSize(strip);
    BitmapDC from(dc, strip);
    ::BitBlt(work.get(), -frameWidth_ * state_, 0, size.cx, size.cy, from.get(), 0, 0, SRCCOPY);
  }
  DrawCaption(work.get());

  ::SetStretchBltMode(dc, COLORONCOLOR);
  ::StretchBlt(dc, 0, 0, Width(), Height(), work.get(), 0, 0, frameWidth_, frameHeight_, SRCCOPY);
}

// The caption on the work image. The width tests use the button's width, the one-line
// position the frame's size; the two agree for a button of one frame's size.
void TitleButton::DrawCaption(HDC work) {
  if (caption_.empty()) return;
  win::SelectObjectScope useFont(work, font_ ? font_.get() : ::GetStockObject(DEFAULT_GUI_FONT));
  ::SetBkMode(work, TRANSPARENT);
  ::SetTextColor(work, ::GetSysColor(COLOR_WINDOWTEXT));
  SIZE whole = TextExtent(work, caption_);
  if (whole.cx <= Width() - 2) {
    ::SetTextAlign(work, TA_CENTER | TA_TOP);
    ::TextOutA(work, frameWidth_ / 2, frameHeight_ / 2 - whole.cy / 2, caption_.data(),
               static_cast<int>(caption_.size()));
    return;
  }
  ::SetTextAlign(work, TA_LEFT | TA_TOP);
  auto width = [work](const std::string& s) { return static_cast<int>(TextExtent(work, s).cx); };
  std::vector<std::string> lines = WrapCaption(caption_, Width() - 8, width);
  for (size_t k = 0; k < lines.size(); ++k) {
    // Half a pixel goes to the even neighbour.
    int x = static_cast<int>(std::nearbyint((Width() - 2 - width(lines[k])) / 2.0));
    ::TextOutA(work, x, 3 + 14 * static_cast<int>(k), lines[k].data(),
               static_cast<int>(lines[k].size()));
  }
}

}  // namespace controls
