// The check that comes before anything is read or written: without a usable
// home folder the program's files would land under "/" or wherever the start
// happened to be, so it does not start.
#pragma once

#include <optional>

namespace tovik {

// Nothing when $HOME is a folder; else says why on standard error (and in a
// message box where there is a display) and gives the exit status.
std::optional<int> RefuseWithoutHome(int argc, char** argv);

}  // namespace tovik
