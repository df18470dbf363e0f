// The maintainer's address, fixed when the program is built: the dialog shows it and the
// group line of every written file carries it.
#pragma once

extern const char kContactAddress[];
