#include "archiver/shell/RegisterFileType.h"

#include <vector>

#include "archiver/text/Messages.h"

namespace archiver {
namespace {

struct Value {
  std::string name;  // empty: the key's default value
  DWORD type;        // REG_SZ (stored with its terminating zero) or REG_BINARY
  std::string data;
};

struct Key {
  std::string path;  // below the root, without leading or trailing backslash
  std::vector<Value> values;
};

std::string Command(const std::string& exePath, const char* verbSwitch) {
  return "\"" + exePath + "\" \"" + verbSwitch + "\" \"%1\"";
}

// The registration, key by key in the order it is written.
std::vector<Key> Registration(const std::string& extension, const std::string& typeName,
                              const std::string& description, const std::string& exePath,
                              int iconIndex) {
  // The content type drops the extension's first character, whatever it is.
  const std::string contentType =
      "application/x-testapp-" + (extension.empty() ? std::string() : extension.substr(1));
  // The shell's edit flags for the type: FTA_OpenIsSafe (0x00010000), little-endian.
  const std::string editFlag("\x00\x00\x01\x00", 4);
  const std::string shell = typeName + "\\Shell\\";
  return {
      {extension, {{"", REG_SZ, typeName}, {"Content Type", REG_SZ, contentType}}},
      {typeName, {{"", REG_SZ, description}, {"EditFlag", REG_BINARY, editFlag}}},
      {typeName + "\\DefaultIcon",
       {{"", REG_SZ, exePath + "," + std::to_string(iconIndex)}}},
      {shell + "Open", {{"", REG_SZ, kVerbOpen}}},
      {shell + "Open\\Command", {{"", REG_SZ, Command(exePath, "/d")}}},
      {shell + "MakeExtracter", {{"", REG_SZ, kVerbMakeExtracter}}},
      {shell + "MakeExtracter\\Command", {{"", REG_SZ, Command(exePath, "/e")}}},
      {"MIME\\Database\\Content Type\\" + contentType, {{"Extension", REG_SZ, extension}}},
      // The folder verb's key is always "kbp", whatever the extension.
      {"Directory\\Shell\\kbp", {{"", REG_SZ, kVerbCompressFolder}}},
      {"Directory\\Shell\\kbp\\Command", {{"", REG_SZ, Command(exePath, "/c")}}},
  };
}

// Writes every key below root\prefix, one key open at a time. Returns the first value whose
// write was refused, or null. A key that cannot be opened leaves no key open, so its first
// value write is the one refused.
const Value* WriteAll(ShellRegistry& registry, HKEY root, const std::string& prefix,
                      const std::vector<Key>& keys) {
  for (const Key& key : keys) {
    registry.CreateKey(root, prefix + key.path);
    for (const Value& v : key.values) {
      DWORD size = static_cast<DWORD>(v.data.size() + (v.type == REG_SZ ? 1 : 0));
      if (!registry.SetValue(v.name, v.type, v.data.c_str(), size)) {
        registry.CloseKey();
        return &v;
      }
    }
    registry.CloseKey();
  }
  return nullptr;
}

}  // namespace

void RegisterFileType(ShellRegistry& registry, const std::string& extension,
                      const std::string& typeName, const std::string& description,
                      const std::string& exePath, int iconIndex, bool notify) {
  const std::vector<Key> keys =
      Registration(extension, typeName, description, exePath, iconIndex);
  if (WriteAll(registry, HKEY_CLASSES_ROOT, "", keys)) {
    // Refused (no administrator rights): the user's own classes, which need none.
    if (const Value* refused = WriteAll(registry, HKEY_CURRENT_USER, "Software\\Classes\\", keys))
      throw RegistryError("Failed to set data for '" + refused->name + "'");
  }
  if (notify) registry.NotifyAssociationsChanged();
}

void RegisterFileType(const std::string& extension, const std::string& typeName,
                      const std::string& description, const std::string& exePath,
                      int iconIndex, bool notify) {
  Win32Registry registry;
  RegisterFileType(registry, extension, typeName, description, exePath, iconIndex, notify);
}

}  // namespace archiver
