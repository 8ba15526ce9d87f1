/*
 * Composes the closing box texts, adding a second line only when the count is above zero.
 */
#include "archiver/text/RunTexts.h"

#include "archiver/text/Messages.h"

namespace archiver {

std::string CompressDoneText(size_t leftOut) {
  std::string text = kTextCompressDone;
  // The parentheses make a std::string first, as two plain character arrays cannot be added.
  if (leftOut > 0)
    text += "\r\n" + (kTextNotCompressedCount + std::to_string(leftOut)) + kTextCountUnit;
  return text;
}

std::string ExtractDoneText(size_t notExtracted) {
  std::string text = kTextExtractDone;
  if (notExtracted > 0)
    text += "\r\n" + (kTextNotExtractedCount + std::to_string(notExtracted)) + kTextCountUnit;
  return text;
}

}  // namespace archiver
