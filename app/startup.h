// Start-up and the run of the program: the application object, the account
// store and the service client for the whole run, sign-in when no account
// is active, the list window and the event loop.
#pragma once

#include <string>

namespace tovik {

// The program's whole run against the service at `baseUrl`; its exit status.
int RunProgram(int argc, char** argv, const std::string& baseUrl);

}  // namespace tovik
