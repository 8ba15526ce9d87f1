// Files in memory and a compression front end that records what it was told, for the engine's
// tests. Each file may be given a hook that runs before its reads (to block, cancel or fail).
#pragma once

#include <atomic>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "archive/FileDeflate.h"
#include "engine/CompressRows.h"

namespace enginetest {

// Bytes that compress a little, different for every seed.
inline std::string Bytes(size_t size, uint32_t seed) {
  std::string s(size, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < size; ++i) {
    x = x * 1103515245u + 12345u;
    s[i] = static_cast<char>((x >> 16) % (i % 3 == 0 ? 256 : 7));
  }
  return s;
}

class MemoryFile : public engine::SourceFile {
 public:
  // `lengthNow`, when given, is the file's length once it was read (else its bytes' length).
  MemoryFile(const std::string& bytes, std::function<engine::SystemCode(int64_t)> hook,
             std::function<int64_t()> lengthNow = nullptr)
      : bytes_(bytes), hook_(std::move(hook)), lengthNow_(std::move(lengthNow)) {}
  engine::SystemCode ReadAt(int64_t pos, void* dst, size_t n) override {
    if (hook_)
      if (engine::SystemCode e = hook_(pos)) return e;
    if (pos < 0 || static_cast<size_t>(pos) + n > bytes_.size()) return 38;
    std::memcpy(dst, bytes_.data() + pos, n);
    return 0;
  }
  engine::SystemCode LengthChangedFrom(int64_t size, bool* changed) override {
    *changed = (lengthNow_ ? lengthNow_() : static_cast<int64_t>(bytes_.size())) != size;
    return 0;
  }

 private:
  const std::string& bytes_;
  std::function<engine::SystemCode(int64_t)> hook_;
  std::function<int64_t()> lengthNow_;
};

class MemoryArchive : public engine::ArchiveFile {
 public:
  engine::SystemCode Append(const void* data, size_t n) override {
    if (failAt >= 0 && static_cast<int64_t>(bytes.size() + n) > failAt) return 28;
    bytes.append(static_cast<const char*>(data), n);
    return 0;
  }
  engine::SystemCode CutTo(int64_t size) override {
    bytes.resize(static_cast<size_t>(size));
    return 0;
  }
  std::string bytes;
  int64_t failAt = -1;  // appends that would pass this length fail
};

class MemoryScratch : public engine::ScratchFile {
 public:
  explicit MemoryScratch(std::function<void()> onRead) : onRead_(std::move(onRead)) {}
  engine::SystemCode Write(const void* data, size_t n) override {
    bytes_.append(static_cast<const char*>(data), n);
    return 0;
  }
  engine::SystemCode Rewind() override {
    at_ = 0;
    return 0;
  }
  engine::SystemCode Read(void* dst, size_t n) override {
    if (onRead_) onRead_();
    if (at_ + n > bytes_.size()) return 38;
    std::memcpy(dst, bytes_.data() + at_, n);
    at_ += n;
    return 0;
  }

 private:
  std::string bytes_;
  size_t at_ = 0;
  std::function<void()> onRead_;
};

// A small piece layout, so that pieced files stay small in the tests.
inline kbp::PieceLayout SmallPieces() {
  kbp::PieceLayout layout;
  layout.threshold = 256 << 10;
  layout.pieceSize = 32 << 10;
  return layout;
}

// The block a single thread writes for `bytes`.
inline std::string ReferenceBlock(const std::string& bytes, kbp::PieceLayout layout) {
  struct Sink : kbp::ByteSink {
    std::string out;
    bool Write(const void* d, size_t n) override {
      out.append(static_cast<const char*>(d), n);
      return true;
    }
  } sink;
  kbp::MemorySource source(bytes.data(), bytes.size());
  kbp::FileDeflateResult result;
  kbp::Error e = kbp::DeflateFile(source, static_cast<int64_t>(bytes.size()), sink, nullptr,
                                  &result, layout);
  return e == kbp::Error::None ? sink.out : std::string("failed");
}

// One row of a test compression: a folder, or a file with its bytes (absent: cannot be opened).
struct TestRow {
  std::string caption;
  bool folder = false;
  std::string bytes;
  bool missing = false;
};

// Records what the engine says; hooks let a test act at a given moment.
class RecordingFrontEnd : public engine::CompressFrontEnd {
 public:
  explicit RecordingFrontEnd(std::vector<TestRow> rows) : rows_(std::move(rows)) {}

