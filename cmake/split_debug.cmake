# Run after a link (cmake -P): ships LINKED as SHIPPED without its debug information and symbol
# table, and keeps those in DEBUG_DIR/<name>.debug, which the shipped file names in its
# .gnu_debuglink (with the debug file's checksum). The debug file is also reachable by the
# module's build ID as DEBUG_DIR/.build-id/<first 2 hex digits>/<the rest>.debug, where gdb finds it
# wherever the shipped file is installed once DEBUG_DIR is among its debug-file-directory.
#   cmake -DOBJCOPY=... -DLINKED=... -DSHIPPED=... -DDEBUG_DIR=... -P split_debug.cmake
foreach(var OBJCOPY LINKED SHIPPED DEBUG_DIR)
  if(NOT ${var})
    message(FATAL_ERROR "split_debug: ${var} not given")
  endif()
endforeach()

get_filename_component(name ${LINKED} NAME)
set(debug ${DEBUG_DIR}/${name}.debug)
get_filename_component(shippedDir ${SHIPPED} DIRECTORY)
file(MAKE_DIRECTORY ${DEBUG_DIR} ${shippedDir})

execute_process(COMMAND ${OBJCOPY} --only-keep-debug ${LINKED} ${debug} COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${OBJCOPY} --strip-all --add-gnu-debuglink=${debug} ${LINKED} ${SHIPPED}
  COMMAND_ERROR_IS_FATAL ANY)

# The build ID note: name size, descriptor size and type (4 bytes each), "GNU\0", then the ID.
set(note ${debug}.build-id)
execute_process(COMMAND ${OBJCOPY} -O binary --only-section=.note.gnu.build-id ${LINKED} ${note}
  COMMAND_ERROR_IS_FATAL ANY)
file(READ ${note} hex HEX)
file(REMOVE ${note})
string(LENGTH "${hex}" digits)
if(digits LESS 34)
  message(FATAL_ERROR "split_debug: ${LINKED} has no build ID (link with -Wl,--build-id)")
endif()
string(SUBSTRING "${hex}" 32 2 head)
string(SUBSTRING "${hex}" 34 -1 tail)

# One link per build of this file: drop the ones earlier builds left.
file(GLOB earlier ${DEBUG_DIR}/.build-id/*/*.debug)
foreach(link IN LISTS earlier)
  if(IS_SYMLINK ${link})
    file(READ_SYMLINK ${link} target)
    if(target STREQUAL "../../${name}.debug")
      file(REMOVE ${link})
    endif()
  endif()
endforeach()
file(MAKE_DIRECTORY ${DEBUG_DIR}/.build-id/${head})
file(CREATE_LINK ../../${name}.debug ${DEBUG_DIR}/.build-id/${head}/${tail}.debug SYMBOLIC)
