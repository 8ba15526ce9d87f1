// The texts the user sees. They are code page 949 byte strings at run time: Messages.cpp, like
// every source of the archiver, is compiled with -fexec-charset=CP949.
#pragma once

namespace archiver {

// Captions of the form and its buttons.
extern const char kFormTitle[];              // 자동설치 프로그램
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

}  // namespace archiver
