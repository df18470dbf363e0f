# The version is written in one place, project() in the top CMakeLists.txt, and the licence
# in VELTRANO_LICENCE beside it. --version, the Windows version records, the package names
# and the user README take them from there; the target veltrano_version gives C++ and
# resource files the generated header veltrano_version.h.
if(NOT PROJECT_VERSION MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+$")
  message(FATAL_ERROR "The project version needs four numbers, as a Windows version record "
    "has them, not ${PROJECT_VERSION}")
endif()
foreach(number MAJOR MINOR PATCH TWEAK)
  if(PROJECT_VERSION_${number} GREATER 65535)
    message(FATAL_ERROR "Each number of the project version must fit a version record's 16 bits")
  endif()
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/veltrano_version.h.in
  ${CMAKE_BINARY_DIR}/generated/veltrano_version.h @ONLY)
add_library(veltrano_version INTERFACE)
target_include_directories(veltrano_version INTERFACE ${CMAKE_BINARY_DIR}/generated)
