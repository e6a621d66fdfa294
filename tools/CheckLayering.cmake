# Refuses an #include that crosses a forbidden boundary between the folders of
# the tree. Run as: cmake -DKX_ROOT=<source root> -P CheckLayering.cmake
# Every "..." and <...> include of every source and header under a system or
# peer folder is resolved (relative to the including file when it names a
# file there, else relative to the root) and its top folder looked up below.
cmake_minimum_required(VERSION 3.25)
if(NOT KX_ROOT)
  message(FATAL_ERROR "KX_ROOT is not set")
endif()

# <folder> may not include anything of the folders listed for it.
set(forbidden_platform host_services report_task messaging controls peers)
set(forbidden_host_services report_task messaging controls peers)
set(forbidden_messaging report_task peers)
set(forbidden_controls report_task messaging peers)
set(forbidden_report_task peers)
# The peers speak to the task as its host and its servers do: through the
# host protocol and the public packet headers, never its internals.
set(forbidden_peers report_task)

set(violations "")
foreach(folder platform host_services messaging controls report_task peers)
  file(GLOB_RECURSE files RELATIVE ${KX_ROOT}
    ${KX_ROOT}/${folder}/*.h ${KX_ROOT}/${folder}/*.hpp ${KX_ROOT}/${folder}/*.cpp ${KX_ROOT}/${folder}/*.c)
  foreach(file ${files})
    get_filename_component(dir ${KX_ROOT}/${file} DIRECTORY)
    file(STRINGS ${KX_ROOT}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line ${lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*$" "\\1" target "${line}")
      if(EXISTS ${dir}/${target})
        get_filename_component(resolved ${dir}/${target} ABSOLUTE)
        file(RELATIVE_PATH target ${KX_ROOT} ${resolved})
      endif()
      string(REGEX MATCH "^[^/]+" top "${target}")
      if(top IN_LIST forbidden_${folder})
        list(APPEND violations "${file}: #include \"${target}\" (${folder}/ may not include ${top}/)")
      endif()
    endforeach()
  endforeach()
endforeach()

if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "Includes across a forbidden boundary:\n  ${text}")
endif()
message(STATUS "layering: no include crosses a forbidden boundary")
