# The engine's include ladder, checked on the source tree (cmake -P):
#
#   cmake -DENGINE_DIR=<engine/> -P check_layers.cmake
#   cmake -DSELF_TEST_DIR=<scratch folder> -P check_layers.cmake
#
# Folders of engine/, lowest first; folders on one level are siblings:
#
#   base < image (base/image) < layout, pagelayout, barcode, postproc < modules < api
#
# A source (tests included) may include headers of its own folder and of the
# folders below it, never of a folder above it or of a sibling. No file of the
# engine includes a Qt header. Includes of folders outside the engine
# (testkit/, a target's own include folders) are not judged here.
#
# The first form fails, naming each file and include, when the tree breaks a
# rule. The second writes a small tree that breaks each rule once into the
# scratch folder and fails unless every break is reported and nothing else.

set(engine_layer_base 0)
set(engine_layer_image 1)
set(engine_layer_layout 2)
set(engine_layer_pagelayout 2)
set(engine_layer_barcode 2)
set(engine_layer_postproc 2)
set(engine_layer_modules 3)
set(engine_layer_api 4)


# The ladder folder of a path relative to engine/ ("base/image/x.h" is in
# image, "postproc/linepost/y.h" in postproc); empty when the path names no
# engine folder.
function(engine_folder path out)
  if(path MATCHES "^base/image/")
    set(folder image)
  elseif(path MATCHES "^([A-Za-z0-9_]+)/")
    set(folder ${CMAKE_MATCH_1})
  else()
    set(folder "")
  endif()
  if(NOT DEFINED engine_layer_${folder})
    set(folder "")
  endif()
  set(${out} "${folder}" PARENT_SCOPE)
endfunction()

# Appends one line per broken rule in the tree at `dir` to the list `out`.
function(check_engine_tree dir out)
  set(found)
  file(GLOB_RECURSE sources RELATIVE "${dir}" "${dir}/*.h" "${dir}/*.hpp" "${dir}/*.cpp" "${dir}/*.cc")
  list(SORT sources)
  foreach(rel IN LISTS sources)
    engine_folder("${rel}" own)
    if(own STREQUAL "")
      list(APPEND found "${rel}: lies in no folder of the ladder (add its folder to check_layers.cmake)")
      continue()
    endif()
    file(STRINGS "${dir}/${rel}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line IN LISTS includes)
      if(NOT line MATCHES "#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"]")
        continue()
      endif()
      set(bracket "${CMAKE_MATCH_1}")
      set(target "${CMAKE_MATCH_2}")
      if(bracket STREQUAL "<" AND target MATCHES "^Q")
        list(APPEND found "${rel}: includes the Qt header <${target}> (the engine uses no Qt)")
        continue()
      endif()
      if(NOT bracket STREQUAL "\"")
        continue()
      endif()
      engine_folder("${target}" theirs)
      if(theirs STREQUAL "" OR theirs STREQUAL own)
        continue()
      endif()
      if(engine_layer_${theirs} GREATER engine_layer_${own})
        list(APPEND found "${rel}: includes \"${target}\" from ${theirs}, a layer above ${own}")
      elseif(engine_layer_${theirs} EQUAL engine_layer_${own})
        list(APPEND found "${rel}: includes \"${target}\" from ${theirs}, a sibling of ${own} on the same layer")
      endif()
    endforeach()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

if(DEFINED SELF_TEST_DIR)
  get_filename_component(root "${SELF_TEST_DIR}/engine" ABSOLUTE)
  file(REMOVE_RECURSE "${root}")
  # Allowed: own folder, lower layers, outside folders, standard headers.
  file(WRITE "${root}/layout/fine.cpp"
    "#include \"layout/fine.h\"\n#include \"base/image/a.h\"\n#include \"base/b.h\"\n"
    "#include \"testkit/c.h\"\n#include <vector>\n")
  file(WRITE "${root}/api/fine.h" "#pragma once\n#include \"modules/m.h\"\n#include \"postproc/linepost/p.h\"\n")
  file(WRITE "${root}/base/image/tests/fine_test.cpp" "#include \"base/image/a.h\"\n#include <gtest/gtest.h>\n")
  # One break of each rule.
  file(WRITE "${root}/base/up.cpp" "#include \"base/up.h\"\n  #  include \"base/image/gray.h\"\n")
  file(WRITE "${root}/base/image/up.h" "#include \"layout/da_result.h\"\n")
  file(WRITE "${root}/pagelayout/nodes/side.cpp" "#include \"layout/node_stats.h\"\n")
  file(WRITE "${root}/postproc/linepost/up.h" "#include \"api/mode_mask.h\"\n")
  file(WRITE "${root}/modules/common/qt.cpp" "#include <QtCore/QString>\n")
  file(WRITE "${root}/layout/tests/up_test.cpp" "#include \"modules/m.h\"\n")
  file(WRITE "${root}/cjk/new.cpp" "#include \"base/b.h\"\n")
  set(expected
    "base/image/up.h: includes \"layout/da_result.h\" from layout, a layer above image"
    "base/up.cpp: includes \"base/image/gray.h\" from image, a layer above base"
    "cjk/new.cpp: lies in no folder of the ladder (add its folder to check_layers.cmake)"
    "layout/tests/up_test.cpp: includes \"modules/m.h\" from modules, a layer above layout"
    "modules/common/qt.cpp: includes the Qt header <QtCore/QString> (the engine uses no Qt)"
    "pagelayout/nodes/side.cpp: includes \"layout/node_stats.h\" from layout, a sibling of pagelayout on the same layer"
    "postproc/linepost/up.h: includes \"api/mode_mask.h\" from api, a layer above postproc")
  check_engine_tree("${root}" found)
  if(NOT found STREQUAL expected)
    string(REPLACE ";" "\n  " found_text "${found}")
    string(REPLACE ";" "\n  " expected_text "${expected}")
    message(FATAL_ERROR "the ladder check reported\n  ${found_text}\nwhere it should report\n  ${expected_text}")
  endif()
  message(STATUS "the ladder check reports every planted break and nothing else")
  return()
endif()

if(NOT DEFINED ENGINE_DIR)
  message(FATAL_ERROR "usage: cmake -DENGINE_DIR=<engine/> -P check_layers.cmake")
endif()
get_filename_component(ENGINE_DIR "${ENGINE_DIR}" ABSOLUTE)
if(NOT IS_DIRECTORY "${ENGINE_DIR}/base")
  message(FATAL_ERROR "${ENGINE_DIR} is not the engine's source folder")
endif()
check_engine_tree("${ENGINE_DIR}" found)
if(found)
  string(REPLACE ";" "\n  " found_text "${found}")
  message(FATAL_ERROR "engine include ladder broken (base < image < layout, pagelayout, barcode, postproc "
                      "< modules < api):\n  ${found_text}")
endif()
message(STATUS "engine includes follow the ladder")
