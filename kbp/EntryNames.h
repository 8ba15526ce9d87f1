// Entry paths between the archive (code page 949, '\' between components) and this system
// (UTF-8, '/'), converted exactly both ways.
#pragma once

#include <string>
#include <vector>

namespace kbptool {

// The path as people read it: UTF-8 with '/' between components. Bytes that are not code page
// 949 text are shown as \xNN, and *exact is set to false.
std::string ShownPath(const std::string& cp949, bool* exact = nullptr);

// The components an entry is written to below the extraction folder, in UTF-8: the path is
// decoded strictly and judged by the core's entry-path check, as the stub and the archiver do.
// False, with the reason, for a path that is refused.
bool TargetComponents(const std::string& cp949, std::vector<std::string>* components,
                      std::string* reason);

// The components an entry is written to, from its index path (TargetComponents) and, where the
// extension block gives one, its real name: name by name the real one where this system can
// hold it (kbp::MergeRealPath), the index's one where not.
bool ExtractedComponents(const std::string& cp949, const std::string& realName,
                         std::vector<std::string>* components, std::string* reason);

// The caption part of one local name: its exact code page 949 form, when it has one and
// Windows can hold it. False, with the reason, otherwise.
bool CaptionName(const std::string& utf8, std::string* cp949, std::string* reason);

}  // namespace kbptool
