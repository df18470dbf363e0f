# One warning set for every target of ours; third-party code (googletest) is added
# as a subdirectory with its own flags and never sees these.
set(VELTRANO_WARNINGS -Wall -Wextra -Wshadow -Wconversion -Wsign-conversion -Wold-style-cast
    -Wnon-virtual-dtor -Woverloaded-virtual)
if(VELTRANO_WERROR)
  list(APPEND VELTRANO_WARNINGS -Werror)
endif()

function(veltrano_warnings target)
  target_compile_options(${target} PRIVATE ${VELTRANO_WARNINGS})
endfunction()
