// The start's wait for the secret store's answer to the key read started at
// the top of the run: past a moment, a small window shows that the program
// waits (an unlock prompt of the keyring may be open) and paints meanwhile.
#pragma once

namespace tovik {

void AwaitKeyringShowingIt();

}  // namespace tovik
