/*
 * Replaces the characters a name cannot keep with '_' and gives each changed name a form that
 * clashes with no other in its folder. Add records every name under its real path; unchanged names
 * claim their place at once, the others wait in order_ until the first IndexPath call hands out
 * the substitutes. That happens just once, so all names must be added before it. Taken names are
 * grouped by the folder's real path, so folders whose names look alike after substitution stay
 * apart.
 */
#include "SubstituteNames.h"

#include "WindowsName.h"

namespace kbp {

namespace {

bool WindowsReserved(char32_t c) {
  return c < 32 || c == U'\\' || c == U':' || c == U'*' || c == U'?' || c == U'"' ||
         c == U'<' || c == U'>' || c == U'|';
}

// Windows compares names without regard to case; ASCII case is the part that matters for
// names made of '_', digits and the rest of a name that was already unique on its system.
std::u16string Folded(const std::u16string& name) {
  std::u16string folded = name;
  for (char16_t& c : folded)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  return folded;
}

// Puts the counter before the extension, so "a_b.txt" becomes "a_b (2).txt". A leading dot starts
// no extension: ".x" becomes ".x (2)".
std::u16string WithCounter(const std::u16string& name, unsigned counter) {
  std::u16string number = u" (";
  for (char c : std::to_string(counter)) number += static_cast<char16_t>(c);
  number += u')';
  const size_t dot = name.rfind(u'.');
  const size_t at = dot == std::u16string::npos || dot == 0 ? name.size() : dot;
  return name.substr(0, at) + number + name.substr(at);
}

}  // namespace

std::u16string SubstituteName(const std::u16string& name, NameSource source,
                              ExactCharTest exact) {
  std::u16string out;
  for (size_t i = 0; i < name.size(); ++i) {
    char32_t c = name[i];
    size_t units = 1;
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < name.size() && name[i + 1] >= 0xDC00 &&
        name[i + 1] <= 0xDFFF) {
      // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. A pair that is not kept
      // becomes one '_', not two.
      c = 0x10000 + ((c - 0xD800) << 10) + (name[i + 1] - 0xDC00);
      units = 2;
    }
    const bool lone = c >= 0xD800 && c <= 0xDFFF;
    const bool keep = !lone && exact(c) && !(source == NameSource::Posix && WindowsReserved(c));
    if (keep)
      out.append(name, i, units);
    else
      out += u'_';
    i += units - 1;
  }
  // Windows does not keep trailing dots and spaces, so "a. ." becomes "a___". The device name
  // check comes after this, on the name as it will be written, and puts a '_' in front.
  if (source == NameSource::Posix) {
    for (size_t i = out.size(); i > 0 && (out[i - 1] == u'.' || out[i - 1] == u' '); --i)
      out[i - 1] = u'_';
    if (CheckWindowsName(out.data(), out.size()) == NameProblem::DeviceName) out.insert(0, u"_");
  }
  return out;
}

std::vector<std::u16string> IndexNames::Split(const std::u16string& path) {
  std::vector<std::u16string> names;
  size_t start = 0;
  for (;;) {
    size_t end = path.find(u'\\', start);
    if (end == std::u16string::npos) end = path.size();
    names.push_back(path.substr(start, end - start));
    if (end == path.size()) return names;
    start = end + 1;
  }
}

void IndexNames::Add(const std::vector<std::u16string>& names) {
  std::u16string key;
  for (const std::u16string& name : names) {
    std::u16string parent = key;
    if (!key.empty()) key += u'/';
    key += name;
    // A folder shared by several paths is recorded once, by the first path that brings it.
    if (names_.find(key) != names_.end()) continue;
    Name entry;
    entry.parent = parent;
    entry.substitute = SubstituteName(name, source_, exact_);
    // An unchanged name is reserved here, ahead of all substitutes, so it keeps its own spelling
    // even when a name that would turn into the same one was added before it.
    if (entry.substitute == name) {
      entry.index = name;
      taken_[parent].insert(Folded(name));
    } else {
      order_.push_back(key);
    }
    names_.emplace(key, entry);
  }
}

void IndexNames::AssignSubstitutes() {
  for (const std::u16string& real : order_) {
    Name& entry = names_[real];
    std::set<std::u16string>& taken = taken_[entry.parent];
    std::u16string candidate = entry.substitute;
    // Each try starts from the plain substitute, so counters do not pile up. With "a_b" taken,
    // "a?b" becomes "a_b (2)" and a later "a*b" becomes "a_b (3)"; the order of adding decides who
    // gets which.
    for (unsigned counter = 2; taken.count(Folded(candidate)); ++counter)
      candidate = WithCounter(entry.substitute, counter);
    taken.insert(Folded(candidate));
    entry.index = candidate;
  }
  assigned_ = true;
}

std::u16string IndexNames::IndexPath(const std::vector<std::u16string>& names) {
  if (!assigned_) AssignSubstitutes();
  std::u16string index, key;
  for (const std::u16string& name : names) {
    if (!key.empty()) key += u'/';
    key += name;
    auto it = names_.find(key);
    // A name that was never added gives an empty path, not a partial one.
    if (it == names_.end()) return std::u16string();
    if (!index.empty()) index += u'\\';
    index += it->second.index;
  }
  return index;
}

std::string Utf16ToUtf8(const std::u16string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      // A lone surrogate has no UTF-8 form; the replacement character is written as EF BF BD.
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace kbp
