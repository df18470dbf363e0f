# stb's single-header libraries come from Debian's libstb-dev. Each user gets a build-tree
# include directory holding only the headers it uses: the Windows build must never see the
# host's /usr/include, whose glibc headers would shadow the MinGW ones.
set(VELTRANO_STB_DIR /usr/include/stb CACHE PATH "Where the stb headers (libstb-dev) are")

# Copies `headers` (file names in VELTRANO_STB_DIR) to <build>/<name>/stb/ and adds that
# directory to `target`'s include path as a system directory (stb's code is not ours to warn
# about).
function(veltrano_stb_headers target scope name)
  set(dir ${CMAKE_BINARY_DIR}/${name})
  foreach(header ${ARGN})
    if(NOT EXISTS ${VELTRANO_STB_DIR}/${header})
      message(FATAL_ERROR "${header} not found in ${VELTRANO_STB_DIR}: install libstb-dev")
    endif()
    configure_file(${VELTRANO_STB_DIR}/${header} ${dir}/stb/${header} COPYONLY)
  endforeach()
  target_include_directories(${target} SYSTEM ${scope} ${dir})
endfunction()
