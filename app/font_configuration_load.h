// The desktop's font configuration, loaded on a thread of its own while the
// program starts: reading it and its caches is the longest step of the
// first use of a font, and needs nothing of Qt. Made once the application
// object exists, which sets the locale and may change the environment that
// the loading reads.
#pragma once

#include <thread>

namespace tovik {

class TFontConfigurationLoad {
public:
    TFontConfigurationLoad();
    // Waits for the load: Qt's own then finds the configuration in place
    // instead of reading it a second time beside this one.
    void Wait();
    ~TFontConfigurationLoad();

    TFontConfigurationLoad(const TFontConfigurationLoad&) = delete;
    TFontConfigurationLoad& operator=(const TFontConfigurationLoad&) = delete;

private:
    std::thread Loading_;
};

}  // namespace tovik
