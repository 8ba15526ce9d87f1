// A windowless image button (the main window's minimise, maximise and close buttons). It shows
// one frame of a horizontal strip of frames, each Img_width x Img_height: frame 0 normal,
// frame 1 hovered, frame 2 pressed. FBtnState is the number of the frame shown. The strip is
// Img, or TogImg while Toggle and UpDown are both set. A caption, when there is one, is drawn
// over the frame, wrapped onto 14-pixel lines when it is wider than the button.
//
// A left release after a press on the button shows the normal frame and flips UpDown (in every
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

class TSkinSystemBtn : public GraphicControl {
 public:
  TSkinSystemBtn();

  const std::string& btnImg() const { return FbtnImg; }
  // Stores the path; when a file of that name exists, loads it into Img and paints at once.
  // Throws std::runtime_error when the file is not a bitmap (the path stays stored).
  void SetbtnImg(const std::string& path);

  // The strips: the given bitmap is copied into the button's own (null empties it).
  HBITMAP Img() const { return FImg.get(); }
  void SetImg(HBITMAP bitmap);
  HBITMAP TogImg() const { return FTogImg.get(); }
  void SetTogImg(HBITMAP bitmap);

  int Img_width() const { return FImg_width; }
  void SetImg_width(int width);
  int Img_height() const { return FImg_height; }
  void SetImg_height(int height);

  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& caption);

  bool Toggle() const { return FToggle; }
  void SetToggle(bool toggle);
  bool UpDown() const { return FUpDown; }
  void SetUpDown(bool upDown);

  // 0 normal, 1 hover, 2 pressed.
  int BtnState() const { return FBtnState; }

 protected:
  void Paint(HDC dc) override;
  void MouseEnter() override;
  void MouseLeave() override;
  void MouseDown(MouseButton button, int x, int y) override;
  void MouseUp(MouseButton button, int x, int y) override;

 private:
  void SetStrip(win::UniqueGdi<HBITMAP>& strip, HBITMAP bitmap);
  void ResizeBuffer();
  void DrawCaption(HDC work);

  std::string FbtnImg;
  win::UniqueGdi<HBITMAP> FImg;
  win::UniqueGdi<HBITMAP> FTogImg;
  win::UniqueGdi<HBITMAP> FBufImg;  // the work image of one frame
  int FImg_width = 15;
  int FImg_height = 15;
  int FBtnState = 0;
  std::string FCaption;
  bool FToggle = false;
  bool FUpDown = false;
  win::UniqueGdi<HFONT> font_;  // the caption's font
};

}  // namespace controls
