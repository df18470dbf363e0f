# Fails unless every PE file in FILES (a ;-list) is marked large-address-aware: the 32-bit
# program needs the larger address space for dense sculpts, and the flag is easily lost
# (a linker option that only reaches fresh build folders, say).
foreach(file IN LISTS FILES)
  file(READ "${file}" lfanew OFFSET 60 LIMIT 4 HEX)
  # Little-endian offset of the "PE\0\0" signature; the characteristics follow 22 bytes on.
  string(SUBSTRING "${lfanew}" 0 2 b0)
  string(SUBSTRING "${lfanew}" 2 2 b1)
  math(EXPR header "0x${b1}${b0} + 22")
  file(READ "${file}" characteristics OFFSET ${header} LIMIT 2 HEX)
  string(SUBSTRING "${characteristics}" 0 2 low)
  math(EXPR aware "0x${low} & 0x20")
  if(NOT aware)
    message(FATAL_ERROR "${file} is not large-address-aware (characteristics ${characteristics})")
  endif()
  message(STATUS "${file}: large-address-aware")
endforeach()
