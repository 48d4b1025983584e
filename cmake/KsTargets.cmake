# Target helpers: every folder's CMakeLists declares its target through one of these.
#
# In-house libraries are static, and every program loads them whole: self-tests and
# class tables live in static initialisers that nothing references.

# The include root of a folder: "Libs/util" -> <top>/Libs, so code includes "util/X.h".
function(ks_include_root out)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX MATCH "^[^/]+" top "${rel}")
  if(top STREQUAL "Libs" OR top STREQUAL "KSMisc")
    set(${out} ${PROJECT_SOURCE_DIR}/${top} PARENT_SCOPE)
  else()
    set(${out} ${PROJECT_SOURCE_DIR} PARENT_SCOPE)
  endif()
endfunction()

# The in-house libraries a target stands on, each once, lowest last.
function(ks_inhouse_closure out)
  set(result)
  foreach(dep IN LISTS ARGN)
    if(TARGET ${dep})
      get_target_property(inhouse ${dep} KS_INHOUSE)
      if(inhouse)
        get_target_property(below ${dep} KS_DEPENDS)
        ks_inhouse_closure(sub ${below})
        list(APPEND result ${dep} ${sub})
      endif()
    endif()
  endforeach()
  list(REVERSE result)
  list(REMOVE_DUPLICATES result)
  list(REVERSE result)
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Links a program: every in-house library it stands on is loaded whole, once
# (CMake repeats static libraries on the link line, which whole-archive cannot take).
function(ks_link target)
  target_link_libraries(${target} PRIVATE ${ARGN})
  ks_inhouse_closure(libs ${ARGN})
  set(files)
  foreach(lib IN LISTS libs)
    list(APPEND files $<TARGET_FILE:${lib}>)
  endforeach()
  if(files)
    target_link_options(${target} PRIVATE "LINKER:--whole-archive" ${files} "LINKER:--no-whole-archive")
  endif()
endfunction()

