// The check that comes before anything is read or written: without a usable
// home folder the program's files would land under "/" or wherever the start
// happened to be, so it does not start.
#pragma once

#include <optional>

namespace tovik {

class TLanguage;

// Nothing when $HOME is a folder; else says why on standard error (and in a
// message box where there is a display), in `language`'s words, and gives
// the exit status.
std::optional<int> RefuseWithoutHome(int argc, char** argv, const TLanguage& language);

}  // namespace tovik
