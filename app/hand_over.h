// The first step of every start: when the program already runs, this start
// hands it the command line's request and ends.
#pragma once

#include <optional>

#include "command_line.h"

namespace tovik {

// The status to end this start with when the running program took the
// request (or, for --add, when it could not be reached); nothing when this
// start is to become the program. Needs no display: it runs before the
// application object exists.
std::optional<int> HandOver(int argc, char** argv, const TCommandLine& line);

}  // namespace tovik
