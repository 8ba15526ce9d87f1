// What `kbp sfx` takes as a stub: a Windows program image of the kind the stub is (a PE
// executable for the Windows GUI, i386 or x86-64, not a DLL), no longer than the stub may be.
// Anything else would make a "self-extractor" that Windows cannot start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kbptool {

// The stub is kept this small (its own build checks it): it is paid for in every self-extractor.
constexpr int64_t kMaxStubBytes = 65536;

// Empty when `image` is such a program; otherwise what it is not, for people.
std::string StubImageFault(const uint8_t* image, size_t size);

}  // namespace kbptool
