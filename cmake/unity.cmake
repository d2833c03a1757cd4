# Unity builds of the libraries and test programs: the files of a target are compiled in groups
# of QV_UNITY_BATCH, one translation unit per group, which parses the shared
# headers and instantiates the common templates once per group instead of once
# per file. Files whose file-local names (anonymous namespaces, statics,
# namespace-scope constants and types) one another or the project headers
# they include use are put in different groups, and a file that leaves a macro
# or a using-directive behind is compiled alone: tools/layout/unity_groups.py
# finds them when CMake configures, and checks again before each build that
# touches a source or one of those headers, so a new clash makes the build
# stop with a line to run it again (it then configures with new groups)
# instead of compiling a wrong overload. Files with
# compile options of their own are compiled alone (CMake leaves them out of
# the groups too). Everything about the unity build is set here: the folders'
# CMakeLists stay as they are.
option(QV_UNITY "Compile the libraries and test programs in unity groups" ON)
set(QV_UNITY_BATCH 8 CACHE STRING "Files per unity group of a target")

# The static libraries and executables defined in the folders under the given
# directories that set no unity build of their own (some test programs are
# batched by hand).
function(qv_unity_targets out)
  set(found "")
  get_property(dirs DIRECTORY ${PROJECT_SOURCE_DIR} PROPERTY SUBDIRECTORIES)
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    set(under OFF)
    foreach(top IN LISTS ARGN)
      cmake_path(IS_PREFIX top ${dir} NORMALIZE prefix)
      if(prefix)
        set(under ON)
      endif()
    endforeach()
    if(NOT under)
      continue()
    endif()
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      get_target_property(unity ${target} UNITY_BUILD)
      if((type STREQUAL STATIC_LIBRARY OR type STREQUAL EXECUTABLE) AND NOT unity)
        list(APPEND found ${target})
      endif()
    endforeach()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(qv_unity_build)
  if(NOT QV_UNITY)
    return()
  endif()
  set(manifest "")
  set(sources_all "")
  foreach(target IN LISTS ARGN)
    get_target_property(dir ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    if(NOT sources)
      continue()  # a program made of object libraries only
    endif()
    foreach(source IN LISTS sources)
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir} NORMALIZE OUTPUT_VARIABLE path)
      get_source_file_property(options ${path} TARGET_DIRECTORY ${target} COMPILE_OPTIONS)
      get_source_file_property(skip ${path} TARGET_DIRECTORY ${target} SKIP_UNITY_BUILD_INCLUSION)
      if(options OR skip)
        set(mode apart)
      else()
        set(mode unity)
      endif()
      string(APPEND manifest "${target}\t${mode}\t${path}\n")
      list(APPEND sources_all ${path})
    endforeach()
  endforeach()
  set(dir ${CMAKE_BINARY_DIR}/unity)
  file(MAKE_DIRECTORY ${dir})
  file(WRITE ${dir}/manifest.txt "${manifest}")
  set(script ${PROJECT_SOURCE_DIR}/tools/layout/unity_groups.py)
  set(command ${Python3_EXECUTABLE} ${script} --manifest ${dir}/manifest.txt --out ${dir}/groups.cmake
              --batch ${QV_UNITY_BATCH})
  execute_process(COMMAND ${command} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "tools/layout/unity_groups.py could not make the unity groups")
  endif()
  # A rewritten groups file (by the check below) makes the next build configure again.
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${dir}/groups.cmake ${script})
  include(${dir}/groups.cmake)
  # The project headers the sources include count too: the tool lists those it read in a depfile.
  add_custom_command(OUTPUT ${dir}/checked.stamp
                     COMMAND ${command} --check --depfile ${dir}/checked.d --stamp ${dir}/checked.stamp
                     COMMAND ${CMAKE_COMMAND} -E touch ${dir}/checked.stamp
                     DEPENDS ${sources_all} ${script} DEPFILE ${dir}/checked.d
                     COMMENT "Checking the unity groups against the file-local names of the sources" VERBATIM)
  add_custom_target(qv_unity_check DEPENDS ${dir}/checked.stamp)
  foreach(target IN LISTS ARGN)
    add_dependencies(${target} qv_unity_check)
  endforeach()
endfunction()
