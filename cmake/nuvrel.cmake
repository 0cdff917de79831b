# nuvrel_library(name SOURCES ... [DEPS ...]): one library per directory.
function(nuvrel_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# nuvrel_test(name SOURCES ... [DEPS ...] [LABELS name] [DEFINES ...] [INCLUDES ...] [DEPENDS ...]):
# a GoogleTest binary registered with CTest, with compile definitions, system include folders and
# targets to build first. Nothing when tests are off.
# One label per binary: test discovery at test time cannot carry a list of them.
function(nuvrel_test name)
  if(NOT NUVREL_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS;DEFINES;INCLUDES;DEPENDS" ${ARGN})
  list(LENGTH ARG_LABELS labelCount)
  if(labelCount GREATER 1)
    message(FATAL_ERROR "${name}: one label per test binary")
  endif()
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES NUVREL_TEST TRUE)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main Threads::Threads)
  if(ARG_DEFINES)
    target_compile_definitions(${name} PRIVATE ${ARG_DEFINES})
  endif()
  if(ARG_INCLUDES)
    target_include_directories(${name} SYSTEM PRIVATE ${ARG_INCLUDES})
  endif()
  foreach(d IN LISTS ARG_DEPENDS)
    if(TARGET ${d})
      add_dependencies(${name} ${d})
    endif()
  endforeach()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${ARG_LABELS}")
endfunction()

# nuvrel_benchmark(name SOURCES ... [DEPS ...]): built only when Google Benchmark is present.
function(nuvrel_benchmark name)
  if(NOT NUVREL_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(TARGET benchmark::benchmark)
    add_executable(${name} ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES NUVREL_TEST TRUE)
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main Threads::Threads)
  endif()
endfunction()

# nuvrel_module(target NAME file EXPORTS map SOURCES ... [DEPS ...]): a plug-in binary that hosts
# load beside other plug-ins: the file NAME.so, exporting only what the version script `map`
# names, every internal symbol and (outside sanitizer builds) our C++ runtime kept private. Every
# symbol it imports is bound when the host loads it (-z now, with the relocations then read-only),
# so that the first block on the audio thread never runs the dynamic linker's lookup.
function(nuvrel_module target)
  cmake_parse_arguments(ARG "" "NAME;EXPORTS" "SOURCES;DEPS" ${ARGN})
  add_library(${target} MODULE ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS})
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ${ARG_NAME} LINK_DEPENDS ${ARG_EXPORTS})
  target_link_options(${target} PRIVATE -Wl,--no-undefined -Wl,--version-script=${ARG_EXPORTS}
    -Wl,-z,relro -Wl,-z,now)
  if(NOT NUVREL_SANITIZE)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endfunction()

# nuvrel_ship_stripped(name module dir [AS file]): the target `name` is dir/<module's file> (or
# dir/file) made from the module target (linked in its build folder, with symbols and debug
# information) without either; the debug file, named for the linked file, stays in the build
# tree's debug/ folder, found by the shipped file's .gnu_debuglink or by its build ID
# (cmake/split_debug.cmake). Either file missing makes it again.
function(nuvrel_ship_stripped name module dir)
  cmake_parse_arguments(ARG "" "AS" "" ${ARGN})
  if(NOT CMAKE_OBJCOPY)
    message(FATAL_ERROR "${name}: objcopy (binutils) is needed to strip the shipped module")
  endif()
  target_link_options(${module} PRIVATE -Wl,--build-id)
  get_target_property(linked ${module} OUTPUT_NAME)
  string(APPEND linked ${CMAKE_SHARED_MODULE_SUFFIX})
  set(file ${linked})
  if(ARG_AS)
    set(file ${ARG_AS})
  endif()
  add_custom_command(OUTPUT ${dir}/${file} ${CMAKE_BINARY_DIR}/debug/${linked}.debug
    COMMAND ${CMAKE_COMMAND} -DOBJCOPY=${CMAKE_OBJCOPY} -DLINKED=$<TARGET_FILE:${module}>
      -DSHIPPED=${dir}/${file} -DDEBUG_DIR=${CMAKE_BINARY_DIR}/debug
      -P ${CMAKE_SOURCE_DIR}/cmake/split_debug.cmake
    DEPENDS ${module} ${CMAKE_SOURCE_DIR}/cmake/split_debug.cmake
    COMMENT "Shipping ${file} stripped into ${dir}"
    VERBATIM)
  add_custom_target(${name} ALL DEPENDS ${dir}/${file})
endfunction()
