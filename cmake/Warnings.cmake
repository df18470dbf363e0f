# One warning set for every target of ours; third-party code (googletest) is added
# as a subdirectory with its own flags and never sees these.
set(VELTRANO_WARNINGS -Wall -Wextra -Wshadow -Wconversion -Wsign-conversion -Wold-style-cast
    -Wnon-virtual-dtor -Woverloaded-virtual)
# GCC 12 reports impossible overlaps inside std::string's own operator+ when optimising
# (-Wrestrict false positives in libstdc++); nothing of ours is involved.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND VELTRANO_WARNINGS -Wno-restrict)
endif()
if(VELTRANO_WERROR)
  list(APPEND VELTRANO_WARNINGS -Werror)
endif()

function(veltrano_warnings target)
  target_compile_options(${target} PRIVATE ${VELTRANO_WARNINGS})
endfunction()
