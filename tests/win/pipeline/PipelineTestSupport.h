// What the pipeline tests share: a seam that records what the user would have been shown, a
// temporary folder tree, message pumping, and reading an archive back with the project's reader.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "archiver/shell/ShellRegistry.h"
#include "archiver/window/UserSeam.h"
#include "archiver/window/MainWindow.h"

namespace test {

struct Shown {
  enum Kind { Message, Error } kind;
  std::string text;
};

class RecordingSeam : public archiver::UserSeam {
 public:
  void SetOwner(HWND owner) override { owner_ = owner; }
  void ShowMessage(const std::string& text) override;
  void ShowError(const std::string& text) override;
  // The seam's paths are UTF-16; this one keeps them as code page 949 text, as the tests'
  // paths are.
  bool AskSaveName(std::wstring* path) override;
  bool AskOpenName(std::wstring* path) override;
  void StartExplorer(const std::wstring& parameters, const std::wstring& folder) override;
  void CloseWindow(HWND window) override;
  std::wstring ProgramFolder() override;

  std::vector<Shown> shown;
  std::vector<std::string> Errors() const;
  std::vector<std::string> Messages() const;

  // Answers of the dialogs; an empty name stands for a cancelled dialog.
  std::string saveName;
  std::string openName;
  int saveAsked = 0;
  int openAsked = 0;
  std::vector<std::pair<std::string, std::string>> explorerStarts;  // parameters, folder
  int closeRequests = 0;
  // When set, CloseWindow destroys the window at once (inside the running handler).
  bool destroyOnClose = false;
  std::string programFolder;
  // Runs inside every box, as the user would act while it is shown.
  std::function<void(const Shown&)> onShow;

 private:
  HWND owner_ = nullptr;
};

// A fresh folder below the temporary folder, removed at the end; paths end without backslash.
class TempTree {
 public:
  TempTree();
  ~TempTree();
  const std::string& root() const { return root_; }
  std::string Path(const std::string& relative) const { return root_ + "\\" + relative; }
  // Creates the file (and its folders) with the given bytes; returns its full path.
  std::string File(const std::string& relative, const std::string& bytes);
  std::string Folder(const std::string& relative);

 private:
  std::string root_;
};

std::string ReadFileBytes(const std::string& path);
bool Exists(const std::string& path);
// Deterministic text-like bytes (compressible, but slow to compress at level 9).
std::string TextBytes(size_t size, uint32_t seed);
// Deterministic bytes that do not compress.
std::string NoiseBytes(size_t size, uint32_t seed);

// Runs a Linux program (Wine starts native programs too, but gives no handle to wait on) and
// waits until `done` holds; false when it could not be started or `done` never held.
bool RunUnixCommand(const std::string& commandLine, const std::function<bool()>& done);
// The Linux path of a Windows path.
std::string UnixPath(const std::string& windowsPath);

// Code page 949 text and UTF-16, for the tests' paths (a failed conversion fails the test).
std::wstring Wide(const std::string& cp949);
std::string Narrow(const std::wstring& wide);
std::vector<std::wstring> Wide(const std::vector<std::string>& cp949);

// Dispatches messages until `done` holds; false after the timeout.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 120000);
// Dispatches what is queued now.
void PumpPending();

// One line of an archive's index, with the entry's bytes for FILE lines.
struct ReadEntry {
  std::string kind, path, offset, size, stored, ratio;
  std::string content;
};
struct ReadArchive {
  bool ok = false;
  std::string problem;
  int64_t base = 0;
  int64_t indexBlockPos = 0;
  int64_t extensionBytes = 0;  // the extension block and its footer; 0 without one
  std::vector<ReadEntry> entries;
};
// Reads an archive (or a self-extractor) through archive/IndexReader.h and inflates every
// entry; also checks that the FILE offsets chain from 0 and the index block follows the last
// block, or the extension block does when the archive has a sound one.
ReadArchive ReadArchiveFile(const std::string& path, bool selfExtractor = false);

// Hand-built archives. DeflateBytes is a zlib stream at level 9; BuildArchive appends the index
// block of `indexText` and the trailer to `body`; ArchiveOf lays out entries as the writer does.
std::string DeflateBytes(const std::string& bytes);
std::string BuildArchive(const std::string& body, const std::string& indexText);
struct FixtureEntry {
  std::string path;
  std::string content;
  bool folder = false;
};
// `fastBlocks` writes the entry blocks at zlib level 1, for large fixtures (readers take any
// zlib stream).
std::string ArchiveOf(const std::vector<FixtureEntry>& entries, bool fastBlocks = false);

// A registry that takes every write (start-up registers the file type first).
class RegistryStub : public archiver::ShellRegistry {
 public:
  bool CreateKey(HKEY, const std::string&) override { return true; }
  bool SetValue(const std::string&, DWORD, const void*, DWORD) override { return true; }
  void CloseKey() override {}
  void NotifyAssociationsChanged() override {}
};

// A hidden real main form with a recording seam that also receives the application's errors.
class FormTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Clicks a button as the user does: the parent's WM_COMMAND reaches the button's handler,
  // and an error goes to the application's error box.
  void Click(archiver::PushButton& button);
  void Drop(const std::vector<std::string>& paths);
  void DropWide(const std::vector<std::wstring>& paths) { form->OnFilesDropped(paths); }
  std::string Caption(size_t row) { return form->entryList.Item(row).caption; }
  std::string Sub(size_t row, size_t i) { return form->entryList.Item(row).SubItem(i); }
  // Waits until a run has ended (a box was shown, or the run stopped).
  bool WaitForRunEnd(DWORD timeoutMs = 120000);

  RecordingSeam seam;
  std::unique_ptr<TempTree> tree;
  std::unique_ptr<archiver::MainWindow> form;
};

// The CP949 bytes of the texts the user sees, spelled out so that a wrong execution charset
// shows.
extern const char kBytesCompressDone[];   // 압축완료
extern const char kBytesCancelled[];      // 압축 취소되었습니다. -
extern const char kBytesCompressing[];    // 압축중
extern const char kBytesCompressed[];     // 압축완료:

}  // namespace test
