// Why an input could not be opened, told after the fact for the message that reports it:
// the readers only say that it could not. Asked once, on the failure path.
#pragma once

#include <string>

// The system's words for why `path` cannot be opened for reading ("No such file or
// directory", "Permission denied"), or why it cannot serve as an input although it opens:
// a folder, or a pipe, terminal or device (standard input included), which cannot be
// read twice as every conversion reads its inputs. Empty when nothing is found wrong now
// (the file was held by another program a moment ago, or has appeared since).
std::string AfxOpenRefusal(const std::string& path);
