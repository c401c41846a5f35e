# Refuses an include that crosses the layers upwards (cmake -P, run by every build). The
# core folders are also held apart by their include trees; this adds the window folders,
# which are compiled together, and keeps the core free of window code.
#   core:    help os pm settings process sample formats effects editor audio rexx shell
#   windows: pm/qt shell/winbase settings/win editor/win effects/win audio/win rexx/win shell/win
# A file may include its own folder, the core folders below it (window code: every core
# folder) and, in window code, the window folders below it. help/ is the lowest: the
# installer links it too, so it includes nothing of the program.
set(core help os pm settings process sample formats effects editor audio rexx shell)
set(windows pm/qt shell/winbase settings/win editor/win effects/win audio/win rexx/win shell/win)
file(GLOB_RECURSE files RELATIVE ${SRC} ${SRC}/*.cpp ${SRC}/*.h)
set(errors)
foreach(f ${files})
  get_filename_component(dir ${f} DIRECTORY)
  list(FIND windows "${dir}" wlevel)
  list(FIND core "${dir}" clevel)
  if(wlevel LESS 0 AND clevel LESS 0)
    continue()  # the program's entry and the installer stand apart
  endif()
  file(STRINGS ${SRC}/${f} lines REGEX "^#include \"")
  foreach(line ${lines})
    string(REGEX REPLACE "^#include \"([^\"]*)\".*" "\\1" inc "${line}")
    get_filename_component(idir ${inc} DIRECTORY)
    if(idir STREQUAL "")
      continue()  # ids.h and a folder's own neighbours
    endif()
    list(FIND windows ${idir} iw)
    list(FIND core ${idir} ic)
    if(iw GREATER_EQUAL 0)
      if(wlevel LESS 0 OR iw GREATER wlevel)
        list(APPEND errors "${f} includes ${inc}")
      endif()
    elseif(ic GREATER_EQUAL 0)
      if(wlevel LESS 0 AND ic GREATER clevel)
        list(APPEND errors "${f} includes ${inc}")
      endif()
    endif()
  endforeach()
endforeach()
if(errors)
  list(JOIN errors "\n  " text)
  message(FATAL_ERROR "Includes that cross the layers upwards:\n  ${text}")
endif()
file(WRITE ${STAMP} "")
