# Headers are included by their path from the top of the tree; the build
# checks that each source includes only what its target links (WzLayers).
include(WzLayers)

# wz_library(NAME <target> SOURCES ... [DEPS ...])
#   A static library of one source folder. DEPS are linked PUBLIC, and they
#   are all its sources may include: a header of anything else fails the build.
function(wz_library)
  cmake_parse_arguments(A "" "NAME" "SOURCES;DEPS" ${ARGN})
  add_library(${A_NAME} STATIC ${A_SOURCES})
  target_link_libraries(${A_NAME} PUBLIC wz_includes Threads::Threads ${A_DEPS})
endfunction()

# Every test program runs through this launcher, which gives it a HOME and
# XDG folders of its own.
set(WZ_TEST_LAUNCHER ${PROJECT_SOURCE_DIR}/tests/support/own-home)

# The time limit of a test or fuzz smoke in `var` (seconds, for a hang only):
# the sanitizer builds run several times slower, so theirs is three times it.
function(_wz_hang_limit var seconds)
  if(WZ_SANITIZE)
    math(EXPR seconds "${seconds} * 3")
  endif()
  set(${var} ${seconds} PARENT_SCOPE)
endfunction()

# wz_test(NAME <exe> SOURCES ... LIBS ... [LABELS unit|e2e|ui ...]
#         [MAIN gtest|qtcore|qtgui] [TIMEOUT s] [RESOURCE_LOCK name])
#   One GoogleTest executable, one CTest test. MAIN picks who owns main():
#   gtest (default), qtcore (a QCoreApplication), qtgui (a QApplication,
#   needs a display: xvfb in the test command).
function(wz_test)
  cmake_parse_arguments(A "" "NAME;MAIN;TIMEOUT;RESOURCE_LOCK" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT A_MAIN)
    set(A_MAIN gtest)
  endif()
  if(NOT A_LABELS)
    set(A_LABELS unit)
  endif()
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  _wz_hang_limit(A_TIMEOUT ${A_TIMEOUT})
  add_executable(${A_NAME} ${A_SOURCES})
  target_link_libraries(${A_NAME} PRIVATE wz_includes ${A_LIBS} GTest::gtest GTest::gmock)
  if(A_MAIN STREQUAL "gtest")
    target_link_libraries(${A_NAME} PRIVATE GTest::gtest_main)
  elseif(A_MAIN STREQUAL "qtcore")
    target_link_libraries(${A_NAME} PRIVATE wz_test_main_qtcore)
  elseif(A_MAIN STREQUAL "qtgui")
    target_link_libraries(${A_NAME} PRIVATE wz_test_main_qtgui)
  else()
    message(FATAL_ERROR "wz_test: unknown MAIN ${A_MAIN}")
  endif()
  target_compile_definitions(${A_NAME} PRIVATE
    WZ_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    WZ_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures"
    WZ_BINARY_DIR="${PROJECT_BINARY_DIR}")
  add_test(NAME ${A_NAME} COMMAND ${WZ_TEST_LAUNCHER} $<TARGET_FILE:${A_NAME}>)
  set_tests_properties(${A_NAME} PROPERTIES LABELS "${A_LABELS}" TIMEOUT ${A_TIMEOUT})
  if(A_RESOURCE_LOCK)
    set_tests_properties(${A_NAME} PROPERTIES RESOURCE_LOCK ${A_RESOURCE_LOCK})
  endif()
endfunction()

# wz_fuzzer(NAME <name> SOURCES ... LIBS ... [SMOKE_RUNS n])
#   A fuzz target defining LLVMFuzzerTestOneInput. With WZ_FUZZ (clang) it is
#   a libFuzzer binary; otherwise it links a small driver that feeds seeded
#   random and mutated inputs, and CTest runs it as a short smoke (label fuzz).
function(wz_fuzzer)
  cmake_parse_arguments(A "" "NAME;SMOKE_RUNS" "SOURCES;LIBS" ${ARGN})
  if(NOT A_SMOKE_RUNS)
    set(A_SMOKE_RUNS 20000)
  endif()
  add_executable(fuzz_${A_NAME} ${A_SOURCES})
  target_link_libraries(fuzz_${A_NAME} PRIVATE wz_includes ${A_LIBS})
  add_dependencies(fuzz_targets fuzz_${A_NAME})
  if(WZ_FUZZ)
    target_link_options(fuzz_${A_NAME} PRIVATE -fsanitize=fuzzer)
  else()
    target_link_libraries(fuzz_${A_NAME} PRIVATE wz_fuzz_driver)
    _wz_hang_limit(timeout 300)
    if(WZ_SANITIZE STREQUAL "thread")
      # The parsers run on one thread, so the race checker finds nothing in
      # them; it only multiplies the cost of every byte they copy (the raw
      # recording's 200 KB index, read several times an input, takes about
      # 30 ms an input there, against 0.3 ms in the plain build).
      math(EXPR A_SMOKE_RUNS "(${A_SMOKE_RUNS} + 9) / 10")
    endif()
    add_test(NAME fuzz_${A_NAME} COMMAND fuzz_${A_NAME} -runs=${A_SMOKE_RUNS}
      ${PROJECT_SOURCE_DIR}/fuzz/corpus/${A_NAME})
    set_tests_properties(fuzz_${A_NAME} PROPERTIES LABELS "fuzz;unit" TIMEOUT ${timeout})
  endif()
endfunction()
