// Makes the archive file type and a folder verb known to the shell, so that Explorer starts the
// archiver with "/d" (Open, also a double click), "/e" (make a self-extractor) or "/c" (compress
// a folder) followed by the path. Called at every start; nothing is ever removed.
#pragma once

#include <stdexcept>
#include <string>

#include "archiver/shell/ShellRegistry.h"

namespace archiver {

// A registry write that was refused: "Failed to set data for '<value name>'" (an empty name
// for a key's default value).
class RegistryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes the extension key, the file type with its icon and two verbs, the MIME database entry
// and the folder verb under HKEY_CLASSES_ROOT. A user without administrator rights may not
// create keys there; then the same writes go to HKEY_CURRENT_USER\Software\Classes, the user's
// own half of HKEY_CLASSES_ROOT. Throws RegistryError when that is refused too. With notify the
// shell is told afterwards that associations changed.
void RegisterFileType(const std::string& extension, const std::string& typeName,
                      const std::string& description, const std::string& exePath,
                      int iconIndex, bool notify);

// The same through the given registry.
void RegisterFileType(ShellRegistry& registry, const std::string& extension,
                      const std::string& typeName, const std::string& description,
                      const std::string& exePath, int iconIndex, bool notify);

}  // namespace archiver
