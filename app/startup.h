// Start-up and the run of the program: the application object, the account
// store and the service client for the whole run, sign-in when no account
// is active, the list window and the event loop.
#pragma once

#include <string>

#include "pace.h"

namespace tovik {

// The program's whole run against the service at `baseUrl`, refreshing at
// `pace`; its exit status.
int RunProgram(int argc, char** argv, const std::string& baseUrl, const TPace& pace = {});

}  // namespace tovik
