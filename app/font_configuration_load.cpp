#include "font_configuration_load.h"

#include <fontconfig/fontconfig.h>

#include <system_error>

namespace tovik {

TFontConfigurationLoad::TFontConfigurationLoad() {
    try {
        Loading_ = std::thread([] { FcInit(); });
    } catch (const std::system_error&) {
        // no thread to spare: Qt loads it at the first font
    }
}

void TFontConfigurationLoad::Wait() {
    if (Loading_.joinable()) Loading_.join();
}

TFontConfigurationLoad::~TFontConfigurationLoad() {
    Wait();
}

}  // namespace tovik
