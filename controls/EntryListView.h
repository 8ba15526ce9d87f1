// The entry list of the main window: the report list view with two additions.
//
// 1. Shell drops. While ActiveFileDrop is set, files and folders dropped from the shell are
//    gathered into droppedPaths_ (full path names in the shell's order, replaced at every drop)
//    and handed to OnFileDrop once per drop.
// 2. A flat header. Once the window exists, the control posts itself UM_HOOKHEADER; its handler
//    subclasses the column header with HeaderHookProc, which forwards every header message to
//    the list as UM_HEADERMESSAGE. The list runs the header's own procedure for it and, after
//    the header's own WM_PAINT, paints over the whole header: a grey rounded outline, the cells
//    in FixedColor (the active column's in ActiveFixedColor) and dotted grey separators.
//
// The header is unhooked before it can outlive the list's handling: when the list window is
// destroyed, when the header window is destroyed on its own, and when the object goes away.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <functional>
#include <string>
#include <vector>

#include "controls/Color.h"
#include "controls/ListView.h"

namespace controls {

// Private messages of the list, numbered from WM_USER.
constexpr UINT UM_HOOKHEADER = (WM_USER + 1);     // posted to itself once the window exists
constexpr UINT UM_HEADERMESSAGE = (WM_USER + 2);  // WParam: THeaderMessage*; answer: the header's

// One header message as the hook hands it to the list.
struct THeaderMessage {
  UINT Msg;
  WPARAM WParam;
  LPARAM LParam;
};

// Sender is the list that received the drop, or null when other code calls the handler
// itself. The list belongs to the sender and is valid only during the call.
using TDFileNotifyEvent =
    std::function<void(ListView* Sender, const std::vector<std::wstring>& DropFileList)>;

class EntryListView : public ListView {
 public:
  EntryListView() = default;
  ~EntryListView() override;

  // Creates the window (report view); under a parent window of our own the header is hooked
  // as soon as the posted UM_HOOKHEADER arrives. Under a foreign parent the header keeps the
  // system's look. A drop acceptance set before applies now.
  void Create(HWND parent, int x, int y, int width, int height, int id = 0);

  TColor FixedColor() const { return fixedColor_; }
  // Stores the colour and repaints the header at once.
  void SetFixedColor(TColor color);
  TColor ActiveFixedColor() const { return activeFixedColor_; }
  void SetActiveFixedColor(TColor color) { activeFixedColor_ = color; }  // shows at the next paint
  int ActiveColumnHdr() const { return activeColumnHeader_; }
  void SetActiveColumnHdr(int column) { activeColumnHeader_ = column; }  // negative: none
  bool ActiveFileDrop() const { return fileDropActive_; }
  // Stores the flag and makes the window accept or refuse drops at once.
  void SetActiveFileDrop(bool active);

  TDFileNotifyEvent OnFileDrop;

  // The names of the last drop.
  const std::vector<std::wstring>& DropFileList() const { return droppedPaths_; }
  // The hooked header, or null.
  HWND HeaderWnd() const { return headerWindow_; }

  // Paints over the hooked header now (nothing when none is hooked).
  void PaintHeader();
  // Gives the header its previous procedure back.
  void UnhookHeader();

 protected:
  LRESULT OnMessage(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  static LRESULT CALLBACK HeaderHookProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  bool HasParentControl() const;
  void UMHookHeader();
  LRESULT UMHeaderMessage(const THeaderMessage& message);
  void WMDropFiles(HDROP drop);

  TColor fixedColor_ = clBtnFace;
  TColor activeFixedColor_ = clBtnFace;
  int activeColumnHeader_ = -1;
  HWND headerWindow_ = nullptr;
  WNDPROC headerOldProc_ = nullptr;
  bool fileDropActive_ = false;
  std::vector<std::wstring> droppedPaths_;
};

}  // namespace controls