# Most of a source's compile time goes to the same Qt, standard and GoogleTest
# headers: compiled eight to a unit, sources build in about half the time. A
# folder whose sources share file-local names turns it off for its target.
function(ks_unity_build target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
endfunction()

# ks_add_library(name SOURCES ... [DEPENDS in-house or external targets ...])
# The folders of the program's libraries are recorded, in the order they are
# declared (the layer order), for tests/ to mirror.
function(ks_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  ks_unity_build(${name})
  set_target_properties(${name} PROPERTIES KS_INHOUSE TRUE KS_DEPENDS "${ARG_DEPENDS}")
  ks_include_root(root)
  target_include_directories(${name} PUBLIC ${root})
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  get_property(folders GLOBAL PROPERTY KS_LIBRARY_FOLDERS)
  if(NOT folder MATCHES "^(tests|bench|fuzz)(/|$)" AND NOT folder IN_LIST folders)
    set_property(GLOBAL APPEND PROPERTY KS_LIBRARY_FOLDERS ${folder})
  endif()
endfunction()

# ks_add_executable(name SOURCES ... DEPENDS ...)
function(ks_add_executable name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  ks_link(${name} ${ARG_DEPENDS})
endfunction()

# Test-case lines of a source: TEST, TEST_F, TEST_P, TYPED_TEST and TYPED_TEST_P.
set(KS_TEST_CASE_REGEX "^[ \t]*(TYPED_)?TEST(_F|_P)?[ \t]*\\([ \t]*[A-Za-z_0-9]+")

# Splits a test program's sources: those with a case whose name has "Thread" in
# it, and those without any case (helpers, a TestMain.cpp), which every program needs.
function(ks_test_sources threaded support)
  set(with_thread)
  set(without_case)
  foreach(source IN LISTS ARGN)
    get_filename_component(path ${source} ABSOLUTE)
    if(NOT path MATCHES "\\.cpp$" OR NOT EXISTS ${path})
      list(APPEND without_case ${source})
      continue()
    endif()
    file(STRINGS ${path} cases REGEX "${KS_TEST_CASE_REGEX}")
    file(STRINGS ${path} thread_cases REGEX "TEST[A-Z_]*\\([^)]*Thread")
    if(thread_cases)
      list(APPEND with_thread ${source})
    elseif(NOT cases)
      list(APPEND without_case ${source})
    endif()
  endforeach()
  set(${threaded} ${with_thread} PARENT_SCOPE)
  set(${support} ${without_case} PARENT_SCOPE)
endfunction()

# The test suites named in the given sources, each once.
function(ks_test_suites out)
  set(suites)
  foreach(source IN LISTS ARGN)
    get_filename_component(path ${source} ABSOLUTE)
    if(path MATCHES "\\.cpp$" AND EXISTS ${path})
      file(STRINGS ${path} lines REGEX "${KS_TEST_CASE_REGEX}")
      foreach(line IN LISTS lines)
        string(REGEX MATCH "${KS_TEST_CASE_REGEX}" head "${line}")
        string(REGEX REPLACE ".*[( \t]([A-Za-z_0-9]+)$" "\\1" suite "${head}")
        list(APPEND suites ${suite})
      endforeach()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES suites)
  set(${out} ${suites} PARENT_SCOPE)
endfunction()

# One CTest test per suite, "<program>/<suite>", so a suite's cases share one
# process start (a sanitizer build of a large program takes most of a second to
# start), and "<program>/others" for any case the source scan did not name.
function(ks_register_suites name)
  ks_test_suites(suites ${ARGN})
  set(everything)
  foreach(suite IN LISTS suites)
    # Plain, value-parameterised (Prefix/Suite.Case/N) and typed (Suite/N.Case) names.
    set(patterns "${suite}.*:*/${suite}.*:${suite}/*:*/${suite}/*")
    add_test(NAME ${name}/${suite} COMMAND ${name} --gtest_filter=${patterns})
    list(APPEND everything ${patterns})
  endforeach()
  list(JOIN everything ":" everything)
  add_test(NAME ${name}/others COMMAND ${name} --gtest_filter=-${everything})
  set(tests ${suites})
  list(TRANSFORM tests PREPEND ${name}/)
  set_tests_properties(${tests} ${name}/others PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# ks_add_test(name SOURCES ... DEPENDS ...): one GoogleTest program.
# A program whose sources include a TestMain.cpp (to add a global test environment)
# brings its own main; the others get GoogleTest's.
# With KS_TESTS_THREADED_ONLY (the ThreadSanitizer pass) a program that has cases
# named *Thread* is built from just the sources holding them, joins the target
# "threaded_tests", and is one CTest test "<program>.Thread" running those cases.
function(ks_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  ks_test_sources(threaded support ${ARG_SOURCES})
  set(sources ${ARG_SOURCES})
  if(KS_TESTS_THREADED_ONLY AND threaded)
    set(sources ${threaded} ${support})
  endif()
  add_executable(${name} ${sources})
  ks_unity_build(${name})
  ks_link(${name} ${ARG_DEPENDS} GTest::gtest GTest::gmock)
  if(NOT sources MATCHES "(^|;|/)TestMain.cpp(;|$)")
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  if(NOT KS_TESTS_THREADED_ONLY)
    ks_register_suites(${name} ${sources})
  elseif(threaded)
    if(NOT TARGET threaded_tests)
      add_custom_target(threaded_tests)
    endif()
    add_dependencies(threaded_tests ${name})
    add_test(NAME ${name}.Thread COMMAND ${name} --gtest_filter=*Thread*)
    set_tests_properties(${name}.Thread PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()
endfunction()

# ks_add_benchmark(name SOURCES ... DEPENDS ...)
function(ks_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  ks_link(${name} ${ARG_DEPENDS} benchmark::benchmark)
endfunction()

# ks_add_fuzz_target(name SOURCES ... DEPENDS ... [INCLUDES ...]): one source defining
# LLVMFuzzerTestOneInput, with its seed corpus in fuzz/corpus/<name>/. With
# KS_BUILD_FUZZ (clang) a libFuzzer program; in the test build a test replays
# the seeds through fuzz/ReplayMain.cpp.
function(ks_add_fuzz_target name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;INCLUDES" ${ARGN})
  if(KS_BUILD_FUZZ)
    add_executable(${name} ${ARG_SOURCES})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_include_directories(${name} PRIVATE ${ARG_INCLUDES})
    ks_link(${name} ${ARG_DEPENDS})
  elseif(KS_BUILD_TESTS)
    add_executable(${name}_replay ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/fuzz/ReplayMain.cpp)
    target_include_directories(${name}_replay PRIVATE ${ARG_INCLUDES})
    ks_link(${name}_replay ${ARG_DEPENDS})
    add_test(NAME ${name}.seeds
      COMMAND ${name}_replay ${PROJECT_SOURCE_DIR}/fuzz/corpus/${name})
  endif()
endfunction()
