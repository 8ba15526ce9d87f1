/*
 * Builds a table of index lines, each beside the outcome a parser must reach. The caller's three
 * numbers are turned into text once and spliced into the FILE lines, so a sound one names a real
 * block, while a line with a bad number spoils one field and leaves the others right. Folder lines
 * are fixed text and don't depend on the arguments.
 */
#include "IndexLineTable.h"

namespace kbptest {

std::vector<IndexLineCase> IndexLineCases(int64_t offset, int64_t size, int64_t stored) {
  using E = kbp::Error;
  using K = kbp::EntryKind;
  const std::string o = std::to_string(offset), s = std::to_string(size),
                    st = std::to_string(stored);
  // None of the three may be negative, or the minus sign would turn the sound FILE lines into bad
  // numbers. With 0, 5 and 13 this is "0|5|13", and the row with leading zeros reads "00|005|013".
  const std::string numbers = o + "|" + s + "|" + st;
  // Rows with an error keep the kind their first field spells, so "FILE" alone still says File,
  // but their path is empty. An empty field counts: a FILE line ending in a bar after its numbers
  // has six fields and is sound, while without that bar it has five and fails. 9223372036854775808
  // is 2^63, one more than a signed 64-bit number holds.
  return {
      // Sound lines: "FILE" exactly is a file, every other kind a folder.
      {"a file", "FILE|f.txt|" + numbers + "|0.00 %", E::None, K::File, "f.txt"},
      {"a folder", "DIRECTORY|d|-|0|0|0", E::None, K::Folder, "d"},
      {"kind FILEX", "FILEX|f.txt|" + numbers + "|0.00 %", E::None, K::Folder, "f.txt"},
      {"kind in lower case", "file|f.txt|" + numbers + "|0.00 %", E::None, K::Folder, "f.txt"},
      {"kind with a space", "FILE |f.txt|" + numbers + "|0.00 %", E::None, K::Folder, "f.txt"},
      {"empty kind", "|d|-|0|0|0", E::None, K::Folder, "d"},
      {"a folder's numbers are not read", "DIRECTORY|d|x|abc||-5", E::None, K::Folder, "d"},
      {"a file's ratio is not read", "FILE|f.txt|" + numbers + "|abc", E::None, K::File, "f.txt"},
      {"a file's ratio empty", "FILE|f.txt|" + numbers + "|", E::None, K::File, "f.txt"},
      {"leading zeros", "FILE|f.txt|0" + o + "|00" + s + "|0" + st + "|0.00 %", E::None, K::File,
       "f.txt"},
      // A file's numbers: decimal digits only, within 63 bits.
      {"size abc", "FILE|f.txt|" + o + "|abc|" + st + "|0.00 %", E::BadNumber, K::File, ""},
      {"size empty", "FILE|f.txt|" + o + "||" + st + "|0.00 %", E::BadNumber, K::File, ""},
      {"size negative", "FILE|f.txt|" + o + "|-1|" + st + "|0.00 %", E::BadNumber, K::File, ""},
      {"size with a space", "FILE|f.txt|" + o + "| " + s + "|" + st + "|0.00 %", E::BadNumber,
       K::File, ""},
      {"size past 63 bits", "FILE|f.txt|" + o + "|9223372036854775808|" + st + "|0.00 %",
       E::BadNumber, K::File, ""},
      {"offset a folder's dash", "FILE|f.txt|-|" + s + "|" + st + "|0.00 %", E::BadNumber,
       K::File, ""},
      {"offset with a plus", "FILE|f.txt|+" + o + "|" + s + "|" + st + "|0.00 %", E::BadNumber,
       K::File, ""},
      {"offset negative zero", "FILE|f.txt|-0|" + s + "|" + st + "|0.00 %", E::BadNumber,
       K::File, ""},
      {"stored size in hex", "FILE|f.txt|" + o + "|" + s + "|0x" + st + "|0.00 %", E::BadNumber,
       K::File, ""},
      {"stored size with a unit", "FILE|f.txt|" + o + "|" + s + "|" + st + "B|0.00 %",
       E::BadNumber, K::File, ""},
      // Six fields, no fewer and no more.
      {"a file of five fields", "FILE|f.txt|" + numbers, E::MissingField, K::File, ""},
      {"a folder of two fields", "DIRECTORY|d", E::MissingField, K::Folder, ""},
      {"kind alone", "FILE", E::MissingField, K::File, ""},
      {"an empty line", "", E::MissingField, K::Folder, ""},
      {"a file of seven fields", "FILE|f.txt|" + numbers + "|0.00 %|x", E::ExtraField, K::File,
       ""},
      {"a bar in a folder's path", "DIRECTORY|a|b|-|0|0|0", E::ExtraField, K::Folder, ""},
  };
}

}  // namespace kbptest
