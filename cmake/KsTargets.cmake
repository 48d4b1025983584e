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

# What starts a thread in a test source: the standard and Qt thread tools, the
# test servers and helpers that run threads, and our classes that start one (the
# sync thread through the cloud connection, the workspace save's writer, the
# cache preparation, the prebuilt-cache check of the downloader, the main window
# that signs in). Qt's static sleeps and thread queries start none.
set(KS_THREAD_USE_REGEX "std::(j?thread|async)|QThread|QtConcurrent|QThreadPool|RunOnThreads|HttpsTestServer|CloudSyncThread|StartUpdates|StartCloudUpdates|RecordWriterThread|WorkspaceFile|CachePreparation|FileDownloader|AppMainWindow")
# A test line whose suite or case is named *Thread*.
set(KS_THREAD_NAME_REGEX "^[ \t]*(TYPED_)?TEST(_F|_P)?[ \t]*\\([ \t]*[A-Za-z_0-9]*Thread|${KS_TEST_CASE_REGEX}[ \t]*,[ \t]*[A-Za-z_0-9]*Thread")
set(KS_THREAD_QUIET_REGEX "QThread::(u|m)?sleep|QThread::currentThread|QThread::idealThreadCount")

# The first thread use (see KS_THREAD_USE_REGEX) in a test source, or in a test
# helper header it includes (tests/...), followed through their includes; empty
# when there is none.
function(ks_thread_use out path)
  get_property(known GLOBAL PROPERTY "KS_THREAD_USE:${path}" SET)
  if(known)
    get_property(use GLOBAL PROPERTY "KS_THREAD_USE:${path}")
    set(${out} "${use}" PARENT_SCOPE)
    return()
  endif()
  set_property(GLOBAL PROPERTY "KS_THREAD_USE:${path}" "")
  file(STRINGS ${path} lines)
  set(use)
  set(includes)
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
      list(APPEND includes ${CMAKE_MATCH_1})
    elseif(NOT line MATCHES "^[ \t]*(//|#)")
      string(REGEX REPLACE "${KS_THREAD_QUIET_REGEX}" "" line "${line}")
      if(NOT use AND line MATCHES "${KS_THREAD_USE_REGEX}")
        set(use ${CMAKE_MATCH_0})
      endif()
    endif()
  endforeach()
  get_filename_component(dir ${path} DIRECTORY)
  foreach(include IN LISTS includes)
    if(use)
      break()
    endif()
    foreach(base ${dir} ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR})
      get_filename_component(header ${base}/${include} ABSOLUTE)
      if(EXISTS ${header})
        if(header MATCHES "^${PROJECT_SOURCE_DIR}/tests/")
          ks_thread_use(use ${header})
        endif()
        break()
      endif()
    endforeach()
  endforeach()
  set_property(GLOBAL PROPERTY "KS_THREAD_USE:${path}" "${use}")
  set(${out} "${use}" PARENT_SCOPE)
endfunction()

