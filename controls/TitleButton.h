// A windowless image button (the main window's minimise, maximise and close buttons). It shows
// one frame of a horizontal strip of frames, each FrameWidth x FrameHeight: frame 0 normal,
// frame 1 hovered, frame 2 pressed; State() is the number of the frame shown. The strip is
// Strip, or ToggleStrip while Toggle and Down are both set. A caption, when there is one, is
// drawn over the frame, wrapped onto 14-pixel lines when it is wider than the button.
//
// A left release after a press on the button shows the normal frame and flips Down (in every
// mode); OnClick runs before that, and only when the release lies inside the button.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "controls/GraphicControl.h"
#include "win32/Handle.h"

namespace controls {

// The lines of a caption too wide for one line: characters are added one at a time (a
// double-byte character stays whole) and a line is closed before the character that makes it
// wider than `available`. Element k is line number k; when the first character alone is too
// wide, line 0 is empty.
std::vector<std::string> WrapCaption(const std::string& caption, int available,
                                     const std::function<int(const std::string&)>& textWidth);

class TitleButton : public GraphicControl {
 public:
  TitleButton();

  // The strips: the given bitmap is copied into the button's own (null empties it).
  HBITMAP Strip() const { return strip_.get(); }
  void SetStrip(HBITMAP bitmap);
  HBITMAP ToggleStrip() const { return toggleStrip_.get(); }
  void SetToggleStrip(HBITMAP bitmap);

  int FrameWidth() const { return frameWidth_; }
  void SetFrameWidth(int width);
  int FrameHeight() const { return frameHeight_; }
  void SetFrameHeight(int height);

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);

  bool Toggle() const { return toggle_; }
  void SetToggle(bool toggle);
  bool Down() const { return down_; }
  void SetDown(bool upDown);

  // 0 normal, 1 hover, 2 pressed.
  int State() const { return state_; }

 protected:
  void Paint(HDC dc) override;
  void MouseEnter() override;
  void MouseLeave() override;
  void MouseDown(MouseButton button, int x, int y) override;
  void MouseUp(MouseButton button, int x, int y) override;

 private:
  void CopyStrip(win::UniqueGdi<HBITMAP>& strip, HBITMAP bitmap);
  void ResizeBuffer();
  void DrawCaption(HDC work);

  win::UniqueGdi<HBITMAP> strip_;
  win::UniqueGdi<HBITMAP> toggleStrip_;
  win::UniqueGdi<HBITMAP> frameBuffer_;  // the work image of one frame
  int frameWidth_ = 15;
  int frameHeight_ = 15;
  int state_ = 0;
  std::string caption_;
  bool toggle_ = false;
  bool down_ = false;
  win::UniqueGdi<HFONT> font_;  // the caption's font
};

}  // namespace controls
