# Code of others compiled into our programs, and how the release finds what each program
# contains so that THIRD-PARTY-NOTICES.txt names all of it.
#
# A library of others is a target marked with veltrano_third_party(): the name the notices
# give it and the Debian package whose copyright file is its notice. A program's libraries
# are found by walking its link graph (veltrano_linked_third_party), and the walk stops the
# configuration at whatever it cannot account for: an imported target or a plain library
# that is neither marked nor the system's own, or one of our targets taking headers from
# outside the project. So no new library reaches a shipped program without its notice.

# The DLLs every Windows has: the only ones a shipped program may import (tests/release
# checks the import tables against it) and so the only plain libraries a Windows target may
# link.
set(VELTRANO_SYSTEM_DLLS_FILE ${CMAKE_CURRENT_LIST_DIR}/../release/system-dlls.txt)
# Imported targets that stand for the system's own libraries, not for code of others.
set(VELTRANO_SYSTEM_TARGETS Threads::Threads)
# Static libraries of the MinGW-w64 runtime (whose notice covers them) a Windows
# target may link by name.
set(VELTRANO_MINGW_RUNTIME_LIBRARIES uuid)

# Marks `target` as code of others: `name` is what the notices call it, `package` the Debian
# package whose /usr/share/doc/PACKAGE/copyright carries its licence.
function(veltrano_third_party target name package)
  set(copyright /usr/share/doc/${package}/copyright)
  if(NOT EXISTS ${copyright})
    message(FATAL_ERROR "${copyright} not found: install ${package} (scripts/setup.sh)")
  endif()
  set_target_properties(${target} PROPERTIES
    VELTRANO_NOTICE_NAME "${name}" VELTRANO_NOTICE_PACKAGE "${package}")
endfunction()

# The runtime the MinGW-w64 toolchain links statically into every Windows program (start-up
# code, winpthreads): code of others like any library. A target of its own, linked by the
# framework, so that the walk finds it in every program.
if(MINGW)
  add_library(veltrano_mingw_runtime INTERFACE)
  veltrano_third_party(veltrano_mingw_runtime "MinGW-w64 runtime (with winpthreads)"
    mingw-w64-common)
endif()

function(_veltrano_system_library out name)
  set(${out} FALSE PARENT_SCOPE)
  if(MINGW AND name IN_LIST VELTRANO_MINGW_RUNTIME_LIBRARIES)
    set(${out} TRUE PARENT_SCOPE)
  elseif(WIN32)
    file(STRINGS ${VELTRANO_SYSTEM_DLLS_FILE} dlls REGEX "^[^#]")
    string(TOLOWER "${name}.dll" dll)
    if(dll IN_LIST dlls)
      set(${out} TRUE PARENT_SCOPE)
    endif()
  endif()
endfunction()

# Sets `out` to the marked targets in the link graph of the given targets, in the order
# first reached. Stops the configuration at anything it cannot account for (see the top).
function(veltrano_linked_third_party out)
  set(queue ${ARGN})
  set(seen)
  set(found)
  while(queue)
    list(POP_FRONT queue item)
    # A static library's private links reach its users as $<LINK_ONLY:...>.
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
    if(item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen "${item}")
    if(item MATCHES "^\\$<")
      message(FATAL_ERROR "Third-party walk: cannot follow the link item ${item}")
    endif()
    if(NOT TARGET ${item})
      _veltrano_system_library(system "${item}")
      if(NOT system)
        message(FATAL_ERROR "Third-party walk: '${item}' is linked into ${ARGN} but is no "
          "system library (release/system-dlls.txt): make it a target and mark it with "
          "veltrano_third_party() so that the release carries its notice")
      endif()
      continue()
    endif()
    get_target_property(aliased ${item} ALIASED_TARGET)
    if(aliased)
      list(APPEND queue ${aliased})
      continue()
    endif()
    get_target_property(notice ${item} VELTRANO_NOTICE_NAME)
    get_target_property(imported ${item} IMPORTED)
    if(notice)
      list(APPEND found ${item})
    elseif(imported)
      if(NOT item IN_LIST VELTRANO_SYSTEM_TARGETS)
        message(FATAL_ERROR "Third-party walk: the imported target ${item} is linked into "
          "${ARGN} without a notice: mark it with veltrano_third_party()")
      endif()
      continue()
    else()
      # Our own code takes headers only from the project (and what the build generates).
      foreach(property INCLUDE_DIRECTORIES INTERFACE_INCLUDE_DIRECTORIES)
        get_target_property(dirs ${item} ${property})
        foreach(dir IN LISTS dirs)
          cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${dir}" NORMALIZE in_source)
          cmake_path(IS_PREFIX PROJECT_BINARY_DIR "${dir}" NORMALIZE in_build)
          if(dir AND NOT in_source AND NOT in_build)
            message(FATAL_ERROR "Third-party walk: ${item} includes ${dir}, outside the "
              "project: put those headers behind a target marked with veltrano_third_party()")
          endif()
        endforeach()
      endforeach()
    endif()
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(links ${item} ${property})
      if(links)
        list(APPEND queue ${links})
      endif()
    endforeach()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()
