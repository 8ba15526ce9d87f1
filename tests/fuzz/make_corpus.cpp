// Writes the seed corpus of fuzz_reader: small archives and self-extractor-shaped files, sound
// ones and ones with the faults a reader must survive. Run by hand after a format change:
//   out/native/tests/fuzz/fuzz_make_corpus tests/fuzz/corpus
#include <cstdio>
#include <string>
#include <vector>

#include "ArchiveBuilder.h"
#include "IndexLineTable.h"
#include "archive/ByteSink.h"
#include "archive/ExtensionBlock.h"
#include "archive/PieceDeflater.h"
#include "archive/PieceJoiner.h"
#include "archive/PiecePlan.h"

using namespace kbptest;

namespace {

struct StringSink : kbp::ByteSink {
  bool Write(const void* data, size_t n) override {
    bytes.append(static_cast<const char*>(data), n);
    return true;
  }
  std::string bytes;
};

struct Seed {
  std::string name;
  std::string bytes;
};

// The front of a self-extractor: not a real program, only something to skip.
std::string FakeStub() { return "MZ" + std::string(62, '\x90'); }

std::vector<Seed> Seeds() {
  std::vector<Seed> seeds;
  ArchiveBuilder files;
  files.File("a.txt", "hello");
  files.Folder("dir");
  files.File("dir\\b.bin", Pattern(300, 1));
  files.File("empty.txt", "");
  seeds.push_back({"plain_files.kbp", files.Build()});
  seeds.push_back({"sfx_files.bin", SelfExtractor(FakeStub(), files.Build())});

  seeds.push_back({"plain_no_lines.kbp", ArchiveBuilder().Build()});

  ArchiveBuilder folders;
  folders.Folder("x");
  folders.Folder("x\\y z");
  seeds.push_back({"sfx_folders_only.bin", SelfExtractor(FakeStub(), folders.Build())});

  // Korean (code page 949) and apostrophe paths.
  ArchiveBuilder names;
  names.File("\xBB\xE7\xC1\xF8\\\xB0\xA1.txt", "ko");
  names.File("Bob's file.txt", "ap");
  seeds.push_back({"plain_names.kbp", names.Build()});

  ArchiveBuilder hostile;
  hostile.File("ok.txt", "ok");
  hostile.Line("FILE|..\\up.txt|0|2|10|0");
  hostile.Line("FILE|C:\\abs.txt|0|2|10|0");
  hostile.Line("DIRECTORY|nul .txt|-|0|0|0");
  hostile.Line("FILE|a.txt:stream|0|2|10|0");
  seeds.push_back({"plain_hostile_paths.kbp", hostile.Build()});

  ArchiveBuilder numbers;
  numbers.File("ok.txt", "ok");
  numbers.Line("FILE|b.txt|-1|4|10|0");
  numbers.Line("FILE|c.txt|0|4|9223372036854775807|0");
  numbers.Line("FILE|d.txt|99999999999999999999|4|10|0");
  numbers.Line("FILE|e.txt|12x|4|10|0");
  numbers.Line("FILE|f.txt|0|4");
  seeds.push_back({"plain_bad_lines.kbp", numbers.Build()});

  ArchiveBuilder damaged;
  damaged.File("first.txt", Pattern(200, 2));
  damaged.File("middle.txt", Pattern(200, 3));
  std::string bad = damaged.Build();
  bad[static_cast<size_t>(damaged.Blocks()[1].offset + 5)] ^= 0x10;
  seeds.push_back({"plain_damaged_entry.kbp", bad});

  // Lines broken by CR LF, a lone CR and a lone LF, without the final break.
  std::string hello = Deflate("hello");
  std::string stored = std::to_string(hello.size());
  std::string text = "FILE|a.txt|0|5|" + stored + "|0\rDIRECTORY|d|-|0|0|0\nFILE|b.txt|0|5|" +
                     stored + "|0";
  std::string index = IndexBlockOf(text);
  seeds.push_back({"plain_line_breaks.kbp", hello + index + Trailer(index.size())});

  // Every sound line of the shared line table (odd kinds, a folder's unread numbers, leading
  // zeros), pointing at one real block.
  ArchiveBuilder odd;
  odd.File("real.txt", "12345");
  const ArchiveBuilder::Block real = odd.Blocks()[0];
  for (const IndexLineCase& c : IndexLineCases(real.offset, 5, real.size))
    if (c.verdict == kbp::Error::None) odd.Line(c.line);
  seeds.push_back({"plain_line_table.kbp", odd.Build()});

  // Device names, also with the superscript digits (one byte each here: the fuzz target widens
  // bytes one to one).
  ArchiveBuilder devices;
  devices.File("ok.txt", "ok");
  devices.Line("FILE|COM0|0|2|10|0");
  devices.Line("DIRECTORY|conin$ .txt|-|0|0|0");
  devices.Line("FILE|dir\\CLOCK$|0|2|10|0");
  devices.Line("FILE|COM\xB9|0|2|10|0");
  devices.Line("DIRECTORY|lpt\xB2.log|-|0|0|0");
  seeds.push_back({"plain_devices.kbp", devices.Build()});

  // An entry whose index size is 10 and whose block inflates to a megabyte.
  ArchiveBuilder bomb;
  int64_t at = bomb.AppendRaw(Deflate(std::string(1 << 20, '\0')));
  bomb.Line("FILE|bomb.bin|" + std::to_string(at) + "|10|" +
            std::to_string(bomb.Body().size()) + "|0");
  seeds.push_back({"plain_entry_bomb.kbp", bomb.Build()});

  // An index block cut before its Adler-32.
  ArchiveBuilder cut;
  cut.Folder("d");
  std::string cutIndex = cut.IndexBlock();
  cutIndex.resize(cutIndex.size() - 4);
  seeds.push_back({"plain_index_no_adler.kbp", cutIndex + Trailer(cutIndex.size())});

  // Index contents that lie about their length.
  std::string longer = Deflate(Le32(1000) + std::string("FILE|a|0|0|8|0\r\n"));
  seeds.push_back({"plain_index_short.kbp", longer + Trailer(longer.size())});

  // An extension block with a record of every kind, one of a later kind and one for a line the
  // index does not have.
  kbp::ExtensionWriter extensions;
  extensions.AddTime(0, 132000000000000000ull);
  extensions.AddAttributes(0, kbp::kAttributeHidden, 0755);
  extensions.AddRealName(1, "\xF0\x9F\x98\x80/a", 6);
  extensions.AddLinkTarget(1, "../b", 4);
  extensions.AddRecord(1, 99, "x", 1);
  extensions.AddTime(10000, 1);
  ArchiveBuilder extended;
  extended.Folder("_");
  extended.File("_\\a", "../b");
  seeds.push_back({"plain_extension_block.kbp", extended.Build(ExtensionBlockOf(extensions))});
  seeds.push_back({"sfx_extension_block.bin",
                   SelfExtractor(FakeStub(), extended.Build(ExtensionBlockOf(extensions)))});

  // A file deflated in three pieces of 4 KiB and joined, with its piece map.
  {
    const std::string data = Pattern(3 * 4096 - 100, 7);
    kbp::PieceLayout layout;
    layout.threshold = 8192;
    layout.pieceSize = 4096;
    const kbp::PiecePlan plan(int64_t(data.size()), layout);
    kbp::MemorySource file(data.data(), data.size());
    kbp::PieceDeflater deflater;
    StringSink sink;
    kbp::PieceJoiner joiner(sink);
    joiner.Start();
    for (int64_t k = 0; k < plan.Count(); ++k) {
      kbp::DeflatedPiece piece;
      deflater.DeflatePiece(file, plan, k, &piece);
      joiner.Append(piece);
    }
    joiner.Finish();
    ArchiveBuilder pieced;
    const int64_t at = pieced.AppendRaw(sink.bytes);
    pieced.Line("FILE|pieced.bin|" + std::to_string(at) + "|" + std::to_string(data.size()) +
                "|" + std::to_string(sink.bytes.size()) + "|0");
    kbp::ExtensionWriter map;
    map.AddPieces(0, joiner.PieceMapPayload().data(), joiner.PieceMapPayload().size());
    seeds.push_back({"plain_pieced_with_map.kbp", pieced.Build(ExtensionBlockOf(map))});
  }
  return seeds;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 2;
  }
  for (const Seed& s : Seeds()) {
    std::string path = std::string(argv[1]) + "/" + s.name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(s.bytes.data(), 1, s.bytes.size(), f) != s.bytes.size()) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
    std::fclose(f);
    std::printf("%s: %zu bytes\n", s.name.c_str(), s.bytes.size());
  }
  return 0;
}