# Splits a test program's sources: those that define a suite marked THREADED
# (given as one regular expression, "SuiteA|SuiteB"),
# and those without any case (helpers, a TestMain.cpp), which every program
# needs. Stops the configuration when a source starts a thread, or has a case
# named *Thread*, and none of its suites is marked, or when a marked suite is
# defined nowhere.
function(ks_test_sources name threaded support marked)
  set(with_marked)
  set(without_case)
  set(defined)
  foreach(source IN LISTS ARGN)
    get_filename_component(path ${source} ABSOLUTE)
    if(NOT path MATCHES "\\.cpp$" OR NOT EXISTS ${path})
      list(APPEND without_case ${source})
      continue()
    endif()
    ks_test_suites(suites ${source})
    if(NOT suites)
      list(APPEND without_case ${source})
      continue()
    endif()
    list(APPEND defined ${suites})
    # A suite or case named *Thread* says it starts threads: its suite must be marked.
    file(STRINGS ${path} named_lines REGEX "${KS_THREAD_NAME_REGEX}")
    foreach(line IN LISTS named_lines)
      string(REGEX MATCH "${KS_TEST_CASE_REGEX}" head "${line}")
      string(REGEX REPLACE ".*[( \t]([A-Za-z_0-9]+)$" "\\1" suite "${head}")
      if(NOT suite MATCHES "^(${marked})$")
        file(RELATIVE_PATH where ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/CMakeLists.txt)
        message(SEND_ERROR "${source}: the suite ${suite} is named as starting threads but is not "
          "marked: add it to the THREADED list of ${name} in ${where}, so ThreadSanitizer runs it.")
      endif()
    endforeach()
    set(suites_marked ${suites})
    list(FILTER suites_marked INCLUDE REGEX "^(${marked})$")
    if(marked AND suites_marked)
      list(APPEND with_marked ${source})
      continue()
    endif()
    ks_thread_use(use ${path})
    if(use)
      list(JOIN suites " " suites)
      file(RELATIVE_PATH where ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/CMakeLists.txt)
      message(SEND_ERROR "${source} starts threads (${use}) but none of its suites "
        "(${suites}) is marked: add the suites that start threads to the THREADED list "
        "of ${name} in ${where}, so ThreadSanitizer runs them.")
    endif()
  endforeach()
  string(REPLACE "|" ";" marked "${marked}")
  foreach(suite IN LISTS marked)
    if(NOT suite IN_LIST defined)
      message(SEND_ERROR "${name}: the THREADED suite ${suite} is defined in none of its sources.")
    endif()
  endforeach()
  set(${threaded} ${with_marked} PARENT_SCOPE)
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
# start), and "<program>/others" for any case the source scan did not name. The
# suites marked THREADED carry the label "threaded" (ctest -L threaded).
function(ks_register_suites name marked)
  ks_test_suites(suites ${ARGN})
  set(everything)
  foreach(suite IN LISTS suites)
    if(KS_TESTS_THREADED_ONLY AND NOT suite IN_LIST marked)
      continue()
    endif()
    # Plain, value-parameterised (Prefix/Suite.Case/N) and typed (Suite/N.Case) names.
    set(patterns "${suite}.*:*/${suite}.*:${suite}/*:*/${suite}/*")
    add_test(NAME ${name}/${suite} COMMAND ${name} --gtest_filter=${patterns})
    set_tests_properties(${name}/${suite} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    if(suite IN_LIST marked)
      set_tests_properties(${name}/${suite} PROPERTIES LABELS threaded)
    endif()
    list(APPEND everything ${patterns})
  endforeach()
  if(KS_TESTS_THREADED_ONLY)
    return()
  endif()
  list(JOIN everything ":" everything)
  add_test(NAME ${name}/others COMMAND ${name} --gtest_filter=-${everything})
  set_tests_properties(${name}/others PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# ks_add_test(name SOURCES ... DEPENDS ... [THREADED suite ...]): one GoogleTest
# program. THREADED names the suites that start a thread (their sources must
# say so, see ks_test_sources): ThreadSanitizer runs them.
# A program whose sources include a TestMain.cpp (to add a global test environment)
# brings its own main; the others get GoogleTest's.
# With KS_TESTS_THREADED_ONLY (the ThreadSanitizer pass) a program with marked
# suites is built from just the sources defining them (and those without
# cases), joins the target "threaded_tests", and registers only those suites.
function(ks_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;THREADED" ${ARGN})
  list(JOIN ARG_THREADED "|" marked_regex)
  ks_test_sources(${name} threaded support "${marked_regex}" ${ARG_SOURCES})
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
  if(KS_TESTS_THREADED_ONLY AND threaded)
    if(NOT TARGET threaded_tests)
      add_custom_target(threaded_tests)
    endif()
    add_dependencies(threaded_tests ${name})
    ks_register_suites(${name} "${ARG_THREADED}" ${threaded})
  elseif(NOT KS_TESTS_THREADED_ONLY)
    ks_register_suites(${name} "${ARG_THREADED}" ${sources})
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
# KS_BUILD_FUZZ (clang) a libFuzzer program; in the test build its objects, the
# entry point renamed FuzzTarget_<name>, join the one program fuzz_replay
# (ks_add_fuzz_replay), and a test replays the seeds through it: one link and
# one sanitizer binary for all targets instead of one each.
function(ks_add_fuzz_target name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;INCLUDES" ${ARGN})
  if(KS_BUILD_FUZZ)
    add_executable(${name} ${ARG_SOURCES})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_include_directories(${name} PRIVATE ${ARG_INCLUDES})
    ks_link(${name} ${ARG_DEPENDS})
  elseif(KS_BUILD_TESTS)
    add_library(${name}_seeds OBJECT ${ARG_SOURCES})
    target_compile_definitions(${name}_seeds PRIVATE LLVMFuzzerTestOneInput=FuzzTarget_${name})
    target_include_directories(${name}_seeds PRIVATE ${ARG_INCLUDES})
    target_link_libraries(${name}_seeds PRIVATE ${ARG_DEPENDS})
    set_property(GLOBAL APPEND PROPERTY KS_FUZZ_TARGETS ${name})
    set_property(GLOBAL APPEND PROPERTY KS_FUZZ_DEPENDS ${ARG_DEPENDS})
    add_test(NAME ${name}.seeds COMMAND fuzz_replay ${name} ${PROJECT_SOURCE_DIR}/fuzz/corpus/${name})
  endif()
endfunction()

# The program that replays the seeds of every fuzz target of the test build
# (fuzz_replay NAME FOLDER-OR-FILE...), after the last ks_add_fuzz_target.
function(ks_add_fuzz_replay)
  if(KS_BUILD_FUZZ OR NOT KS_BUILD_TESTS)
    return()
  endif()
  get_property(names GLOBAL PROPERTY KS_FUZZ_TARGETS)
  get_property(depends GLOBAL PROPERTY KS_FUZZ_DEPENDS)
  list(REMOVE_DUPLICATES depends)
  set(text "// Generated by ks_add_fuzz_replay: the fuzz targets of the test build.\n")
  set(entries)
  set(objects)
  foreach(name IN LISTS names)
    string(APPEND text "extern \"C\" int FuzzTarget_${name}(const std::uint8_t* data, std::size_t size);\n")
    string(APPEND entries "    {\"${name}\", FuzzTarget_${name}},\n")
    list(APPEND objects $<TARGET_OBJECTS:${name}_seeds>)
  endforeach()
  string(APPEND text "constexpr FuzzTarget kFuzzTargets[] = {\n${entries}};\n")
  set(path ${CMAKE_CURRENT_BINARY_DIR}/FuzzTargets.inc)
  set(old)
  if(EXISTS ${path})
    file(READ ${path} old)
  endif()
  if(NOT old STREQUAL text)
    file(WRITE ${path} "${text}")
  endif()
  add_executable(fuzz_replay ${PROJECT_SOURCE_DIR}/fuzz/ReplayMain.cpp ${objects})
  target_include_directories(fuzz_replay PRIVATE ${CMAKE_CURRENT_BINARY_DIR})
  ks_link(fuzz_replay ${depends})
endfunction()
