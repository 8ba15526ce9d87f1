// Replays saved fuzz inputs through LLVMFuzzerTestOneInput without libFuzzer, so that the seed
// corpus and any saved crash input also run in the Windows build under Wine. Arguments are
// files or folders (every file directly inside is replayed). Fails when nothing was replayed.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

bool ReadWhole(const std::string& path, std::vector<uint8_t>* out) {
  HANDLE h = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size;
  bool ok = ::GetFileSizeEx(h, &size) != 0;
  if (ok) {
    out->resize(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    ok = out->empty() || (::ReadFile(h, out->data(), static_cast<DWORD>(out->size()), &got,
                                     nullptr) && got == out->size());
  }
  ::CloseHandle(h);
  return ok;
}

bool Replay(const std::string& path) {
  std::vector<uint8_t> data;
  if (!ReadWhole(path, &data)) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    return false;
  }
  std::printf("%s (%zu bytes)\n", path.c_str(), data.size());
  std::fflush(stdout);
  LLVMFuzzerTestOneInput(data.data(), data.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int replayed = 0;
  bool ok = true;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    DWORD attrs = ::GetFileAttributesA(arg.c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES) {
      std::fprintf(stderr, "no such file or folder: %s\n", arg.c_str());
      ok = false;
      continue;
    }
    if (!(attrs & FILE_ATTRIBUTE_DIRECTORY)) {
      if (Replay(arg)) ++replayed; else ok = false;
      continue;
    }
    if (arg.back() != '\\' && arg.back() != '/') arg += '\\';
    WIN32_FIND_DATAA fd;
    HANDLE h = ::FindFirstFileA((arg + "*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) continue;
    do {
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      if (Replay(arg + fd.cFileName)) ++replayed; else ok = false;
    } while (::FindNextFileA(h, &fd));
    ::FindClose(h);
  }
  std::printf("replayed %d inputs\n", replayed);
  return ok && replayed > 0 ? 0 : 1;
}
