#include "font_configuration_load.h"

#include <fontconfig/fontconfig.h>

namespace tovik {

TFontConfigurationLoad::TFontConfigurationLoad() : Loading_([] { FcInit(); }) {}

void TFontConfigurationLoad::Wait() {
    if (Loading_.joinable()) Loading_.join();
}

TFontConfigurationLoad::~TFontConfigurationLoad() {
    Wait();
}

}  // namespace tovik
