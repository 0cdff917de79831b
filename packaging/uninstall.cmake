# Removes what an install put in place: each part's folder (layout.cmake), as a whole, and nothing
# beside it, so other plug-ins and the folders hosts scan stay. A part that is a symbolic link was
# put there by someone else (an install makes none) and stays too.
#   cmake -DPREFIX=/usr/local -P uninstall.cmake     a system install under PREFIX
#   cmake -DPER_USER=ON -P uninstall.cmake           the per-user install under $HOME
# DESTDIR is honoured as the install honours it.
include(${CMAKE_CURRENT_LIST_DIR}/layout.cmake)
if(PER_USER)
  if(NOT "$ENV{HOME}" MATCHES "^/")
    message(FATAL_ERROR "uninstall: HOME is not an absolute path (\"$ENV{HOME}\")")
  endif()
  set(base "$ENV{HOME}")
  set(scope USER)
elseif(PREFIX MATCHES "^/")
  set(base "${PREFIX}")
  set(scope SYSTEM)
else()
  message(FATAL_ERROR "uninstall: give -DPREFIX=<absolute path> or -DPER_USER=ON")
endif()

set(removed 0)
foreach(part IN LISTS NUVREL_INSTALL_PARTS)
  set(path "$ENV{DESTDIR}${base}/${NUVREL_INSTALL_${scope}_${part}}/${NUVREL_INSTALL_NAME_${part}}")
  if(IS_SYMLINK "${path}")
    message(STATUS "Left ${path}: a link, which no install makes")
  elseif(IS_DIRECTORY "${path}")
    file(REMOVE_RECURSE "${path}")
    message(STATUS "Removed ${path}")
    math(EXPR removed "${removed} + 1")
  endif()
endforeach()
if(removed EQUAL 0)
  message(STATUS "Nothing of Tarnwick is installed under $ENV{DESTDIR}${base}")
endif()
