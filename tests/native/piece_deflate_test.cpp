// Blocks written by libdeflate, whole and in pieces: streams that plain zlib reads back with
// their Adler-32, the same bytes on any number of workers in any order, files below the
// threshold exactly as libdeflate's zlib format writes them, the empty file's 8 bytes, every
// level, pieces left open at every bit position, and what the pieces cost.
#include <gtest/gtest.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "MixedData.h"
#include "archive/ByteSource.h"
#include "archive/FileDeflate.h"
#include "archive/Format.h"
#include "archive/OpenPieceEnd.h"
#include "archive/PieceDeflater.h"
#include "archive/PieceJoiner.h"
#include "archive/PiecePlan.h"

namespace kbp {
namespace {

using Bytes = std::vector<uint8_t>;

// Collects the output in memory and accepts every write, so an error in a test that uses it comes
// from elsewhere than the sink.
class VectorSink : public ByteSink {
 public:
  bool Write(const void* data, size_t n) override {
    const auto* p = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + n);
    return true;
  }
  Bytes bytes;
};

// Fails on the first write, which the tests expect DeflateFile to hand on as Error::Io.
class RefusingSink : public ByteSink {
 public:
  bool Write(const void*, size_t) override { return false; }
};

// Plain zlib at level 9 fed in kChunkSize pieces, without the project's codec.
Bytes PlainDeflate(const std::string& data) {
  z_stream z{};
  EXPECT_EQ(deflateInit(&z, Z_BEST_COMPRESSION), Z_OK);
  Bytes out;
  std::vector<uint8_t> piece(1 << 16);
  size_t done = 0;
  int rc;
  // The body runs before the test, so empty data still gets one call with Z_FINISH and yields a
  // whole stream.
  do {
    size_t n = std::min(kChunkSize, data.size() - done);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + done));
    z.avail_in = static_cast<uInt>(n);
    done += n;
    const int flush = done == data.size() ? Z_FINISH : Z_NO_FLUSH;
    // A full output buffer may mean that more is waiting, so deflate is called again with the same
    // flush until it leaves room.
    do {
      z.next_out = piece.data();
      z.avail_out = static_cast<uInt>(piece.size());
      rc = deflate(&z, flush);
      EXPECT_NE(rc, Z_STREAM_ERROR);
      out.insert(out.end(), piece.data(), piece.data() + piece.size() - z.avail_out);
    } while (z.avail_out == 0);
  } while (rc != Z_STREAM_END);
  deflateEnd(&z);
  return out;
}

// libdeflate's own zlib format in one call, without the project's codec.
Bytes LibdeflateZlib(const std::string& data, int level = kCompressionLevel) {
  libdeflate_compressor* c = libdeflate_alloc_compressor(level);
  Bytes out(libdeflate_zlib_compress_bound(c, data.size()));
  // The buffer has its full bound while libdeflate writes; the returned length then cuts it to the
  // bytes really written.
  out.resize(libdeflate_zlib_compress(c, data.data(), data.size(), out.data(), out.size()));
  libdeflate_free_compressor(c);
  return out;
}

// Plain zlib inflate, which checks the header and the Adler-32 trailer. The stream must end
// exactly at the block's end; anything else gives a text that no test data equals.
std::string PlainInflate(const Bytes& block) {
  z_stream z{};
  EXPECT_EQ(inflateInit(&z), Z_OK);
  z.next_in = const_cast<Bytef*>(block.data());
  z.avail_in = static_cast<uInt>(block.size());
  std::string out;
  std::vector<char> piece(1 << 20);
  int rc;
  // A full output buffer returns Z_OK and goes round again. A stream cut short ends the loop too,
  // since inflate then reports an error instead of Z_OK.
  do {
    z.next_out = reinterpret_cast<Bytef*>(piece.data());
    z.avail_out = static_cast<uInt>(piece.size());
    rc = inflate(&z, Z_NO_FLUSH);
    out.append(piece.data(), piece.size() - z.avail_out);
  } while (rc == Z_OK);
  // Input left over means bytes behind the Adler-32, which inflate itself does not complain about.
  const bool whole = rc == Z_STREAM_END && z.avail_in == 0;
  inflateEnd(&z);
  return whole ? out : "<not one whole zlib stream: " + std::to_string(rc) + ">";
}

