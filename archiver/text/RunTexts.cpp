#include "archiver/text/RunTexts.h"

#include "archiver/text/Messages.h"

namespace archiver {

std::string CompressDoneText(size_t leftOut) {
  std::string text = kTextCompressDone;
  if (leftOut > 0) text += "\r\n압축하지 못한 파일: " + std::to_string(leftOut) + "개";
  return text;
}

std::string ExtractDoneText(size_t notExtracted) {
  std::string text = kTextExtractDone;
  if (notExtracted > 0) text += "\r\n압축을 풀지 못한 항목: " + std::to_string(notExtracted) + "개";
  return text;
}

}  // namespace archiver
