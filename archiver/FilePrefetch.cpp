/*
 * Holds at most one file read ahead, which Load replaces and Take hands out once, by row and path.
 */
#include "FilePrefetch.h"

#include "ErrorText.h"
#include "uCompressThread.h"

namespace archiver {

void FilePrefetch::Load(size_t row, const std::wstring& path, BufferPool& pool) {
  Clear(pool);
  try {
    bytes_ = LoadWholeFile(path, pool, kMaxBytes);
  } catch (const LoadError&) {
    bytes_.reset();
  }
  row_ = row;
  path_ = path;
}

std::unique_ptr<kbp::ByteBuffer> FilePrefetch::Take(size_t row, const std::wstring& path,
                                                    BufferPool& pool) {
  // The move leaves bytes_ null, so Holds turns false.
  if (bytes_ && row_ == row && path_ == path) return std::move(bytes_);
  Clear(pool);
  return nullptr;
}

// Give ignores null, so clearing twice is harmless.
void FilePrefetch::Clear(BufferPool& pool) { pool.Give(std::move(bytes_)); }

}  // namespace archiver
