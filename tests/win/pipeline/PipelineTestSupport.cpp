#include "PipelineTestSupport.h"

#include "win32/Text.h"

#include <commctrl.h>

#include <zlib.h>

#include <atomic>

#include "archive/ByteSource.h"
#include "archive/IndexCodec.h"
#include "archive/EntryCodec.h"
#include "archive/ExtensionBlock.h"
#include "archive/Format.h"
#include "archive/IndexReader.h"
#include "win32/File.h"
#include "TestFiles.h"
#include "win32/Paths.h"

namespace test {

const char kBytesCompressDone[] = "\xbe\xd0\xc3\xe0\xbf\xcf\xb7\xe1";
// Tests match this as a prefix and parse the byte count from what follows it.
const char kBytesCancelled[] =
    "\xbe\xd0\xc3\xe0\x20\xc3\xeb\xbc\xd2\xb5\xc7\xbe\xfa\xbd\xc0\xb4\xcf\xb4\xd9\x2e\x20\x2d\x20";
const char kBytesCompressing[] = "\xbe\xd0\xc3\xe0\xc1\xdf";
const char kBytesCompressed[] = "\xbe\xd0\xc3\xe0\xbf\xcf\xb7\xe1\x3a";

// ---- RecordingSeam ----

void RecordingSeam::ShowMessage(const std::string& text) {
  // Recorded before onShow runs, so a callback that looks at the list finds this box already in
  // it.
  shown.push_back({Shown::Message, text});
  if (onShow) onShow(shown.back());
}

void RecordingSeam::ShowError(const std::string& text) {
  shown.push_back({Shown::Error, text});
  if (onShow) onShow(shown.back());
}

std::vector<std::string> RecordingSeam::Errors() const {
  std::vector<std::string> r;
  for (const Shown& s : shown)
    if (s.kind == Shown::Error) r.push_back(s.text);
  return r;
}

std::vector<std::string> RecordingSeam::Messages() const {
  std::vector<std::string> r;
  for (const Shown& s : shown)
    if (s.kind == Shown::Message) r.push_back(s.text);
  return r;
}

bool RecordingSeam::AskSaveName(std::wstring* path) {
  // Counted before the answer is looked at, so a cancelled dialog counts too; on cancel *path
  // stays as the caller left it.
  ++saveAsked;
  if (saveName.empty()) return false;
  *path = Wide(saveName);
  return true;
}

bool RecordingSeam::AskOpenName(std::wstring* path) {
  ++openAsked;
  if (openName.empty()) return false;
  *path = Wide(openName);
  return true;
}

void RecordingSeam::StartExplorer(const std::wstring& parameters, const std::wstring& folder) {
  explorerStarts.emplace_back(Narrow(parameters), Narrow(folder));
}

std::wstring RecordingSeam::ProgramFolder() { return Wide(programFolder); }

std::wstring Wide(const std::string& cp949) {
  std::wstring wide;
  // EXPECT, because gtest's ASSERT macros work only in functions that return void. After a failure
  // the test goes on with whatever the conversion left.
  EXPECT_TRUE(win::FromCp949(cp949, &wide)) << cp949;
  return wide;
}

std::string Narrow(const std::wstring& wide) {
  std::string bytes;
  EXPECT_TRUE(win::ToCp949(wide, &bytes));
  return bytes;
}

std::vector<std::wstring> Wide(const std::vector<std::string>& cp949) {
  std::vector<std::wstring> wide;
  for (const std::string& s : cp949) wide.push_back(Wide(s));
  return wide;
}

// Calls the form's handler directly, with no WM_DROPFILES message involved.
void FormTest::Drop(const std::vector<std::string>& paths) {
  form->OnFilesDropped(Wide(paths));
}

void RecordingSeam::CloseWindow(HWND window) {
  ++closeRequests;
  // DestroyWindow is synchronous, so the window is gone before the code that asked for the close
  // goes on.
  if (destroyOnClose && window) ::DestroyWindow(window);
}

// ---- Files ----

namespace {

// Tells apart trees that one process makes within the same clock tick.
std::atomic<int> g_treeCount{0};

// A linear congruential step that relies on unsigned wrap-around. The low bits of such a state
// repeat after very few steps, so the lowest eight are dropped and 24 bits come back.
uint32_t Next(uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  return state >> 8;
}

}  // namespace

TempTree::TempTree() {
  char base[MAX_PATH + 1];
  ::GetTempPathA(sizeof base, base);
  // Wine reuses process ids soon, so the time goes into the name too.
  root_ = std::string(base) + "kbp-pipeline-" + std::to_string(::GetCurrentProcessId()) + "-" +
          std::to_string(::GetTickCount()) + "-" + std::to_string(g_treeCount++);
  // Clears anything an earlier process left under the same name, so the tree starts empty.
  kbptest::RemoveTree(root_);
  win::ForceDirectories(root_.c_str());
}

TempTree::~TempTree() { kbptest::RemoveTree(root_); }

std::string TempTree::File(const std::string& relative, const std::string& bytes) {
  std::string path = Path(relative);
  // The result is not checked here: a folder that could not be made shows as a failed Create
  // below.
  win::ForceDirectories(path.substr(0, win::FolderPartLength(path.c_str())).c_str());
  win::File f = win::File::Create(path.c_str());
  EXPECT_TRUE(f.valid()) << path;
  EXPECT_TRUE(f.Write(bytes.data(), bytes.size())) << path;
  return path;
}

std::string TempTree::Folder(const std::string& relative) {
  std::string path = Path(relative);
  EXPECT_TRUE(win::ForceDirectories(path.c_str())) << path;
  return path;
}

std::string ReadFileBytes(const std::string& path) {
  win::File f = win::File::OpenRead(path.c_str());
  // Failures come back as marker texts, so a comparison with expected bytes fails and shows the
  // cause. ReadArchiveFile tests for this one by its exact spelling.
  if (!f.valid()) return "<missing>";
  std::string s(static_cast<size_t>(f.Size()), '\0');
  if (!s.empty() && !f.Read(&s[0], s.size())) return "<unreadable>";
  return s;
}

bool Exists(const std::string& path) {
  // True for folders as well as files.
  return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string TextBytes(size_t size, uint32_t seed) {
  static const char* const kWords[] = {"archive ", "entry ", "block ", "index ", "zlib ",
                                       "stream ", "folder ", "worker ", "gauge ", "row ",
                                       "\r\n", "1234 ", "offset ", "size "};
  std::string s;
  // A round adds at most nine characters, the eight of "archive " and a letter, so the text never
  // outgrows this reserve.
  s.reserve(size + 16);
  uint32_t state = seed;
  while (s.size() < size) {
    uint32_t r = Next(state);
    s += kWords[r % 14];
    // r % 7 is 0 only when r % 14 is 0 or 7, so the extra letter follows only "archive " or
    // "worker ". It breaks up repeats that would otherwise compress too easily.
    if (r % 7 == 0) s += static_cast<char>('a' + (r >> 4) % 26);
  }
  // Cuts the last word so that the length is exact.
  s.resize(size);
  return s;
}

std::string NoiseBytes(size_t size, uint32_t seed) {
  std::string s(size, '\0');
  uint32_t state = seed;
  // Each byte is bits 8 to 15 of the state, a sequence that repeats after 65536 bytes. That is
  // farther back than deflate's 32 KB window, so zlib cannot use the repeat.
  for (char& c : s) c = static_cast<char>(Next(state));
  return s;
}

bool RunUnixCommand(const std::string& commandLine, const std::function<bool()>& done) {
  // CreateProcessA takes a writable command line, hence the copy.
  std::string cmd = commandLine;
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!::CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return false;
  // Either handle may be null for a native program, and success then shows only through `done`.
  if (pi.hProcess) ::CloseHandle(pi.hProcess);
  if (pi.hThread) ::CloseHandle(pi.hThread);
  return PumpUntil(done, 20000);
}

std::string UnixPath(const std::string& windowsPath) {
  using ToUnix = char*(CDECL*)(LPCWSTR);
  // Only Wine's kernel32 exports this function; on Windows the lookup gives null and the result is
  // an empty string.
  auto toUnix = reinterpret_cast<ToUnix>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  if (!toUnix) return std::string();
  wchar_t wide[MAX_PATH + 1];
  // The length of -1 converts the terminating null too. A path too long for the buffer makes the
  // call fail and gives an empty result.
  if (!::MultiByteToWideChar(CP_ACP, 0, windowsPath.c_str(), -1, wide, MAX_PATH + 1))
    return std::string();
  char* unix = toUnix(wide);
  if (!unix) return std::string();
  // Copied first, because the buffer is freed next.
  std::string result = unix;
  ::HeapFree(::GetProcessHeap(), 0, unix);
  return result;
}

// ---- Messages ----

void PumpPending() {
  MSG msg;
  // Runs until the queue is empty, so messages that the handlers post meanwhile are dispatched
  // too.
  while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
}

bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
  DWORD start = ::GetTickCount();
  for (;;) {
    PumpPending();
    // Looked at before the time, so `done` is tried at least once even with a timeout of 0.
    if (done()) return true;
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms. The wait after it ends after 20 ms even without a message, since `done` may depend on
    // something that posts none, such as a file.
    if (::GetTickCount() - start > timeoutMs) return false;
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
}

// ---- Reading an archive back ----

ReadArchive ReadArchiveFile(const std::string& path, bool selfExtractor) {
  ReadArchive r;
  std::string bytes = ReadFileBytes(path);
  if (bytes == "<missing>") {
    r.problem = "missing";
    return r;
  }
  kbp::MemorySource src(bytes.data(), bytes.size());
  kbp::IndexLocation where;
  kbp::Error e = kbp::LocateIndex(
      src, selfExtractor ? kbp::Layout::SelfExtractor : kbp::Layout::Plain, &where);
  if (e != kbp::Error::None) {
    r.problem = std::string("locate: ") + kbp::Describe(e);
    return r;
  }
  r.base = where.base;
  r.indexBlockPos = where.blockPos;
  kbp::ByteBuffer text;
  e = kbp::ReadIndexText(src, where, &text);
  if (e != kbp::Error::None) {
    r.problem = std::string("index: ") + kbp::Describe(e);
    return r;
  }
  kbp::LineReader lines(text);
  kbp::Span line;
  // Where the next FILE block must start, counted from the archive's base. Stored sizes of 100 and
  // 40 give offsets 0 and 100, and an end of 140.
  int64_t expectedOffset = 0;
  while (lines.Next(&line)) {
    kbp::IndexFields f = kbp::SplitIndexLine(line);
    if (f.count != 6) {
      r.problem = "a line without six fields: " + std::string(line.data, line.size);
      return r;
    }
    auto field = [&](size_t i) { return std::string(f.field[i].data, f.field[i].size); };
    ReadEntry entry{field(0), field(1), field(2), field(3), field(4), field(5), ""};
    // Other lines have no block: they leave the expected offset alone, and their number fields are
    // not parsed, as a folder's offset is "-".
    if (entry.kind == "FILE") {
      int64_t offset = 0, stored = 0, size = 0;
      if (kbp::ParseDecimal64(f.field[2], &offset) != kbp::Error::None ||
          kbp::ParseDecimal64(f.field[4], &stored) != kbp::Error::None ||
          kbp::ParseDecimal64(f.field[3], &size) != kbp::Error::None) {
        r.problem = "a number field: " + entry.path;
        return r;
      }
      // Catches gaps, overlaps and blocks out of index order.
      if (offset != expectedOffset) {
        r.problem = "offset of " + entry.path + " is " + entry.offset + ", expected " +
                    std::to_string(expectedOffset);
        return r;
      }
      expectedOffset += stored;
      kbp::ByteBuffer block, out;
      if (kbp::ReadEntryBlock(src, where, offset, stored, &block) != kbp::Error::None ||
          kbp::InflateEntry(block.data(), block.size(), size, &out) != kbp::Error::None) {
        r.problem = "entry " + entry.path + " does not inflate";
        return r;
      }
      entry.content.assign(reinterpret_cast<const char*>(out.data()), out.size());
    }
    r.entries.push_back(entry);
  }
  // The extension block, when there is a sound one, stands between the last entry block and
  // the index block.
  kbp::ExtensionTable extensions;
  // In any other state extensionBytes stays 0, so stray bytes before the index block fail the last
  // check.
  if (extensions.Read(src, where, r.entries.size()) == kbp::ExtensionState::Present) {
    uint8_t length[8];
    // The length is eight little-endian bytes that start 12 before the index block. It does not
    // count the footer, whose size is added below.
    if (!src.ReadAt(where.blockPos - 12, length, sizeof length)) {
      r.problem = "the extension block's footer cannot be read";
      return r;
    }
    r.extensionBytes = static_cast<int64_t>(kbp::GetLE64(length)) + kbp::kExtensionFooterSize;
  }
  // With base 0, blocks of 140 bytes and an extension of 30, the index block must stand at 170:
  // 170 - 0 - 30 = 140.
  if (where.blockPos - where.base - r.extensionBytes != expectedOffset) {
    r.problem = "the index block does not follow the last entry block";
    return r;
  }
  // Set only after every check has passed; each early return leaves it false with `problem` filled
  // in.
  r.ok = true;
  return r;
}

// ---- Hand-built archives ----

std::string DeflateBytes(const std::string& bytes) {
  kbp::ByteBuffer out;
  EXPECT_EQ(kbp::DeflateAll(bytes.data(), bytes.size(), &out), kbp::Error::None);
  return std::string(reinterpret_cast<const char*>(out.data()), out.size());
}

std::string BuildArchive(const std::string& body, const std::string& indexText) {
  kbp::ByteBuffer block;
  EXPECT_EQ(kbp::CompressString(indexText.data(), indexText.size(), &block), kbp::Error::None);
  // The body goes in unchecked, so a test may pair it with an index that does not match.
  std::string archive = body;
  archive.append(reinterpret_cast<const char*>(block.data()), block.size());
  uint8_t length[8];
  // The trailer is 13 bytes: the index block's stored size in eight, little-endian, then five of
  // 0xFF.
  kbp::PutLE64(length, block.size());
  archive.append(reinterpret_cast<const char*>(length), 8);
  archive.append(5, '\xff');
  return archive;
}

namespace {

std::string FastDeflate(const std::string& bytes) {
  // The most zlib can need for this input. compress2 takes n as the room available and sets it to
  // the length written, which the resize below trims to.
  uLongf n = compressBound(static_cast<uLong>(bytes.size()));
  std::string block(n, '\0');
  EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(&block[0]), &n,
                      reinterpret_cast<const Bytef*>(bytes.data()),
                      static_cast<uLong>(bytes.size()), 1),
            Z_OK);
  block.resize(n);
  return block;
}

}  // namespace

