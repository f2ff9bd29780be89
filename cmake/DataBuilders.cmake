# The data builders (word lists, phrase files, code and conversion tables)
# do minutes of work in every build that makes the data files: their own
# code is optimised whatever the build type, so a Debug tree or a lightly
# optimised test build builds the files as quickly as a release.
function(skl_optimise_data_builder)
  foreach(target IN LISTS ARGN)
    target_compile_options(${target} PRIVATE -O2)
  endforeach()
endfunction()
