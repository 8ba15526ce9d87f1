// The texts the user sees. They are code page 949 byte strings at run time: Messages.cpp, like
// every source of the archiver, is compiled with -fexec-charset=CP949.
#pragma once

namespace archiver {

// The program's name: the title strip's label and the file type's description.
extern const char kProgramName[];            // Nalvo 압축 프로그램
// The title strip label's font.
extern const char kTitleFontName[];          // 굴림
// The verbs Explorer shows: open an archive, make its self-extractor, compress a folder.
extern const char kVerbOpen[];               // Nalvo-압축 풀기
extern const char kVerbMakeExtracter[];      // Nalvo-자동압축해제 파일 만들기
extern const char kVerbCompressFolder[];     // Nalvo-폴더 압축하기

// Captions of the main window and its buttons.
extern const char kWindowTitle[];            // 자동설치 프로그램
extern const char kColumnPath[];             // 내부경로
extern const char kColumnSize[];             // 크기
extern const char kCaptionCompress[];        // 압축
extern const char kCaptionCancelCompress[];  // 압축취소
extern const char kCaptionMaker[];           // 자동 압축 풀림
extern const char kCaptionAnalyse[];         // 압축파일 정보 분석
extern const char kCaptionCancelExtract[];   // 압축해제 취소
extern const char kCaptionExtract[];         // 압축해제

// Row status texts.
extern const char kStatusCompressing[];      // 압축중
extern const char kStatusCompressed[];       // 압축완료:  (followed by the ratio text)

// Message boxes.
extern const char kTextCompressDone[];       // 압축완료
extern const char kTextCancelled[];          // "압축 취소되었습니다. - " (followed by a byte count)
extern const char kTextExtractDone[];        // 압축해제 완료
extern const char kTextFolderNotCreated[];   // 위의 경로가 정상적으로 생성되지 않았습니다.
extern const char kTextSelfExtractorDone[];  // 자동압축해제 파일 생성 완료
// After the archive's full path, when its extension block is damaged:
//   압축파일의 부가 정보(날짜, 속성, 원래 이름)가 손상되어 사용하지 않습니다.
extern const char kTextExtensionDamaged[];

// The line a final box adds when a run left something out, before and after its count:
//   압축해제 완료\r\n압축을 풀지 못한 항목: 3개      압축완료\r\n압축하지 못한 파일: 2개
extern const char kTextNotExtractedCount[];  // 압축을 풀지 못한 항목:
extern const char kTextNotCompressedCount[];  // 압축하지 못한 파일:
extern const char kTextCountUnit[];           // 개
// After the full path of the first item left out of a drop, a line with the count:
//   위의 항목을 포함한 3개 항목은 이름을 압축파일에 저장할 수 없어 목록에서 제외되었습니다.
extern const char kTextNamesLeftOutBefore[];  // 위의 항목을 포함한
extern const char kTextNamesLeftOutAfter[];   // 개 항목은 이름을 ... 제외되었습니다.

}  // namespace archiver