std::string ArchiveOf(const std::vector<FixtureEntry>& entries, bool fastBlocks) {
  std::string body, index;
  for (const FixtureEntry& e : entries) {
    if (e.folder) {
      // A folder adds nothing to the body, but its line still needs all six fields.
      index += "DIRECTORY|" + e.path + "|-|0|0|0\r\n";
      continue;
    }
    std::string block = fastBlocks ? FastDeflate(e.content) : DeflateBytes(e.content);
    // The body's size before the block is added is the block's offset, so the line must be built
    // before the append. The ratio is a fixed text, not worked out from the sizes.
    index += "FILE|" + e.path + "|" + std::to_string(body.size()) + "|" +
             std::to_string(e.content.size()) + "|" + std::to_string(block.size()) + "|0.00 %\r\n";
    body += block;
  }
  return BuildArchive(body, index);
}

// ---- FormTest ----

void FormTest::SetUp() {
  // The list view and progress bar classes must be registered before the form creates its
  // controls.
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS};
  ::InitCommonControlsEx(&icc);
  tree = std::make_unique<TempTree>();
  seam.programFolder = tree->Folder("program") + "\\";
  archiver::InstallErrorHandler(&seam);
  form = std::make_unique<archiver::MainWindow>(seam, false);
  // A fatal failure in SetUp makes gtest skip the test body, so tests can use the form without
  // checking it; TearDown still runs.
  ASSERT_TRUE(form->hwnd());
}

void FormTest::TearDown() {
  // The form goes first, while the seam it was given, the error handler and the tree are all still
  // there.
  form.reset();
  archiver::InstallErrorHandler(nullptr);
  // Dispatches what is left in the thread's queue, so that the next test does not receive it.
  PumpPending();
  tree.reset();
}

// The id in wParam is 0, so the button is identified by the handle in lParam. SendMessage returns
// only after the handler has, and the message goes out even if the button is disabled.
void FormTest::Click(archiver::PushButton& button) {
  ::SendMessageA(::GetParent(button.hwnd()), WM_COMMAND, MAKEWPARAM(0, BN_CLICKED),
                 reinterpret_cast<LPARAM>(button.hwnd()));
}

// Also true at once when no run was started, so it does not prove that there was one.
bool FormTest::WaitForRunEnd(DWORD timeoutMs) {
  return PumpUntil([&] { return !form->Running(); }, timeoutMs);
}

}  // namespace test
