// The worker that inflates one entry block.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "WorkerThread.h"
#include "archive/ByteBuffer.h"
#include "archive/EntryCodec.h"

namespace archiver {

// Where an extraction worker reports, on the window's thread.
class DecompressReports {
 public:
  virtual ~DecompressReports() = default;
  virtual void DecompressItemDone() = 0;
  virtual void DecompressCancelled() = 0;
  // Execute failed (a damaged or truncated block, memory exhausted): the text is FError.
  virtual void DecompressFailed() = 0;
};

class TDecompressThread : public WorkerThread, private kbp::CodecObserver {
 public:
  // Takes the entry block (FSource) and starts the worker on the runner's thread. `name` is the
  // entry's path, for the error text; `sizeHint` its uncompressed size from the index.
  TDecompressThread(std::unique_ptr<kbp::ByteBuffer> source, kbp::ByteBuffer* target,
                    const std::string& name, int64_t sizeHint, HWND window, WorkerRunner& runner,
                    DecompressReports& reports);

  int64_t FTotalSize = 0;  // the size of the entry block

 protected:
  void Execute() override;
  void Report() override;

 private:
  // CodecObserver: the terminate flag before every 102400-byte piece of output;
  // DecompressProgress after each 65536-byte piece of the block has been read.
  bool StopRequested() override { return Terminated(); }
  void Progress(int64_t consumed) override { DecompressProgress(consumed); }
  void DecompressProgress(int64_t consumed);

  kbp::ByteBuffer* FTarget;                   // the window's FWorkStream
  std::string name_;
  int64_t sizeHint_;
  DecompressReports& reports_;
};

}  // namespace archiver
