/*
 * Builds a .part name, with the attempt number only above 1.
 */
#include "PartName.h"

namespace kbp {

std::string PartName(std::string_view name, int attempt) {
  std::string part(name);
  if (attempt > 1) part += " (" + std::to_string(attempt) + ")";
  return part + ".part";
}

}  // namespace kbp
