// The corpus of the benchmark, generated natively: the same files, byte for byte, as
// bench/pipeline_bench.cpp generates under Windows (one generator, tests/support/MixedData.h),
// so that the native run of kbp (bench/kbp.sh) measures the same data.
//
//   kbp_corpus DIR [SCALE]     scale 1 is about 330 MB; 0.1 is quick
//   kbp_corpus --one FILE MB   one file of MB MiB of mixed data (bench/kbp-one-file.sh)
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "MixedData.h"

namespace {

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
  return kbptest::GenerateCorpus(
      scale, [&](const std::string& rel, const std::string& bytes) { return WriteFile(dir + "/" + rel, bytes); },
      [&](const std::string& rel) { MakeFolders(dir + "/" + rel); });
}

// One file of mixed data, written in parts so that it never is in memory whole.
bool GenerateOneFile(const std::string& path, long mb) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  kbptest::Random r{12345};
  for (long left = mb; left > 0 && out; left -= 16) {
    const std::string part = kbptest::Mixed(static_cast<size_t>(left < 16 ? left : 16) << 20, r);
    out.write(part.data(), static_cast<std::streamsize>(part.size()));
  }
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--one") == 0)
    return GenerateOneFile(argv[2], std::atol(argv[3])) ? 0 : 1;
  if (argc < 2) {
    std::fprintf(stderr, "usage: kbp_corpus DIR [SCALE]\n");
    return 7;
  }
  const double scale = argc > 2 ? std::atof(argv[2]) : 1.0;
  return Generate(argv[1], scale > 0 ? scale : 1.0) ? 0 : 1;
}
