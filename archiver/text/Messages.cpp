/*
 * Defines the fixed texts of the window, the rows, the message boxes and Explorer's menu. The
 * header must stay included: its extern declarations give these const arrays external linkage,
 * without which other sources could not link to them.
 */
#include "archiver/text/Messages.h"

namespace archiver {

const char kProgramName[] = "Nalvo 압축 프로그램";
const char kTitleFontName[] = "굴림";
// RegisterFileType writes the three verb texts to the registry as default values of the verbs'
// keys.
const char kVerbOpen[] = "Nalvo-압축 풀기";
const char kVerbMakeExtracter[] = "Nalvo-자동압축해제 파일 만들기";
const char kVerbCompressFolder[] = "Nalvo-폴더 압축하기";

const char kWindowTitle[] = "자동설치 프로그램";
const char kColumnPath[] = "내부경로";
const char kColumnSize[] = "크기";
const char kCaptionCompress[] = "압축";
const char kCaptionCancelCompress[] = "압축취소";
const char kCaptionMaker[] = "자동 압축 풀림";
const char kCaptionAnalyse[] = "압축파일 정보 분석";
const char kCaptionCancelExtract[] = "압축해제 취소";
const char kCaptionExtract[] = "압축해제";

const char kStatusCompressing[] = "압축중";
const char kStatusCompressed[] = "압축완료:";

const char kTextCompressDone[] = "압축완료";
const char kTextCancelled[] = "압축 취소되었습니다. - ";
const char kTextExtractDone[] = "압축해제 완료";
const char kTextFolderNotCreated[] = "위의 경로가 정상적으로 생성되지 않았습니다.";
const char kTextSelfExtractorDone[] = "자동압축해제 파일 생성 완료";
const char kTextExtensionDamaged[] =
    "압축파일의 부가 정보(날짜, 속성, 원래 이름)가 손상되어 사용하지 않습니다.";

// The blank after the colon is part of the text: RunTexts.cpp puts the count directly behind it,
// then kTextCountUnit.
const char kTextNotExtractedCount[] = "압축을 풀지 못한 항목: ";
const char kTextNotCompressedCount[] = "압축하지 못한 파일: ";
const char kTextCountUnit[] = "개";
const char kTextNamesLeftOutBefore[] = "위의 항목을 포함한 ";
const char kTextNamesLeftOutAfter[] =
    "개 항목은 이름을 압축파일에 저장할 수 없어 목록에서 제외되었습니다.";

}  // namespace archiver
