// The corpus of the benchmark, generated natively: the same files, byte for byte, as
// bench/pipeline_bench.cpp generates under Windows (the same generators with the same seeds),
// so that the native run of kbp (bench/kbp.sh) measures the same data.
//
//   kbp_corpus DIR [SCALE]     scale 1 is about 330 MB; 0.1 is quick
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Random {
  uint64_t state;
  uint32_t Next() {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<uint32_t>(state >> 33);
  }
};

std::vector<std::string> MakeVocabulary(Random& r) {
  std::vector<std::string> words;
  for (int i = 0; i < 400; ++i) {
    std::string w;
    int n = 2 + r.Next() % 9;
    for (int k = 0; k < n; ++k) w += static_cast<char>('a' + r.Next() % 26);
    words.push_back(w);
  }
  return words;
}

std::string Text(size_t size, Random& r) {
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
      case 0:
        s += ". ";
        break;
      case 1:
        s += ", ";
        break;
      case 2:
        s += "\r\n";
        break;
      case 3:
        s += " " + std::to_string(r.Next() % 100000) + " ";
        break;
      default:
        s += ' ';
    }
  }
  s.resize(size);
  return s;
}

// Records of little-endian numbers that grow slowly, with some noise: compresses about 2:1.
std::string Records(size_t size, Random& r) {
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

std::string Noise(size_t size, Random& r) {
  std::string s(size, '\0');
  for (size_t i = 0; i + 4 <= size; i += 4) {
    uint32_t x = r.Next();
    std::memcpy(&s[i], &x, 4);
  }
  return s;
}

void MakeFolders(const std::string& path) {
  for (size_t i = 1; i <= path.size(); ++i)
    if (i == path.size() || path[i] == '/') ::mkdir(path.substr(0, i).c_str(), 0777);
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  MakeFolders(path.substr(0, path.find_last_of('/')));
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

bool Generate(const std::string& dir, double scale) {
  Random r{12345};
  auto mb = [&](double n) { return static_cast<size_t>(n * scale * 1024 * 1024); };
  bool ok = true;
  // One large file: text and records in turns.
  {
    std::string big;
    big.reserve(mb(100));
    while (big.size() < mb(100))
      big += (big.size() / mb(1)) % 3 ? Text(mb(1), r) : Records(mb(1), r);
    big.resize(mb(100));
    ok = ok && WriteFile(dir + "/big/huge.dat", big);
  }
  for (int i = 0; i < 30; ++i)
    ok = ok && WriteFile(dir + "/text/doc" + std::to_string(i) + ".txt",
                         Text(mb(0.5 + (r.Next() % 300) / 100.0), r));
  for (int i = 0; i < 30; ++i)
    ok = ok && WriteFile(dir + "/bin/table" + std::to_string(i) + ".bin",
                         Records(mb(0.5 + (r.Next() % 300) / 100.0), r));
  for (int i = 0; i < 20; ++i)
    ok = ok && WriteFile(dir + "/packed/photo" + std::to_string(i) + ".jpg",
                         Noise(mb(1.0 + (r.Next() % 400) / 100.0), r));
  for (int i = 0; i < 800; ++i)
    ok = ok &&
         WriteFile(dir + "/small/d" + std::to_string(i % 7) + "/note" + std::to_string(i) + ".txt",
                   Text(1024 + r.Next() % (40 * 1024), r));
  MakeFolders(dir + "/small/empty");
  ok = ok && WriteFile(dir + "/done.flag", "");
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: kbp_corpus DIR [SCALE]\n");
    return 7;
  }
  const double scale = argc > 2 ? std::atof(argv[2]) : 1.0;
  return Generate(argv[1], scale > 0 ? scale : 1.0) ? 0 : 1;
}
