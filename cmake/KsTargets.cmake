# Target helpers: every folder's CMakeLists declares its target through one of these.
#
# In-house libraries are static and always linked whole: self-tests and class tables
# live in static initialisers that nothing references, and must not be dropped.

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

# Links in-house targets whole and everything else (Qt, Boost, system) as usual.
function(ks_link target scope)
  foreach(dep IN LISTS ARGN)
    if(TARGET ${dep})
      get_target_property(inhouse ${dep} KS_INHOUSE)
    else()
      set(inhouse FALSE)
    endif()
    if(inhouse)
      target_link_libraries(${target} ${scope} "$<LINK_LIBRARY:WHOLE_ARCHIVE,${dep}>")
    else()
      target_link_libraries(${target} ${scope} ${dep})
    endif()
  endforeach()
endfunction()

# ks_add_library(name SOURCES ... [DEPENDS in-house or external targets ...])
function(ks_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  if(NOT ARG_SOURCES)
    message(STATUS "${name}: no sources yet")
    return()
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES KS_INHOUSE TRUE)
  ks_include_root(root)
  target_include_directories(${name} PUBLIC ${root})
  ks_link(${name} PUBLIC ${ARG_DEPENDS})
endfunction()

# ks_add_executable(name SOURCES ... DEPENDS ...)
function(ks_add_executable name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  ks_link(${name} PRIVATE ${ARG_DEPENDS})
endfunction()

# ks_add_test(name SOURCES ... DEPENDS ...): one GoogleTest program, its cases found by CTest.
function(ks_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  if(NOT ARG_SOURCES)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  ks_link(${name} PRIVATE ${ARG_DEPENDS} GTest::gtest GTest::gmock)
  if(NOT ARG_SOURCES MATCHES "TestMain.cpp")
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# ks_add_benchmark(name SOURCES ... DEPENDS ...)
function(ks_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  ks_link(${name} PRIVATE ${ARG_DEPENDS} benchmark::benchmark)
endfunction()
