// The worker that compresses one file into one entry block.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "BufferPool.h"
#include "WorkerThread.h"
#include "archive/ByteBuffer.h"
#include "archive/EntryCodec.h"

namespace archiver {

// Where a compression worker reports, on the window's thread.
class CompressReports {
 public:
  virtual ~CompressReports() = default;
  virtual void CompressItemDone() = 0;
  virtual void CompressCancelled() = 0;
  // Execute failed (memory exhausted, the coder refused): the text is the worker's FError.
  virtual void CompressFailed() = 0;
};

class TCompressThread : public WorkerThread, private kbp::CodecObserver {
 public:
  // Takes the whole file (`source`, loaded on the window's thread by LoadWholeFile) and starts
  // the worker on the runner's thread. `path` names the file in an error text.
  TCompressThread(const std::string& path, std::unique_ptr<kbp::ByteBuffer> source,
                  kbp::ByteBuffer* target, HWND window, WorkerRunner& runner,
                  CompressReports& reports);

  // Results, written before the report and read in it.
  int64_t FTotalSize = 0;
  float FRatio = 0;  // the compression rate in percent, taken before the stream was finished

 protected:
  void Execute() override;
  void Report() override;

 private:
  // CodecObserver: the terminate flag before every chunk; CompressProgress after each
  // 65536-byte output piece.
  bool StopRequested() override { return Terminated(); }
  void Progress(int64_t consumed) override { CompressProgress(consumed); }
  void CompressProgress(int64_t consumed);

  kbp::ByteBuffer* FTarget;                   // the window's FWorkStream
  std::string path_;                          // names the file in an error text
  CompressReports& reports_;
};

// The most a zlib stream at level 9 can need for n input bytes.
uint64_t EntryBlockBound(uint64_t n);

// Reads a whole file into a buffer from the pool. Throws LoadError when it cannot be opened or
// read, or when it does not fit into memory; a file larger than `maxBytes` gives null.
std::unique_ptr<kbp::ByteBuffer> LoadWholeFile(const std::wstring& path, BufferPool& pool,
                                               uint64_t maxBytes = UINT64_MAX);

}  // namespace archiver
