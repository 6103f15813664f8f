# Writes the systemd units of this directory into OUT with the programs' and the share
# directory's real paths: cmake -DBINDIR=... -DDATADIR=... -DOUT=... -P configure-units.cmake
# The install runs it with the install prefix; the unit test with the build tree's.
foreach(var BINDIR DATADIR OUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "configure-units.cmake needs -D${var}=...")
  endif()
endforeach()
set(MURALIX_BINDIR ${BINDIR})
set(MURALIX_DATADIR ${DATADIR})
get_filename_component(here ${CMAKE_CURRENT_LIST_FILE} DIRECTORY)
file(GLOB units ${here}/*.service ${here}/*.timer)
foreach(unit ${units})
  get_filename_component(name ${unit} NAME)
  configure_file(${unit} ${OUT}/${name} @ONLY)
endforeach()
