// The Debian package as tools/make-deb.sh writes it: lintian's verdict, its dependencies, and
// the program, stub and manual page as they come out of it in a scratch root.
#include <gtest/gtest.h>

#include "ArchiveBuilder.h"
#include "KbpTestSupport.h"
#include "StubImage.h"

namespace kbptest {
namespace {

TEST(KbpPackage, InstallsAProgramThatRunsWithItsStubManualAndCompletion) {
  Scratch s;
  const std::string stub = StubImage(4096);
  WriteFile(s / "start.dat", stub);
  KbpResult made = RunProgram({KBP_SOURCE_DIR "/tools/make-deb.sh", KbpProgram(), s / "start.dat",
                               KBP_MANUAL, KBP_COMPLETION, KBP_VERSION, s / "out",
                               KBP_SOURCE_DIR "/LICENSE"},
                              s.path());
  ASSERT_EQ(made.exitCode, 0) << made.err;
  const std::string deb = s / "out/kbp_" KBP_VERSION "_amd64.deb";
  ASSERT_EQ(made.out, deb + "\n");

  // lintian's errors are printed as "E: ..." lines; it fails on them.
  KbpResult lint = RunProgram({"/usr/bin/lintian", "--fail-on", "error", deb}, s.path());
  EXPECT_EQ(lint.exitCode, 0) << lint.out << lint.err;
  EXPECT_EQ(lint.out.find("E: "), std::string::npos) << lint.out;

  KbpResult depends = RunProgram({"/usr/bin/dpkg-deb", "-f", deb, "Depends"}, s.path());
  ASSERT_EQ(depends.exitCode, 0) << depends.err;
  for (const char* package : {"libdeflate0", "zlib1g", "libstdc++6", "libc6"})
    EXPECT_NE(depends.out.find(package), std::string::npos) << package << ": " << depends.out;

  KbpResult extracted = RunProgram({"/usr/bin/dpkg-deb", "-x", deb, s / "root"}, s.path());
  ASSERT_EQ(extracted.exitCode, 0) << extracted.err;
  EXPECT_EQ(ListTree(s / "root/usr/share"),
            (std::vector<std::string>{"bash-completion/", "bash-completion/completions/",
                                      "bash-completion/completions/kbp", "doc/", "doc/kbp/",
                                      "doc/kbp/changelog.gz", "doc/kbp/copyright", "kbp/",
                                      "kbp/start.dat", "man/", "man/man1/", "man/man1/kbp.1.gz"}));

  // The copyright file gives the project's MIT licence and names the libraries in the program.
  const std::string copyright = ReadFile(s / "root/usr/share/doc/kbp/copyright").value_or("");
  for (const char* part : {"License: Expat\n", "Permission is hereby granted", "libdeflate",
                           "zlib", "License: BSD-3-clause\n"})
    EXPECT_NE(copyright.find(part), std::string::npos) << part;

  const std::string kbp = s / "root/usr/bin/kbp";
  KbpResult version = RunProgram({kbp, "--version"}, s.path());
  EXPECT_EQ(version.exitCode, 0) << version.err;
  EXPECT_EQ(version.out, "kbp " KBP_VERSION "\n");

  // kbp sfx finds the installed stub without being told where it is.
  ArchiveBuilder a;
  a.File("a.txt", "hello");
  WriteFile(s / "a.kbp", a.Build());
  KbpResult sfx = RunProgram({kbp, "sfx", s / "a.kbp"}, s.path());
  ASSERT_EQ(sfx.exitCode, 0) << sfx.err;
  EXPECT_EQ(ReadFile(s / "a.exe").value_or("").substr(0, stub.size()), stub);

  // The page renders without a complaint from groff, with every section.
  KbpResult page = RunProgram(
      {"/usr/bin/man", "--warnings", "-l", s / "root/usr/share/man/man1/kbp.1.gz"}, s.path());
  EXPECT_EQ(page.exitCode, 0);
  EXPECT_EQ(page.err, "");
  for (const char* section : {"NAME", "SYNOPSIS", "DESCRIPTION", "COMMANDS", "OPTIONS",
                              "EXIT STATUS", "EXAMPLES", "FILES"})
    EXPECT_NE(page.out.find(std::string("\n") + section + "\n"), std::string::npos) << section;
  EXPECT_NE(page.out.find("kbp " KBP_VERSION), std::string::npos);

  // The completion, with bash-completion's two helpers stood in for: what it offers after
  // kbp, after a command, for a command's options and for the archive.
  const std::string script =
      "_init_completion() { words=(\"${COMP_WORDS[@]}\"); cword=$COMP_CWORD;"
      " cur=${COMP_WORDS[COMP_CWORD]}; prev=${COMP_WORDS[COMP_CWORD-1]}; }\n"
      "_filedir() { COMPREPLY=(\"files:$1\"); }\n"
      "source \"$0\" || exit 1\n"
      "offer() { COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); COMPREPLY=(); _kbp;"
      " echo \"${COMPREPLY[*]}\"; }\n"
      "offer kbp ''; offer kbp x --to; offer kbp a --ex; offer kbp -j 2 l ''; offer kbp a x.kbp ''\n";
  KbpResult completion = RunProgram(
      {"/bin/bash", "-c", script, s / "root/usr/share/bash-completion/completions/kbp"},
      s.path());
  EXPECT_EQ(completion.exitCode, 0) << completion.err;
  EXPECT_EQ(completion.out,
            "l t x a sfx\n--to-stdout\n--exclude --exclude-from\nfiles:@(kbp|exe)\nfiles:\n");
}

}  // namespace
}  // namespace kbptest
