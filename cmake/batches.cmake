# Sources compiled in batches, each batch one translation unit that includes its files by their
# path in the source tree. The headers a batch's files share are then read and instantiated once a
# batch rather than once a file, which was most of the build's time. A batch file is rewritten only
# when its list changes, and names no folder of this machine, so a clone elsewhere hits the
# compiler cache.
#
# Files of one batch share one translation unit: a name at file scope, even in an anonymous
# namespace, must not stand in two of them. A clash is a compile error that names both files.

set(CALDRIX_BATCH 8 CACHE STRING "Source files compiled as one translation unit (1: each on its own)")

# Writes the batch files of `files` (paths below the source tree), `CALDRIX_BATCH` at a time in
# their order, as <name>_<n>.cpp, and appends them to the list named by `out`.
function(caldrix_write_batches out name)
  set(sources ${${out}})
  list(LENGTH ARGN count)
  set(index 0)
  set(batch 0)
  while(index LESS count)
    set(content "")
    foreach(offset RANGE 1 ${CALDRIX_BATCH})
      if(index LESS count)
        list(GET ARGN ${index} file)
        string(APPEND content "#include \"${file}\"\n")
        math(EXPR index "${index} + 1")
      endif()
    endforeach()
    set(batch_file ${CMAKE_BINARY_DIR}/batches/${name}_${batch}.cpp)
    file(CONFIGURE OUTPUT ${batch_file} CONTENT "${content}" @ONLY)
    list(APPEND sources ${batch_file})
    math(EXPR batch "${batch} + 1")
  endwhile()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# The sources of a target, batched. `MODE NAME_ORDER` takes the files in name order, as a room's
# tests, whose names rarely repeat between files. `MODE FOLDERS` takes at most one file of each
# folder into a batch (the first of every folder, then the second, ...), as the program's files
# of one folder often have helpers of the same name. Files listed under APART are batched only
# among themselves, files under ALONE not at all.
#   caldrix_batched_sources(<out> <name> MODE <NAME_ORDER|FOLDERS> SOURCES <absolute paths>...
#     [APART <paths below the source tree>...] [ALONE <paths below the source tree>...])
function(caldrix_batched_sources out name)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "MODE" "SOURCES;APART;ALONE")
  set(files)
  set(others)
  foreach(source ${arg_SOURCES})
    file(RELATIVE_PATH file ${CMAKE_SOURCE_DIR} ${source})
    if(NOT file MATCHES "\\.cpp$" OR CALDRIX_BATCH LESS_EQUAL 1 OR file IN_LIST arg_ALONE)
      list(APPEND others ${source})
    else()
      list(APPEND files ${file})
    endif()
  endforeach()
  list(SORT files)
  set(together)
  set(apart)
  foreach(file ${files})
    if(file IN_LIST arg_APART)
      list(APPEND apart ${file})
    else()
      list(APPEND together ${file})
    endif()
  endforeach()
  if(arg_MODE STREQUAL "FOLDERS")
    # The n-th file of each folder goes to layer n; a layer's files are batched in order.
    set(layers 0)
    foreach(file ${together})
      get_filename_component(folder ${file} DIRECTORY)
      string(MAKE_C_IDENTIFIER "${folder}" key)
      if(NOT DEFINED seen_${key})
        set(seen_${key} 0)
      endif()
      set(layer ${seen_${key}})
      list(APPEND layer_${layer} ${file})
      math(EXPR seen_${key} "${layer} + 1")
      if(seen_${key} GREATER layers)
        set(layers ${seen_${key}})
      endif()
    endforeach()
    set(together)
    set(layer 0)
    while(layer LESS layers)
      caldrix_write_batches(others ${name}_${layer} ${layer_${layer}})
      math(EXPR layer "${layer} + 1")
    endwhile()
  else()
    caldrix_write_batches(others ${name} ${together})
  endif()
  caldrix_write_batches(others ${name}_apart ${apart})
  set(${out} ${others} PARENT_SCOPE)
endfunction()
