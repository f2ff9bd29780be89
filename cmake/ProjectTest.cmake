# add_project_test(<name> LABEL <label> SOURCES <files...> [LIBS <targets...>]
#                  [DEFINITIONS <defs...>] [DEPENDS <targets...>] [SANITIZE]
#                  [ALONE <files...>])
#
# One GoogleTest executable per subsystem; every test case is registered with
# ctest under the subsystem's label. SANITIZE marks the tests of code that
# parses outside input or belongs to the engine: their label becomes
# "<label>-sanitize", and the sanitizer configuration runs `ctest -L sanitize`.
# (ctest's -L is a regular expression, so `-L <label>` still selects them.)
#
# ALONE names sources of SOURCES compiled on their own rather than in the
# program's batches (see the unity build below).
#
# DEFINITIONS and DEPENDS go to the test program only; pass them here rather
# than after the call, because without SKL_BUILD_TESTS no target is made.
#
# Test cases that need environment variables (QT_QPA_PLATFORM, XDG_RUNTIME_DIR)
# set them in the test program itself: gtest_discover_tests cannot carry lists
# of properties through discovery.
#
# SKL_TEST_SCOPE chooses which test programs a configuration makes, so that
# the test command compiles and runs each test once:
#   all       every test program (a developer's build);
#   plain     only the programs without SANITIZE (the test command's normal
#             build: the application side, the data files, the packaging);
#   sanitize  only the SANITIZE programs and the fuzz replays (the test
#             command's sanitizer build).
# Every SANITIZE program and fuzz replay a configuration makes is a dependency
# of the target `sanitized_tests`, which the sanitizer build builds alone.
set(SKL_TEST_SCOPE all CACHE STRING "Test programs to build: all, plain or sanitize")
set_property(CACHE SKL_TEST_SCOPE PROPERTY STRINGS all plain sanitize)
if(NOT SKL_TEST_SCOPE MATCHES "^(all|plain|sanitize)$")
  message(FATAL_ERROR "SKL_TEST_SCOPE must be all, plain or sanitize, not '${SKL_TEST_SCOPE}'")
endif()
set(SKL_TEST_BATCH_SIZE 8 CACHE STRING "Test sources of one program compiled together (1: each on its own)")
# SKL_TEST_SHARDS chooses how ctest runs a SANITIZE program: 0 registers every
# test case as a ctest test of its own (`ctest -R Case` picks one); N > 0
# registers the program N times, each run taking every N-th case (GoogleTest's
# sharding). Under the sanitizers the start of a process costs about a fifth
# of a second, more than most cases take, so the test command's sanitizer
# build runs each program in a few shards rather than once a case; every case
# still runs, and a failure's output names it.
set(SKL_TEST_SHARDS 0 CACHE STRING "ctest runs of each sanitized test program (0: one run a test case)")
if(NOT SKL_TEST_SHARDS MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SKL_TEST_SHARDS must be a whole number, not '${SKL_TEST_SHARDS}'")
endif()
if(SKL_BUILD_TESTS AND NOT TARGET sanitized_tests)
  add_custom_target(sanitized_tests)
endif()

# True in `result` when this configuration makes a test program of the kind
# given (`sanitized` TRUE for SANITIZE programs and fuzz replays).
function(skl_test_in_scope sanitized result)
  if(NOT SKL_BUILD_TESTS)
    set(${result} FALSE PARENT_SCOPE)
  elseif(SKL_TEST_SCOPE STREQUAL "plain")
    if(sanitized)
      set(${result} FALSE PARENT_SCOPE)
    else()
      set(${result} TRUE PARENT_SCOPE)
    endif()
  elseif(SKL_TEST_SCOPE STREQUAL "sanitize")
    set(${result} ${sanitized} PARENT_SCOPE)
  else()
    set(${result} TRUE PARENT_SCOPE)
  endif()
endfunction()

function(add_project_test name)
  if(NOT SKL_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "SANITIZE" "LABEL" "SOURCES;LIBS;DEFINITIONS;DEPENDS;ALONE" ${ARGN})
  if(NOT ARG_LABEL)
    message(FATAL_ERROR "add_project_test(${name}): LABEL is required")
  endif()
  skl_test_in_scope(${ARG_SANITIZE} wanted)
  if(NOT wanted)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  skl_set_warnings(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  # A test program's own sources hold assertions and fixtures, the work is in
  # the libraries it links: in the test command's builds (SKL_TEST_SCOPE plain
  # or sanitize) they are compiled unoptimised, which takes a third less time
  # under the sanitizers.
  if(NOT SKL_TEST_SCOPE STREQUAL "all")
    target_compile_options(${name} PRIVATE -O0)
  endif()
  # The test sources are compiled in batches (a unity build): most of a test
  # file's compile time goes to the GoogleTest, Qt and project headers it
  # includes, which a batch reads once. Every build does it, so a file-scope
  # name that two test files of one program share shows at once; such a
  # file is renamed apart or listed under ALONE.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${SKL_TEST_BATCH_SIZE})
  if(ARG_ALONE)
    set_source_files_properties(${ARG_ALONE} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
  # In a batch a test file is no longer the file being compiled, so GCC warns
  # of every TEST_F whose fixture stands in an anonymous namespace; the
  # fixtures are file-local on purpose.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
  if(ARG_DEFINITIONS)
    target_compile_definitions(${name} PRIVATE ${ARG_DEFINITIONS})
  endif()
  if(ARG_DEPENDS)
    add_dependencies(${name} ${ARG_DEPENDS})
  endif()
  set(label ${ARG_LABEL})
  if(ARG_SANITIZE)
    set(label "${ARG_LABEL}-sanitize")
    add_dependencies(sanitized_tests ${name})
  endif()
  if(ARG_SANITIZE AND SKL_TEST_SHARDS GREATER 0)
    math(EXPR last "${SKL_TEST_SHARDS} - 1")
    foreach(shard RANGE ${last})
      add_test(NAME ${name}.shard${shard} COMMAND ${name})
      set_tests_properties(${name}.shard${shard} PROPERTIES
        LABELS "${label}"
        ENVIRONMENT "GTEST_TOTAL_SHARDS=${SKL_TEST_SHARDS};GTEST_SHARD_INDEX=${shard}")
    endforeach()
  else()
    gtest_discover_tests(${name}
      PROPERTIES LABELS "${label}"
      DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
