// Shows that the program waits for the secret store: past a moment without
// its answer (an unlock prompt of the keyring may be open), a small window
// says so, and it goes when the answer comes. The windows paint meanwhile:
// nothing on the window's thread waits for the answer.
#pragma once

#include <memory>

#include <QTimer>
#include <QWidget>

#include "tovik_keychain_protector.h"

namespace tovik {

class TKeyringWait {
public:
    // Follows every request to the secret store from now on.
    TKeyringWait();
    ~TKeyringWait();

    QWidget& Window() { return *Window_; }

    // The start's wait for the answer to the request started at the top of
    // the run: nothing else exists yet that could run in this loop but
    // painting and the keyring's own prompt.
    void AwaitAnswer();

private:
    void Follow(TKeyringEvent event);

    std::unique_ptr<QWidget> Window_;
    QTimer ShowLater_;
    TKeyringWatch Watch_;
};

}  // namespace tovik
