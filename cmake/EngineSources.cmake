# The engine is one library target assembled from its directories, because
# its stages call each other both ways. Each directory adds its own sources:
#
#   add_engine_sources(image_record.cpp jpeg_io.cpp)
#
# Headers are included by path from engine/ ("base/layout_tree.h").
function(add_engine_sources)
  if(NOT TARGET engine)
    message(FATAL_ERROR "add_engine_sources: the engine target must be created first")
  endif()
  set(files)
  foreach(f IN LISTS ARGN)
    if(IS_ABSOLUTE "${f}")
      list(APPEND files "${f}")
    else()
      list(APPEND files "${CMAKE_CURRENT_SOURCE_DIR}/${f}")
    endif()
  endforeach()
  target_sources(engine PRIVATE ${files})
endfunction()
