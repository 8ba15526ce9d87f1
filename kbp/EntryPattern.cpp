#include "EntryPattern.h"

#include <cstdint>

namespace kbptool {

namespace {

// A name is matched character by character: UTF-8 sequences are decoded, and a byte that does
// not start a valid one stands for itself, above every code point, so that it matches only
// itself (a literal byte in the pattern, `?`, `*`).
constexpr uint32_t kStrayByte = 0x110000;

std::vector<uint32_t> Characters(const std::string& text, size_t begin, size_t end) {
  std::vector<uint32_t> out;
  size_t i = begin;
  while (i < end) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3
                                  : (lead >> 3) == 30  ? 4
                                                       : 0;
    uint32_t c = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F
                                                                              : lead & 0x07;
    bool valid = length > 0 && i + length <= end;
    for (size_t k = 1; valid && k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      valid = (next & 0xC0) == 0x80;
      c = (c << 6) | (next & 0x3F);
    }
    // Overlong forms and surrogates are no characters either.
    static const uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    valid = valid && c >= kSmallest[length] && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
    if (valid) {
      out.push_back(c);
      i += length;
    } else {
      out.push_back(kStrayByte + lead);
      ++i;
    }
  }
  return out;
}

// One piece of a pattern component.
struct Token {
  enum Kind { Literal, AnyOne, AnyRun, OneOf } kind = Literal;
  uint32_t character = 0;                           // Literal
  std::vector<std::pair<uint32_t, uint32_t>> ranges;  // OneOf: inclusive ranges
  bool negated = false;                             // OneOf

  bool Accepts(uint32_t c) const {
    switch (kind) {
      case Literal:
        return c == character;
      case OneOf: {
        bool in = false;
        for (const auto& [low, high] : ranges) in = in || (c >= low && c <= high);
        return in != negated;
      }
      default:
        return true;
    }
  }
};

// `[` at pattern[i]: the set up to its `]`, or nothing when it has none (then `[` is itself).
bool ParseSet(const std::vector<uint32_t>& pattern, size_t i, Token* set, size_t* next) {
  size_t k = i + 1;
  set->kind = Token::OneOf;
  if (k < pattern.size() && (pattern[k] == '!' || pattern[k] == '^')) {
    set->negated = true;
    ++k;
  }
  const size_t first = k;
  while (k < pattern.size() && (pattern[k] != ']' || k == first)) {
    uint32_t low = pattern[k];
    if (low == '\\' && k + 1 < pattern.size()) low = pattern[++k];
    uint32_t high = low;
    if (k + 2 < pattern.size() && pattern[k + 1] == '-' && pattern[k + 2] != ']') {
      k += 2;
      high = pattern[k];
      if (high == '\\' && k + 1 < pattern.size()) high = pattern[++k];
    }
    set->ranges.emplace_back(low, high);
    ++k;
  }
  if (k >= pattern.size()) return false;
  *next = k + 1;
  return true;
}

std::vector<Token> Tokens(const std::string& component) {
  const std::vector<uint32_t> pattern = Characters(component, 0, component.size());
  std::vector<Token> tokens;
  size_t i = 0;
  while (i < pattern.size()) {
    Token t;
    const uint32_t c = pattern[i];
    if (c == '*') {
      t.kind = Token::AnyRun;
      ++i;
      if (!tokens.empty() && tokens.back().kind == Token::AnyRun) continue;
    } else if (c == '?') {
      t.kind = Token::AnyOne;
      ++i;
    } else if (c == '[' && ParseSet(pattern, i, &t, &i)) {
      // i is past the set
    } else {
      if (c == '\\' && i + 1 < pattern.size()) ++i;
      t.kind = Token::Literal;
      t.character = pattern[i++];
    }
    tokens.push_back(std::move(t));
  }
  return tokens;
}

}  // namespace

bool NameMatches(const std::string& pattern, const std::string& name) {
  const std::vector<Token> tokens = Tokens(pattern);
  const std::vector<uint32_t> text = Characters(name, 0, name.size());
  // The usual walk with one step back: on a mismatch, the last `*` takes one more character.
  size_t t = 0, n = 0;
  size_t starToken = SIZE_MAX, starName = 0;
  while (n < text.size()) {
    if (t < tokens.size() && tokens[t].kind == Token::AnyRun) {
      starToken = t++;
      starName = n;
    } else if (t < tokens.size() && tokens[t].Accepts(text[n])) {
      ++t;
      ++n;
    } else if (starToken != SIZE_MAX) {
      t = starToken + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (t < tokens.size() && tokens[t].kind == Token::AnyRun) ++t;
  return t == tokens.size();
}

namespace {

std::vector<std::string> Components(const std::string& path) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(start, end - start);
    if (!part.empty() && part != ".") out.push_back(std::move(part));
    start = end + 1;
  }
  return out;
}

}  // namespace

EntryPattern::EntryPattern(const std::string& text) : text_(text) {
  for (std::string& c : Components(text)) {
    // "**/**" says no more than "**".
    if (c == "**" && !components_.empty() && components_.back() == "**") continue;
    components_.push_back(std::move(c));
  }
}

bool EntryPattern::Matches(const std::string& path) const {
  const std::vector<std::string> names = Components(path);
  // reach[c * (P + 1) + p]: pattern components from c match path names from p on. Filled from
  // the ends, so that no `**` is tried twice at the same place.
  const size_t P = names.size(), C = components_.size();
  std::vector<char> reach((C + 1) * (P + 1), 0);
  auto at = [&](size_t c, size_t p) -> char& { return reach[c * (P + 1) + p]; };
  for (size_t p = 0; p <= P; ++p) at(C, p) = 1;  // the pattern is used up: this or a folder above
  for (size_t c = C; c-- > 0;) {
    for (size_t p = P + 1; p-- > 0;) {
      if (components_[c] == "**")
        at(c, p) = at(c + 1, p) || (p < P && at(c, p + 1));
      else
        at(c, p) = p < P && at(c + 1, p + 1) && NameMatches(components_[c], names[p]);
    }
  }
  return at(0, 0) != 0;
}

}  // namespace kbptool
