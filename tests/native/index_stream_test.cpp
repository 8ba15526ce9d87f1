// The index read as a stream: the same lines as LineReader cuts from the whole text, whatever
// the pieces the inflater hands over, and the same verdicts on the stream as ReadIndexText.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ArchiveBuilder.h"
#include "archive/Format.h"
#include "archive/IndexLines.h"
#include "archive/IndexReader.h"

namespace kbp {
namespace {

struct Streamed {
  Error error = Error::None;
  std::vector<std::string> lines;
};

Streamed Stream(const std::string& archive) {
  MemorySource src(archive.data(), archive.size());
  IndexLocation where;
  Streamed out;
  if ((out.error = LocateIndex(src, Layout::Plain, &where)) != Error::None) return out;
  IndexLineStream stream;
  if ((out.error = stream.Open(src, where)) != Error::None) return out;
  Span line;
  while (stream.Next(&line)) out.lines.emplace_back(line.data, line.size);
  out.error = stream.error();
  return out;
}

std::vector<std::string> Held(const std::string& text) {
  std::vector<std::string> lines;
  LineReader reader(text.data(), text.size());
  Span line;
  while (reader.Next(&line)) lines.emplace_back(line.data, line.size);
  return lines;
}

std::string WithIndex(const std::string& text) {
  const std::string block = kbptest::IndexBlockOf(text);
  return block + kbptest::Trailer(block.size());
}

TEST(IndexStream, LinesAsLineReaderCutsThem) {
  // Lines that run across the inflater's pieces of 102400 bytes, and a CR LF cut between two.
  std::string across;
  while (across.size() < 3 * kChunkSize) across += "DIRECTORY|" + std::string(977, 'a') + "\r\n";
  // Lines whose CR comes last in a piece of 102400 bytes (the length's 4 bytes first), when the
  // inflater hands over whole pieces.
  std::string split;
  while (split.size() + 1002 < kChunkSize - 4) split += std::string(1000, 'x') + "\r\n";
  split += std::string(kChunkSize - 4 - 1 - split.size(), 'y') + "\r\nnext\r\n";
  const std::string texts[] = {
      "", "a", "a\r\n", "a\r\nb", "a\rb\nc\r\n\r\nd", "\n\n", "\r\r\n", "a\r", "a\n\r",
      across, split, std::string(kMaxIndexLineLength, 'L') + "\r\n",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 40));
    Streamed s = Stream(WithIndex(text));
    EXPECT_EQ(s.error, Error::None);
    EXPECT_EQ(s.lines, Held(text));
  }
}

TEST(IndexStream, VerdictsOnTheStream) {
  const std::string good = kbptest::IndexBlockOf("a\r\nb\r\n");
  const std::string tooLong = std::string(kMaxIndexLineLength + 1, 'L');
  const std::string stream = kbptest::Deflate(kbptest::Le32(6) + "a\r\nb\r\n");
  struct Case {
    const char* name;
    std::string archive;
    Error error;
  };
  const Case cases[] = {
      {"a line longer than any", WithIndex("ok\r\n" + tooLong + "\r\n"), Error::LineTooLong},
      {"the text ends early", [] {
         std::string b = kbptest::Deflate(kbptest::Le32(100) + "a\r\n");
         return b + kbptest::Trailer(b.size());
       }(), Error::Truncated},
      {"the block ends before its stream",
       stream.substr(0, stream.size() - 6) + kbptest::Trailer(stream.size() - 6),
       Error::Truncated},
      {"a length past the bound", [] {
         std::string b = kbptest::Deflate(kbptest::Le32(0x7FFFFFF0) + "a");
         return b + kbptest::Trailer(b.size());
       }(), Error::OutOfRange},
      {"the checksum", [&] {
         std::string b = stream;
         b[b.size() - 1] ^= 1;
         return b + kbptest::Trailer(b.size());
       }(), Error::Damaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Stream(c.archive).error, c.error);
  }
  EXPECT_EQ(Stream(good + kbptest::Trailer(good.size())).lines,
            (std::vector<std::string>{"a", "b"}));
}

}  // namespace
}  // namespace kbp
