/*
 * Judges a program image by a few header fields, going from the DOS header to the PE header and on
 * to the optional header. Each size test guards the reads that follow it, so the order of the
 * tests matters.
 */
#include "StubImage.h"

#include "archive/Format.h"

namespace kbptool {

namespace {

constexpr size_t kNewHeaderPointer = 0x3C;  // where the DOS header keeps the PE header's offset
constexpr uint16_t kMachineI386 = 0x14C, kMachineAmd64 = 0x8664;
constexpr uint16_t kExecutableImage = 0x0002, kDllImage = 0x2000;
constexpr uint16_t kPe32 = 0x10B, kPe32Plus = 0x20B;
constexpr uint16_t kWindowsGui = 2;

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

}  // namespace

std::string StubImageFault(const uint8_t* image, size_t size) {
  // Must come before image is touched: ReadStub passes a null image with a size one over the limit
  // just to get this text.
  if (static_cast<int64_t>(size) > kMaxStubBytes)
    return "is larger than a stub can be (" + std::to_string(kMaxStubBytes) + " bytes)";
  if (size < kNewHeaderPointer + 4 || image[0] != 'M' || image[1] != 'Z')
    return "is not a Windows program";
  const uint32_t pe = kbp::GetLE32(image + kNewHeaderPointer);
  // The signature, the file header (20 bytes) and the optional header up to its subsystem.
  constexpr size_t kSignature = 4, kFileHeader = 20, kSubsystemAt = 68;
  // pe is compared with size first so that size - pe cannot wrap. At least 94 bytes must follow:
  // in an image of 1000 bytes pe may be at most 906.
  if (pe > size || size - pe < kSignature + kFileHeader + kSubsystemAt + 2 ||
      image[pe] != 'P' || image[pe + 1] != 'E' || image[pe + 2] != 0 || image[pe + 3] != 0)
    return "is not a Windows program";
  const uint8_t* header = image + pe + kSignature;
  const uint16_t machine = Le16(header);
  const uint16_t characteristics = Le16(header + 18);
  const uint8_t* optional = header + kFileHeader;
  const uint16_t magic = Le16(optional);
  // Machine and optional header must agree: i386 goes with PE32 and x86-64 with PE32+, and a mixed
  // pair is refused.
  if ((machine != kMachineI386 || magic != kPe32) && (machine != kMachineAmd64 || magic != kPe32Plus))
    return "is not a Windows program for x86";
  if (!(characteristics & kExecutableImage) || (characteristics & kDllImage))
    return "is not a Windows program (a library or an object)";
  if (Le16(optional + kSubsystemAt) != kWindowsGui) return "is not a Windows GUI program";
  return "";
}

}  // namespace kbptool
