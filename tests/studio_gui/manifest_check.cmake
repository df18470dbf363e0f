cmake_minimum_required(VERSION 3.25)
# Fails unless the program FILE carries its manifest: the system's visual style for the
# controls (common controls 6) and per-monitor pixel density. Windows reads them from the
# resource at start; under Wine, where the tests run, nothing shows when they are lost.
file(READ "${FILE}" bytes HEX)
foreach(needed "Microsoft.Windows.Common-Controls" "6.0.0.0" "PerMonitorV2" "true/pm")
  string(HEX "${needed}" hex)
  string(FIND "${bytes}" "${hex}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${FILE} has no manifest naming ${needed}")
  endif()
endforeach()
message(STATUS "${FILE}: manifest in place")
