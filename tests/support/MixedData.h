// Deterministic data of the kinds users store, for the benchmarks and the codec tests: text
// from a skewed vocabulary, binary records that compress about 2:1, and incompressible noise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace kbptest {

struct Random {
  uint64_t state;
  uint32_t Next() {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<uint32_t>(state >> 33);
  }
};

inline std::vector<std::string> MakeVocabulary(Random& r) {
  std::vector<std::string> words;
  for (int i = 0; i < 400; ++i) {
    std::string w;
    int n = 2 + r.Next() % 9;
    for (int k = 0; k < n; ++k) w += static_cast<char>('a' + r.Next() % 26);
    words.push_back(w);
  }
  return words;
}

inline std::string Text(size_t size, Random& r) {
  static Random vr{42};
  static const std::vector<std::string> vocabulary = MakeVocabulary(vr);
  std::string s;
  s.reserve(size + 32);
  while (s.size() < size) {
    uint32_t x = r.Next();
    // A skewed choice of words, so that some are frequent.
    size_t i = (x % 400) * ((x >> 9) % 400) / 400;
    s += vocabulary[i];
    switch ((x >> 18) % 16) {
      case 0: s += ". "; break;
      case 1: s += ", "; break;
      case 2: s += "\r\n"; break;
      case 3: s += " " + std::to_string(r.Next() % 100000) + " "; break;
      default: s += ' ';
    }
  }
  s.resize(size);
  return s;
}

// Records of little-endian numbers that grow slowly, with some noise: compresses about 2:1.
inline std::string Records(size_t size, Random& r) {
  std::string s(size, '\0');
  uint32_t a = r.Next(), b = 0;
  for (size_t i = 0; i + 16 <= size; i += 16) {
    a += r.Next() % 64;
    b = r.Next();
    uint32_t words[4] = {a, static_cast<uint32_t>(i), b & 0xFF00FF, 0xDEADBEEF};
    std::memcpy(&s[i], words, 16);
  }
  return s;
}

inline std::string Noise(size_t size, Random& r) {
  std::string s(size, '\0');
  for (size_t i = 0; i + 4 <= size; i += 4) {
    uint32_t x = r.Next();
    std::memcpy(&s[i], &x, 4);
  }
  return s;
}


// Text, records and noise in turns of a million bytes each: the mixed file of the benchmarks.
// The turns are decimal so that a change of kind does not fall on a piece boundary (binary
// sizes), which would give the pieces an edge plain zlib does not have.
inline std::string Mixed(size_t size, Random& r) {
  const size_t turn = 1000000;
  std::string s;
  s.reserve(size);
  for (int i = 0; s.size() < size; ++i) {
    size_t n = size - s.size() < turn ? size - s.size() : turn;
    s += i % 3 == 0 ? Text(n, r) : i % 3 == 1 ? Records(n, r) : Noise(n, r);
  }
  return s;
}

// The benchmarks' corpus at `scale` (1: about 330 MB): one large file of text and records in
// turns, text documents, tables of records, photos of noise, 800 small notes and an empty folder.
// Paths are relative, with '/' between folders; `write` makes a file (and its folders),
// `makeFolder` a folder. The same bytes on every system, from the same seeds.
inline bool GenerateCorpus(double scale,
                           const std::function<bool(const std::string&, const std::string&)>& write,
                           const std::function<void(const std::string&)>& makeFolder) {
  Random r{12345};
  auto mb = [&](double n) { return static_cast<size_t>(n * scale * 1024 * 1024); };
  bool ok = true;
  {
    std::string big;
    big.reserve(mb(100));
    while (big.size() < mb(100))
      big += (big.size() / mb(1)) % 3 ? Text(mb(1), r) : Records(mb(1), r);
    big.resize(mb(100));
    ok = ok && write("big/huge.dat", big);
  }
  for (int i = 0; i < 30; ++i)
    ok = ok && write("text/doc" + std::to_string(i) + ".txt",
                     Text(mb(0.5 + (r.Next() % 300) / 100.0), r));
  for (int i = 0; i < 30; ++i)
    ok = ok && write("bin/table" + std::to_string(i) + ".bin",
                     Records(mb(0.5 + (r.Next() % 300) / 100.0), r));
  for (int i = 0; i < 20; ++i)
    ok = ok && write("packed/photo" + std::to_string(i) + ".jpg",
                     Noise(mb(1.0 + (r.Next() % 400) / 100.0), r));
  for (int i = 0; i < 800; ++i)
    ok = ok && write("small/d" + std::to_string(i % 7) + "/note" + std::to_string(i) + ".txt",
                     Text(1024 + r.Next() % (40 * 1024), r));
  makeFolder("small/empty");
  ok = ok && write("done.flag", "");
  return ok;
}

}  // namespace kbptest