// Reads the last four bytes with the highest first, as zlib stores its checksum: 00 00 00 01 gives
// 1. The block must have at least four bytes, so callers check its size or inflate it first.
uint32_t Trailer(const Bytes& block) {
  const uint8_t* p = block.data() + block.size() - 4;
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Adler-32 starts from 1, so empty data gives 1.
uint32_t Adler(const std::string& data) {
  return static_cast<uint32_t>(
      adler32(1, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// Runs DeflateFile on the calling thread; its output is what the threaded runs are compared with.
// The error is checked with EXPECT because gtest's ASSERT macros cannot be used in a function that
// returns a value.
Bytes Deflated(const std::string& data, PieceLayout layout, FileDeflateResult* result = nullptr,
               int level = kCompressionLevel) {
  MemorySource source(data.data(), data.size());
  VectorSink sink;
  FileDeflateResult r;
  EXPECT_EQ(
      DeflateFile(source, static_cast<int64_t>(data.size()), sink, nullptr, &r, layout, level),
      Error::None);
  if (result) *result = r;
  return sink.bytes;
}

// The pieces deflated on `workers` threads, a deflater each, taken in `order`, then joined.
Bytes DeflatedOnWorkers(const std::string& data, const PiecePlan& plan, size_t workers,
                        const std::vector<int64_t>& order) {
  MemorySource source(data.data(), data.size());
  // All elements exist before the threads start, so each worker fills its own element without a
  // lock and the vector never moves. This needs `order` to name every piece exactly once.
  std::vector<DeflatedPiece> pieces(static_cast<size_t>(plan.Count()));
  std::atomic<size_t> next{0};
  std::vector<std::thread> threads;
  for (size_t w = 0; w < workers; ++w) {
    threads.emplace_back([&] {
      PieceDeflater deflater;
      // The atomic counter hands each position of `order` to one worker. A worker leaves when it
      // draws a number past the end, so more workers than pieces is fine.
      for (size_t i; (i = next++) < order.size();) {
        const int64_t k = order[i];
        EXPECT_EQ(deflater.DeflatePiece(source, plan, k, &pieces[size_t(k)]), Error::None);
      }
    });
  }
  // The joiner reads the pieces only after all workers are done.
  for (std::thread& t : threads) t.join();
  VectorSink sink;
  PieceJoiner joiner(sink);
  EXPECT_EQ(joiner.Start(), Error::None);
  // Goes through the pieces by number, not in the order they were finished, because the joiner
  // refuses any other sequence.
  for (const DeflatedPiece& p : pieces) EXPECT_EQ(joiner.Append(p), Error::None);
  EXPECT_EQ(joiner.Finish(), Error::None);
  return sink.bytes;
}

std::string TextData(size_t size, uint64_t seed) {
  kbptest::Random r{seed};
  return kbptest::Text(size, r);
}

// The first number is the size from which a file is cut into pieces, the second the size of a
// piece. With kSmall, 200005 bytes become five pieces of 40000 and one of 5. Small values let the
// tests cross these limits without large files.
const PieceLayout kSmall{200000, 40000};
const PieceLayout kTiny{30000, 10000};

// The generator has a fixed seed, so a failure comes back with the same order on the next run.
std::vector<int64_t> Shuffled(int64_t count) {
  std::vector<int64_t> order;
  for (int64_t k = count - 1; k >= 0; --k) order.push_back(k);
  std::shuffle(order.begin(), order.end(), std::mt19937(17));
  return order;
}

TEST(PieceDeflate, RoundTripsAroundThresholdAndPieceSizeOnOneTwoAndFourWorkers) {
  struct Case {
    PieceLayout layout;
    size_t size;
  } cases[] = {
      {kSmall, 0},      {kSmall, 1},      {kSmall, 39999},  {kSmall, 40000},
      {kSmall, 40001},  {kSmall, 199999}, {kSmall, 200000}, {kSmall, 200001},
      {kSmall, 7 * 40000 + 123},          {kTiny, 30000},   {kTiny, 95001},
  };
  // The sizes lie just below, at and just above the piece size and the threshold. 280123 bytes
  // make seven full pieces and one of 123; 95001 bytes under kTiny make nine full ones and one of
  // 5001.
  for (const Case& c : cases) {
    // Text ends its pieces in Huffman blocks, noise in stored ones.
    for (bool noise : {false, true}) {
      SCOPED_TRACE(testing::Message() << "size " << c.size << " piece " << c.layout.pieceSize
                                      << (noise ? " noise" : " text"));
      kbptest::Random r{1000 + c.size};
      const std::string data = noise ? kbptest::Noise(c.size, r) : kbptest::Text(c.size, r);
      FileDeflateResult result;
      const Bytes block = Deflated(data, c.layout, &result);
      // Two header bytes and four of checksum are the least a block can have; the check must stop
      // the test before the lines below index into it.
      ASSERT_GE(block.size(), 6u);
      EXPECT_EQ(block[0], 0x78);
      EXPECT_EQ(block[1], 0xDA);
      EXPECT_EQ(PlainInflate(block), data);
      EXPECT_EQ(Trailer(block), Adler(data));
      EXPECT_EQ(result.consumed, static_cast<int64_t>(c.size));
      EXPECT_EQ(result.produced, static_cast<int64_t>(block.size()));
      const PiecePlan plan(static_cast<int64_t>(c.size), c.layout);
      if (!plan.Pieced()) {
        // Below the threshold: libdeflate's zlib format, but for the empty file's 8 bytes.
        if (c.size == 0)
          EXPECT_EQ(block, (Bytes{0x78, 0xDA, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}));
        else
          EXPECT_EQ(block, LibdeflateZlib(data));
        continue;
      }
      // The shuffled order makes pieces finish out of turn, and the result must still equal the
      // block made on one thread. Four workers on the three pieces of 30000 bytes under kTiny
      // leave at least one without work.
      for (size_t workers : {1, 2, 4})
        EXPECT_EQ(DeflatedOnWorkers(data, plan, workers, Shuffled(plan.Count())), block)
            << workers << " workers";
    }
  }
}

TEST(PieceDeflate, EveryLevelWritesLibdeflatesHeaderAndReadsBack) {
  kbptest::Random r{12};
  // 150000 bytes are below kSmall's threshold and above kTiny's, so the same data is written once
  // whole and once in 15 pieces.
  const std::string data = kbptest::Mixed(150000, r);
  for (int level = kMinLevel; level <= kMaxLevel; ++level) {
    SCOPED_TRACE(level);
    const Bytes whole = Deflated(data, kSmall, nullptr, level);
    EXPECT_EQ(whole, LibdeflateZlib(data, level));
    const Bytes pieced = Deflated(data, kTiny, nullptr, level);
    ASSERT_GE(pieced.size(), 2u);
    // The second header byte holds zlib's hint of the level, so the header put before the pieces
    // must follow the level just as libdeflate's does.
    EXPECT_EQ(pieced[1], whole[1]);
    EXPECT_EQ(PlainInflate(pieced), data);
  }
  // A level out of range is level 9.
  EXPECT_EQ(Deflated(data, kTiny, nullptr, 0), Deflated(data, kTiny, nullptr, 9));
}

TEST(PieceEndOpener, LeavesStreamsOpenWhereverTheirLastBlockEnds) {
  // Streams of many lengths end at every bit position of their last byte, in fixed, dynamic
  // and stored blocks; each, opened and followed by an empty final block, is still its bytes.
  libdeflate_compressor* c = libdeflate_alloc_compressor(9);
  // One opener serves all the streams, so nothing of an earlier stream, a refused one included,
  // may affect the next.
  PieceEndOpener opener;
  kbptest::Random r{31};
  const std::string text = kbptest::Text(4000, r), noise = kbptest::Noise(4000, r);
  for (size_t n = 1; n <= 400; n += 3) {
    for (const std::string* source : {&text, &noise}) {
      SCOPED_TRACE(testing::Message() << n << (source == &noise ? " noise" : " text"));
      const std::string data = source->substr(0, n);
      ByteBuffer raw;
      ASSERT_TRUE(raw.Resize(libdeflate_deflate_compress_bound(c, n)));
      // The result can't be longer than the bound, so this Resize only shortens the buffer to the
      // stream's real length.
      raw.Resize(libdeflate_deflate_compress(c, data.data(), n, raw.data(), raw.size()));
      ASSERT_EQ(opener.Open(&raw), Error::None);
      ASSERT_GE(raw.size(), 4u);
      // An opened stream ends with the length fields of an empty stored block. These end on a
      // whole byte, so the next block can be appended without shifting bits.
      EXPECT_TRUE(std::equal(kEmptyStoredBlockLengths, kEmptyStoredBlockLengths + 4,
                             raw.data() + raw.size() - 4));
      Bytes block{0x78, 0xDA};
      block.insert(block.end(), raw.data(), raw.data() + raw.size());
      const uint32_t adler = Adler(data);
      // 03 00 is an empty final block with fixed codes: ten bits, filled up to two bytes. The
      // checksum follows with its highest byte first, and PlainInflate then verifies the whole.
      block.insert(block.end(), {0x03, 0x00, uint8_t(adler >> 24), uint8_t(adler >> 16),
                                 uint8_t(adler >> 8), uint8_t(adler)});
      EXPECT_EQ(PlainInflate(block), data);
    }
  }
  // Not one whole stream: cut short, or with bytes after its end.
  const std::string data = text.substr(0, 1000);
  ByteBuffer raw;
  ASSERT_TRUE(raw.Resize(libdeflate_deflate_compress_bound(c, data.size())));
  raw.Resize(libdeflate_deflate_compress(c, data.data(), data.size(), raw.data(), raw.size()));
  // Open changes the buffer it is given, so each damaged form gets a copy of its own. The third
  // stays without any bytes, which is no whole stream either.
  ByteBuffer cut, longer, empty;
  ASSERT_TRUE(cut.Append(raw.data(), raw.size() - 1));
  ASSERT_TRUE(longer.Append(raw.data(), raw.size()) && longer.Append("x", 1));
  EXPECT_EQ(opener.Open(&cut), Error::Damaged);
  EXPECT_EQ(opener.Open(&longer), Error::Damaged);
  EXPECT_EQ(opener.Open(&empty), Error::Damaged);
  libdeflate_free_compressor(c);
}

TEST(PieceDeflate, PiecesCarryTheirChecksumAndEndOpenButTheLast) {
  kbptest::Random r{5};
  const std::string data = kbptest::Text(300000, r) + kbptest::Records(400000, r) +
                           kbptest::Noise(100000, r) + kbptest::Text(243210, r);
  // 1043210 bytes in pieces of 40000 make 26 full pieces and a last one of 3210.
  PiecePlan plan(static_cast<int64_t>(data.size()), kSmall);
  MemorySource source(data.data(), data.size());
  PieceDeflater deflater;
  for (int64_t k = 0; k < plan.Count(); ++k) {
    SCOPED_TRACE(k);
    DeflatedPiece piece;
    ASSERT_EQ(deflater.DeflatePiece(source, plan, k, &piece), Error::None);
    EXPECT_EQ(piece.index, k);
    EXPECT_EQ(piece.last, plan.IsLast(k));
    EXPECT_EQ(piece.inputSize, static_cast<int64_t>(plan.Size(k)));
    // The checksum covers this piece alone, starting afresh from 1; the joiner combines the
    // pieces' values into that of the file.
    EXPECT_EQ(piece.adler, Adler(data.substr(size_t(plan.Start(k)), plan.Size(k))));
    ASSERT_GE(piece.bytes.size(), 4u);
    const bool endsOpen = std::equal(kEmptyStoredBlockLengths, kEmptyStoredBlockLengths + 4,
                                     piece.bytes.data() + piece.bytes.size() - 4);
    // The last piece keeps its final block and so must not end in the empty stored block.
    EXPECT_EQ(endsOpen, !plan.IsLast(k));
  }
  EXPECT_EQ(PlainInflate(Deflated(data, kSmall)), data);
}

// Stops when asked for the `stopAt`-th time (counted from 1; 0: never) and notes progress.
class CountingObserver : public CodecObserver {
 public:
  explicit CountingObserver(int stopAt) : stopAt_(stopAt) {}
  // Counts before it compares, so the first call is number 1 and a stopAt of 0 never matches.
  bool StopRequested() override { return ++asked_ == stopAt_; }
  void Progress(int64_t consumed) override { progress.push_back(consumed); }
  std::vector<int64_t> progress;

 private:
  int stopAt_;
  int asked_ = 0;
};

TEST(PieceDeflate, CancelStopsBeforeTheNextPieceAndProgressCountsFileBytes) {
  const std::string data = TextData(5 * 40000 + 5, 3);
  MemorySource source(data.data(), data.size());
  FileDeflateResult result;
  VectorSink all;
  CountingObserver whole(0);
  ASSERT_EQ(DeflateFile(source, int64_t(data.size()), all, &whole, &result, kSmall), Error::None);
  // The values are running totals, not piece sizes: the last step adds only the 5 bytes that
  // remain.
  EXPECT_EQ(whole.progress, (std::vector<int64_t>{40000, 80000, 120000, 160000, 200000, 200005}));

  VectorSink partial;
  // The observer is asked once before each piece, so stopping at the third question leaves two
  // pieces done and a progress of 80000.
  CountingObserver stopping(3);
  EXPECT_EQ(DeflateFile(source, int64_t(data.size()), partial, &stopping, &result, kSmall),
            Error::Cancelled);
  EXPECT_EQ(stopping.progress, (std::vector<int64_t>{40000, 80000}));
}

TEST(PieceDeflate, ReadAndWriteFailuresAreReported) {
  const std::string data = TextData(1000, 4);
  // The source holds 1000 bytes while the calls claim 200000, which reaches kSmall's threshold,
  // and 5000, which does not. Both ways of reading thus run out of data.
  MemorySource shortSource(data.data(), data.size());
  FileDeflateResult result;
  VectorSink sink;
  // A file that turns out shorter than its size, pieced and whole.
  EXPECT_EQ(DeflateFile(shortSource, 200000, sink, nullptr, &result, kSmall), Error::Io);
  EXPECT_EQ(DeflateFile(shortSource, 5000, sink, nullptr, &result, kSmall), Error::Io);
  RefusingSink refusing;
  MemorySource source(data.data(), data.size());
  // With a threshold of 500 the 1000 bytes go out in pieces; under kSmall below they are written
  // whole, so the refusal is met on both paths.
  EXPECT_EQ(DeflateFile(source, 1000, refusing, nullptr, &result, PieceLayout{500, 400}),
            Error::Io);
  EXPECT_EQ(DeflateFile(source, 1000, refusing, nullptr, &result, kSmall), Error::Io);
}

TEST(PieceJoiner, TakesPiecesInOrderOnlyAndClosesAStreamStoppedEarly) {
  const std::string data = TextData(5 * 40000, 11);
  PiecePlan plan(static_cast<int64_t>(data.size()), kSmall);
  MemorySource source(data.data(), data.size());
  PieceDeflater deflater;
  std::vector<DeflatedPiece> pieces(5);
  for (int64_t k = 0; k < 5; ++k)
    ASSERT_EQ(deflater.DeflatePiece(source, plan, k, &pieces[size_t(k)]), Error::None);

  VectorSink sink;
  PieceJoiner joiner(sink);
  ASSERT_EQ(joiner.Start(), Error::None);
  // A refused piece must leave the joiner as it was: the loop below starts at piece 0 and has
  // piece 1 accepted in its turn.
  EXPECT_EQ(joiner.Append(pieces[1]), Error::OutOfRange);
  for (const DeflatedPiece& p : pieces) ASSERT_EQ(joiner.Append(p), Error::None);
  // Nothing may follow the piece marked as last.
  EXPECT_EQ(joiner.Append(pieces[4]), Error::OutOfRange);
  ASSERT_EQ(joiner.Finish(), Error::None);
  EXPECT_EQ(PlainInflate(sink.bytes), data);

  // Stopped after k pieces: still one whole stream, of those pieces' bytes; with none, the
  // stream of an empty file.
  for (size_t k : {size_t(0), size_t(2)}) {
    VectorSink stopped;
    PieceJoiner early(stopped);
    ASSERT_EQ(early.Start(), Error::None);
    for (size_t i = 0; i < k; ++i) ASSERT_EQ(early.Append(pieces[i]), Error::None);
    // The pieces taken so far all end open, so Finish has to add a final block before the
    // checksum. For k = 2 the stream holds the first 80000 bytes.
    ASSERT_EQ(early.Finish(), Error::None);
    EXPECT_EQ(PlainInflate(stopped.bytes), data.substr(0, k * 40000)) << k;
    // PlainDeflate gives zlib's own stream for empty input, so the two must agree byte for byte.
    if (k == 0) EXPECT_EQ(stopped.bytes, PlainDeflate(""));
  }
}

TEST(PieceJoiner, ChecksumOfMoreThanFourGibibytesIsCombinedWithSixtyFourBitCounts) {
  // 4097 pieces of kPieceSize, two contents in turns; only their checksums go through the
  // joiner.
  kbptest::Random r{8};
  const std::string a = kbptest::Noise(kPieceSize, r), b = kbptest::Text(kPieceSize, r);
  // `bytes` stays empty in both pieces; the joiner gets only the sizes and checksums, so the test
  // needs no compression and hardly any output.
  DeflatedPiece pieceA, pieceB;
  pieceA.inputSize = pieceB.inputSize = static_cast<int64_t>(kPieceSize);
  pieceA.adler = Adler(a);
  pieceB.adler = Adler(b);
  const int64_t count = 4097;
  VectorSink sink;
  PieceJoiner joiner(sink);
  ASSERT_EQ(joiner.Start(), Error::None);
  // The reference runs over the real contents one after the other, without combining any
  // checksums.
  uLong whole = adler32(0, nullptr, 0);
  for (int64_t k = 0; k < count; ++k) {
    // The two pieces are used again and again, so number and last mark are set anew each time. The
    // last one, 4096, is even and therefore pieceA.
    DeflatedPiece& p = k % 2 ? pieceB : pieceA;
    const std::string& bytes = k % 2 ? b : a;
    p.index = k;
    p.last = k == count - 1;
    ASSERT_EQ(joiner.Append(p), Error::None);
    whole = adler32(whole, reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size()));
  }
  ASSERT_EQ(joiner.Finish(), Error::None);
  EXPECT_EQ(joiner.Consumed(), count * int64_t(kPieceSize));
  // Two header bytes and four of checksum: piece 4096 is marked as last, so Finish adds no final
  // block.
  ASSERT_EQ(sink.bytes.size(), 6u);
  EXPECT_EQ(Trailer(sink.bytes), static_cast<uint32_t>(whole));
}

TEST(PieceDeflate, RealSizeFileMatchesAcrossWorkersAndCostsLittleAgainstOneCall) {
  kbptest::Random r{2024};
  // Eight full pieces and a rest of 12345 bytes give the nine pieces expected below under the
  // default layout.
  const std::string data = kbptest::Mixed(8 * kPieceSize + 12345, r);
  PiecePlan plan(static_cast<int64_t>(data.size()));
  ASSERT_EQ(plan.Count(), 9);
  const Bytes pieced = Deflated(data, PieceLayout());
  EXPECT_EQ(PlainInflate(pieced), data);
  EXPECT_EQ(Trailer(pieced), Adler(data));
  std::vector<int64_t> order;
  for (int64_t k = 0; k < plan.Count(); ++k) order.push_back(k);
  EXPECT_EQ(DeflatedOnWorkers(data, plan, 2, order), pieced);

  const Bytes whole = LibdeflateZlib(data), plain = PlainDeflate(data);
  // The extra size in percent: 100100 bytes against 100000 give 0.1 and pass, 100300 give 0.3 and
  // fail. A negative value means the pieces came out smaller.
  const double cost = (double(pieced.size()) / double(whole.size()) - 1.0) * 100.0;
  std::printf("pieces of %zu bytes on %zu bytes of mixed data: %zu bytes against %zu in one "
              "libdeflate call (%+.3f %%) and %zu of plain zlib -9\n",
              kPieceSize, data.size(), pieced.size(), whole.size(), cost, plain.size());
  EXPECT_LT(cost, 0.2);
  EXPECT_LE(pieced.size(), plain.size());
}

}  // namespace
}  // namespace kbp
