# Small helpers so that each directory's build file stays a line or two and new source files need no edit.

# kestle_library(NAME [DEPS lib...]): a static library of every .cpp in the calling directory.
function(kestle_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} Threads::Threads)
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${name} INTERFACE ${ARG_DEPS} Threads::Threads)
  endif()
endfunction()

# kestle_test_headers(TARGET): GoogleTest and the standard headers the tests use most, parsed once into a
# precompiled header instead of once per test file. The test programs share one, made by the first of them:
# they are compiled with the same options, and the definitions they differ in are their own additions
# (clang refuses a precompiled header only where a definition differs, and these are not in it).
function(kestle_test_headers target)
  get_target_property(type ${target} TYPE)
  get_property(owner GLOBAL PROPERTY KESTLE_TEST_PCH_PROGRAM)
  if(type STREQUAL "EXECUTABLE" AND owner)
    target_precompile_headers(${target} REUSE_FROM ${owner})
    return()
  endif()
  target_precompile_headers(${target} PRIVATE
    <gtest/gtest.h> <algorithm> <array> <chrono> <cmath> <cstdio> <cstdlib> <cstring> <filesystem>
    <fstream> <functional> <map> <random> <set> <sstream> <string> <thread> <vector>)
  if(type STREQUAL "EXECUTABLE")
    set_property(GLOBAL PROPERTY KESTLE_TEST_PCH_PROGRAM ${target})
  endif()
endfunction()

# How `make test` shares the cores (CTest with the resource file that tests/CMakeLists.txt writes): a
# CPU-bound test takes one of the "cpu" slots, one per core, and runs at a lower priority (nice); a test
# that mostly waits on the real clock (programs shown in real time, pauses, the browser) takes a "clock"
# slot instead and keeps the normal priority, so that it has a core the moment it wakes while the
# CPU-bound tests use the rest. Without the resource file (ctest by hand) the slots are ignored.
set(KESTLE_NICE nice -n 10 CACHE STRING "How CTest starts the CPU-bound tests (a list: a wrapper and its arguments)")
set(KESTLE_CPU_TEST RESOURCE_GROUPS cpu:1)
set(KESTLE_CLOCK_TEST RESOURCE_GROUPS clock:1)

# kestle_cpu_bound(TARGET): CTest runs the test program TARGET at the CPU-bound tests' priority.
function(kestle_cpu_bound target)
  set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR "${KESTLE_NICE}")
endfunction()

# kestle_tests(AREA [REAL_TIME] [AFTER_RECORDINGS FILTER] [CLOCK_ALONE FILTER] [LIBS lib...]
#              [PROPERTIES ...]): one GoogleTest program of every *_test.cpp in tests/AREA, its cases registered
# with CTest one by one, CPU-bound unless REAL_TIME (some of its cases wait on the real clock). The
# cases that match the GoogleTest FILTER of AFTER_RECORDINGS wait for the whole-show recordings
# (tests/whole_show), which also put the chapter lists into the data; those of CLOCK_ALONE run several
# programs in real time at once and hold every clock slot, so that no other real-time test runs beside
# them. The others start as soon as their own fixtures are there.
function(kestle_tests area)
  cmake_parse_arguments(ARG "REAL_TIME" "AFTER_RECORDINGS;CLOCK_ALONE" "LIBS;PROPERTIES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(test_${area} ${sources})
  set_target_properties(test_${area} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
  target_link_libraries(test_${area} PRIVATE ${ARG_LIBS} kestle_test_support GTest::gtest GTest::gtest_main)
  kestle_test_headers(test_${area})
  # Every test program sets its own environment (tests/support/test_environment.cpp): CTest's ENVIRONMENT
  # property does not survive gtest_discover_tests as a list.
  target_sources(test_${area} PRIVATE "${PROJECT_SOURCE_DIR}/tests/support/test_environment.cpp")
  target_compile_definitions(test_${area} PRIVATE
    KESTLE_TEST_BIN="${KESTLE_BIN_DIR}" KESTLE_TEST_DATA_DIR="${KESTLE_TEST_DATA}")
  if(ARG_REAL_TIME)
    set(share ${KESTLE_CLOCK_TEST})
  else()
    set(share ${KESTLE_CPU_TEST})
    kestle_cpu_bound(test_${area})
  endif()
  # Each group of cases is discovered on its own, with its own properties (one value each: a list does
  # not survive the discovery, and a property named twice keeps both values).
  set(groups)
  set(others)
  if(ARG_AFTER_RECORDINGS)
    list(APPEND groups AFTER_RECORDINGS)
    list(APPEND others "${ARG_AFTER_RECORDINGS}")
  endif()
  if(ARG_CLOCK_ALONE)
    list(APPEND groups CLOCK_ALONE)
    list(APPEND others "${ARG_CLOCK_ALONE}")
  endif()
  set(rest)
  if(others)
    list(JOIN others ":" excluded)
    set(rest TEST_FILTER "-${excluded}")
  endif()
  gtest_discover_tests(test_${area}
    WORKING_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}"
    DISCOVERY_TIMEOUT 120
    ${rest}
    PROPERTIES ${share} ${ARG_PROPERTIES})
  foreach(group ${groups})
    if(group STREQUAL AFTER_RECORDINGS)
      set(extra ${share} FIXTURES_REQUIRED recordings)
    else()
      # First among the real-time tests, while the long CPU-bound ones run beside them.
      set(extra RESOURCE_GROUPS "clock:${KESTLE_CLOCK_TESTS}" COST 500)
    endif()
    gtest_discover_tests(test_${area}
      WORKING_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}"
      DISCOVERY_TIMEOUT 120
      TEST_FILTER "${ARG_${group}}"
      PROPERTIES ${ARG_PROPERTIES} ${extra})
  endforeach()
endfunction()

# kestle_benchmarks(AREA [LIBS lib...]): one Google Benchmark program of every .cpp in bench/AREA.
function(kestle_benchmarks area)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(bench_${area} ${sources})
  set_target_properties(bench_${area} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench")
  target_link_libraries(bench_${area} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# kestle_fuzzer(NAME SOURCE [LIBS lib...]): a libFuzzer harness (clang sanitizer builds only), and a CTest
# case that replays its seed corpus fuzz/corpus/NAME and then fuzzes for a few seconds.
function(kestle_fuzzer name source)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  if(NOT KESTLE_FUZZ)
    return()
  endif()
  add_executable(fuzz_${name} ${source})
  set_target_properties(fuzz_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/fuzz")
  target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(fuzz_${name} PRIVATE ${ARG_LIBS})
  set(corpus "${PROJECT_SOURCE_DIR}/fuzz/corpus/${name}")
  set(work "${CMAKE_BINARY_DIR}/fuzz/work/${name}")
  add_test(NAME fuzz.${name}
    COMMAND ${KESTLE_NICE} ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=dummy
            "${PROJECT_SOURCE_DIR}/scripts/fuzz-smoke.sh" $<TARGET_FILE:fuzz_${name}> "${corpus}" "${work}" 5)
  set_tests_properties(fuzz.${name} PROPERTIES ${KESTLE_CPU_TEST})
endfunction()
