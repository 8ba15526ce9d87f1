/*
 * Creates a new file beside a target, trying one candidate name after another until one can be
 * created. Each round builds the name from the target's folder, as much of its name as fits, a
 * counter and the suffix. A reserved or taken name leads to the next round; any other failure ends
 * the search at once.
 */
#include "TemporaryFile.h"

#include <cwchar>

#include "Paths.h"

namespace win {

namespace {

constexpr size_t kMaxComponent = 255;
constexpr unsigned kMaxAttempts = 100;

// " (n)" for attempts after the first; returns its length.
size_t CounterText(unsigned attempt, wchar_t (&text)[16]) {
  if (attempt == 1) {
    text[0] = 0;
    return 0;
  }
  // Digits come out lowest first and are copied back reversed: attempt 12 gives '2', '1', then "
  // (12)".
  wchar_t digits[12];
  size_t d = 0;
  for (unsigned v = attempt; v > 0; v /= 10) digits[d++] = static_cast<wchar_t>(L'0' + v % 10);
  size_t n = 0;
  text[n++] = L' ';
  text[n++] = L'(';
  while (d > 0) text[n++] = digits[--d];
  text[n++] = L')';
  text[n] = 0;
  return n;
}

bool NameIsTaken(DWORD error, const wchar_t* path) {
  if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return true;
  // A folder of that name answers with "access denied" on some systems.
  if (error != ERROR_ACCESS_DENIED) return false;
  SystemPath p(path);
  // Access denied with nothing under the name is a real refusal, which another counter would not
  // cure.
  return p.get() && ::GetFileAttributesW(p.get()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

File CreateFileBeside(const wchar_t* target, const wchar_t* suffix,
                      wchar_t (&path)[kMaxPathLength + 1], File::Lifetime lifetime,
                      const ReservedNames& reserved) {
  const size_t folder = FolderPartLength(target);
  const size_t name = std::wcslen(target) - folder;
  const size_t suffixLength = std::wcslen(suffix);
  for (unsigned attempt = 1; attempt <= kMaxAttempts; ++attempt) {
    wchar_t counter[16];
    const size_t counterLength = CounterText(attempt, counter);
    const size_t tail = counterLength + suffixLength;
    // If folder exceeds kMaxPathLength this subtraction wraps round; the test below catches that
    // before room is relied on.
    size_t room = kMaxPathLength - folder < kMaxComponent ? kMaxPathLength - folder : kMaxComponent;
    if (folder > kMaxPathLength || room <= tail) {
      ::SetLastError(ERROR_FILENAME_EXCED_RANGE);
      return File();
    }
    // With ".part" and " (2)" the tail is 9, so at most 255 - 9 = 246 units of the name stay.
    size_t kept = name < room - tail ? name : room - tail;
    // A high surrogate whose pair would be cut off goes too.
    if (kept < name && kept > 0 && target[folder + kept - 1] >= 0xD800 &&
        target[folder + kept - 1] <= 0xDBFF)
      --kept;
    wchar_t* p = path;
    std::wmemcpy(p, target, folder + kept);
    p += folder + kept;
    std::wmemcpy(p, counter, counterLength);
    p += counterLength;
    std::wmemcpy(p, suffix, suffixLength + 1);
    if (reserved.Has(path)) continue;
    File f = File::CreateNew(path, lifetime);
    if (f.valid() || !NameIsTaken(::GetLastError(), path)) return f;
  }
  ::SetLastError(ERROR_FILE_EXISTS);
  return File();
}

}  // namespace win
