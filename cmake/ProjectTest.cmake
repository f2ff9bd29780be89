# add_project_test(<name> LABEL <label> SOURCES <files...> [LIBS <targets...>]
#                  [DEFINITIONS <defs...>] [DEPENDS <targets...>] [SANITIZE])
#
# One GoogleTest executable per subsystem; every test case is registered with
# ctest under the subsystem's label. SANITIZE marks the tests of code that
# parses outside input or belongs to the engine: their label becomes
# "<label>-sanitize", and the sanitizer configuration runs `ctest -L sanitize`.
# (ctest's -L is a regular expression, so `-L <label>` still selects them.)
#
# DEFINITIONS and DEPENDS go to the test program only; pass them here rather
# than after the call, because without SKL_BUILD_TESTS no target is made.
#
# Test cases that need environment variables (QT_QPA_PLATFORM, XDG_RUNTIME_DIR)
# set them in the test program itself: gtest_discover_tests cannot carry lists
# of properties through discovery.
function(add_project_test name)
  if(NOT SKL_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "SANITIZE" "LABEL" "SOURCES;LIBS;DEFINITIONS;DEPENDS" ${ARGN})
  if(NOT ARG_LABEL)
    message(FATAL_ERROR "add_project_test(${name}): LABEL is required")
  endif()
  add_executable(${name} ${ARG_SOURCES})
  skl_set_warnings(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  if(ARG_DEFINITIONS)
    target_compile_definitions(${name} PRIVATE ${ARG_DEFINITIONS})
  endif()
  if(ARG_DEPENDS)
    add_dependencies(${name} ${ARG_DEPENDS})
  endif()
  set(label ${ARG_LABEL})
  if(ARG_SANITIZE)
    set(label "${ARG_LABEL}-sanitize")
  endif()
  gtest_discover_tests(${name}
    PROPERTIES LABELS "${label}"
    DISCOVERY_TIMEOUT 60)
endfunction()
