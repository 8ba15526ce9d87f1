// The form in which a path goes down to the file calls. A path of MAX_PATH characters or more
// is only taken by the wide calls in its "\\?\" form, which lifts the limit to 32767 characters
// but also turns off the calls' own clean-up (no '/' for '\', no "..", no doubled separators):
// so a long path is made full first, then prefixed. Shorter paths go down unchanged.
#pragma once

#include <cstddef>

namespace win {

// The longest path the programs create or open, in UTF-16 units: far beyond any folder tree a
// user makes, far below what the system takes. A longer one is refused.
constexpr size_t kMaxPathLength = 2048;

class SystemPath {
 public:
  explicit SystemPath(const wchar_t* path);
  SystemPath(const SystemPath&) = delete;
  SystemPath& operator=(const SystemPath&) = delete;

  // The path to hand to the call, or null when it is too long (the last error is then set).
  const wchar_t* get() const { return path_; }

 private:
  const wchar_t* path_ = nullptr;
  wchar_t buffer_[kMaxPathLength + 16];
};

}  // namespace win
