// The first step of every start: when the program already runs, this start
// hands it the command line's request and ends.
#pragma once

#include <optional>

#include "command_line.h"
#include "instance_protocol.h"

namespace tovik {

class TLanguage;

// The status to end this start with when the running program took the
// request, did not answer in time, or when no socket can be had (this start
// then says so and does not become a second program); nothing when this
// start is to become the program. An --add always ends here: it starts the
// program in the tray when none runs. Needs no display: it runs before the
// application object exists; its texts are in `language`'s.
std::optional<int> HandOver(int argc, char** argv, const TCommandLine& line, TLanguage& language);

// The command that hands the running program this start's request to show
// the list or the small add window, with the start's activation token.
TInstanceCommand ShowCommandFor(const TCommandLine& line);

}  // namespace tovik
