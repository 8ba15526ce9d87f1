/*
 * Turns what was found of one entry into extension records under its index line, adding only those
 * that apply.
 */
#include "engine/EntryRecords.h"

namespace engine {

void AddEntryRecords(uint32_t line, const EntryRecords& entry, kbp::ExtensionWriter* records) {
  if (entry.stamped) {
    records->AddTime(line, entry.time);
    const uint32_t attributes = entry.attributes & kbp::kKeptAttributes;
    if (entry.hasMode)
      records->AddAttributes(line, attributes, entry.mode & kbp::kKeptModeBits);
    else
      records->AddAttributes(line, attributes);
  }
  if (!entry.realName.empty())
    records->AddRealName(line, entry.realName.data(), entry.realName.size());
  // The flag decides, not the text: a link with an empty target still gets its record.
  if (entry.link) records->AddLinkTarget(line, entry.linkTarget.data(), entry.linkTarget.size());
}

}  // namespace engine
