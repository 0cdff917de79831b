# nuvrel_library(name SOURCES ... [DEPS ...]): one library per directory.
function(nuvrel_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# nuvrel_test(name SOURCES ... [DEPS ...] [LABELS name]): a GoogleTest binary registered with CTest.
# One label per binary: test discovery at test time cannot carry a list of them.
function(nuvrel_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  list(LENGTH ARG_LABELS labelCount)
  if(labelCount GREATER 1)
    message(FATAL_ERROR "${name}: one label per test binary")
  endif()
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES NUVREL_TEST TRUE)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main Threads::Threads)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${ARG_LABELS}")
endfunction()

# nuvrel_benchmark(name SOURCES ... [DEPS ...]): built only when Google Benchmark is present.
function(nuvrel_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(TARGET benchmark::benchmark)
    add_executable(${name} ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES NUVREL_TEST TRUE)
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main Threads::Threads)
  endif()
endfunction()
