// Writing a self-extractor: the stub "start.dat", the archive, the stub length.
#pragma once

#include <string>

#include "engine/CopyInPieces.h"
#include "win32/File.h"

namespace archiver {

// The stub's file name, in the archiver's own folder.
constexpr wchar_t kStubName[] = L"start.dat";

// Writes `archivePath` less its last four characters, plus ".exe", from the stub at `stubPath`
// and the archive (`archive` when given and open, else read from its path). Throws AppError on
// failure and then leaves no output file behind. `stop` (may be empty) is asked before every
// piece copied; false when it stopped the copy (no output file is left either).
bool WriteSelfExtractor(const std::wstring& stubPath, const std::wstring& archivePath,
                        const win::File* archive, const engine::StopFlag& stop = nullptr);
// The same from a stub already open.
bool WriteSelfExtractor(const win::File& stub, const std::wstring& stubPath,
                        const std::wstring& archivePath, const win::File* archive,
                        const engine::StopFlag& stop = nullptr);
// The stub, open for reading; throws AppError when it cannot be opened.
win::File OpenStubFile(const std::wstring& stubPath);

}  // namespace archiver