  std::function<engine::SystemCode(size_t row, int64_t pos)> onRead;
  std::function<void(size_t row)> onOpen;
  std::function<void(size_t row, int64_t consumed)> onProgress;
  std::function<void(size_t row)> onCommit;
  std::function<void()> onScratchRead;
  // A row's file length once it was read (a file that grew or shrank meanwhile).
  std::function<int64_t(size_t row)> lengthNow;

  Opened OpenRow(size_t row) override {
    if (onOpen) onOpen(row);
    std::lock_guard<std::mutex> hold(lock_);
    opened.push_back(row);
    Opened o;
    if (rows_[row].missing) {
      o.leftOut = "cannot open " + rows_[row].caption;
      return o;
    }
    o.size = static_cast<int64_t>(rows_[row].bytes.size());
    o.file = std::make_unique<MemoryFile>(rows_[row].bytes, [this, row](int64_t pos) {
      {
        std::lock_guard<std::mutex> hold(lock_);
        readers[row].insert(std::this_thread::get_id());
      }
      return onRead ? onRead(row, pos) : 0;
    }, lengthNow ? std::function<int64_t()>([this, row] { return lengthNow(row); }) : nullptr);
    return o;
  }
  std::unique_ptr<engine::ScratchFile> MakeScratch(size_t, engine::SystemCode*) override {
    ++scratchFiles;
    return std::make_unique<MemoryScratch>(onScratchRead);
  }
  void RowProgress(size_t row, int64_t consumed, int64_t) override {
    if (onProgress) onProgress(row, consumed);
  }
  std::string ReadFailureText(size_t row, engine::SystemCode code) override {
    return "cannot read " + rows_[row].caption + " (" + std::to_string(code) + ")";
  }
  std::string WriteFailureText(bool scratch, engine::SystemCode code) override {
    return std::string(scratch ? "scratch" : "archive") + " write failed (" +
           std::to_string(code) + ")";
  }
  Verdict DeflateFailed(size_t, kbp::Error error) override {
    return {false, std::string("deflater: ") + kbp::Describe(error)};
  }
  std::string IndexFailureText(kbp::Error error) override { return kbp::Describe(error); }
  void RowCommitted(size_t row, const engine::CommittedRow& c) override {
    committed.push_back(row);
    kinds.push_back(c.kind);
    if (c.kind == engine::CommittedRow::LeftOut) leftOut.push_back(c.message);
    if (c.changedWhileRead) changed.push_back(row);
    if (onCommit) onCommit(row);
  }
  void Ended(const engine::CompressEnding& e) override {
    ending = e;
    ++endings;
  }

  std::vector<engine::CompressRow> Listed() const {
    std::vector<engine::CompressRow> r;
    for (const TestRow& t : rows_) r.push_back({t.caption, t.folder});
    return r;
  }
  const std::vector<TestRow>& rows() const { return rows_; }

  std::mutex lock_;
  std::vector<size_t> opened;
  std::map<size_t, std::set<std::thread::id>> readers;
  std::atomic<int> scratchFiles{0};
  // Written with the token, read after Join.
  std::vector<size_t> committed;
  std::vector<engine::CommittedRow::Kind> kinds;
  std::vector<std::string> leftOut;
  std::vector<size_t> changed;  // rows committed as changed while read
  engine::CompressEnding ending;
  int endings = 0;

 private:
  std::vector<TestRow> rows_;
};

}  // namespace enginetest
