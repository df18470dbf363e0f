cmake_minimum_required(VERSION 3.25)
# Fails unless every PE file in FILES (a ;-list) imports only DLLs that every Windows has:
# the programs are copied to a machine and started, with nothing installed beside them.
# OBJDUMP is the cross toolchain's objdump.
set(system_dlls advapi32.dll comctl32.dll comdlg32.dll gdi32.dll kernel32.dll msvcrt.dll
    ole32.dll shell32.dll user32.dll ws2_32.dll)
foreach(file IN LISTS FILES)
  execute_process(COMMAND ${OBJDUMP} -p ${file} OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${OBJDUMP} could not read ${file}")
  endif()
  string(REGEX MATCHALL "DLL Name: [^\n]+" names "${dump}")
  foreach(name IN LISTS names)
    string(REPLACE "DLL Name: " "" dll "${name}")
    string(TOLOWER "${dll}" dll)
    if(NOT dll IN_LIST system_dlls AND NOT dll MATCHES "^api-ms-win-")
      message(FATAL_ERROR "${file} needs ${dll}, which Windows does not bring")
    endif()
  endforeach()
  message(STATUS "${file}: system DLLs only")
endforeach()
