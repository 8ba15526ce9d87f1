# cmake -DFUZZER=fuzz_reader -DWORK=dir -DCORPUS=dir -DSUMMARY=file -P this
# The short fuzz run of ./test: 20000 inputs from the seed corpus. Its last status line (with
# libFuzzer's "cov:" and "ft:" counts) is printed and kept in SUMMARY, which ./test shows after
# the test summary; the run fails on any crash, leak or sanitizer report.
cmake_minimum_required(VERSION 3.20)
execute_process(COMMAND "${FUZZER}" -runs=20000 -max_len=4096 -timeout=20
                        -artifact_prefix=${WORK}/ "${WORK}" "${CORPUS}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REGEX MATCHALL "#[0-9]+[\t ]+[A-Z]+[^\r\n]*cov: [0-9]+[^\r\n]*" status "${err}")
list(LENGTH status count)
if(count GREATER 0)
  list(GET status -1 last)
else()
  set(last "no status line")
endif()
file(WRITE "${SUMMARY}" "fuzz_reader: ${last}\n")
message("fuzz_reader: ${last}")
if(NOT rc EQUAL 0)
  message("${out}${err}")
  message(FATAL_ERROR "fuzz_reader failed (${rc})")
endif()
