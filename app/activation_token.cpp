/*
 * Screens the activation tokens found in the environment: a value that is empty, too long or not
 * plain ASCII counts as none, and the next variable is tried.
 */
#include "activation_token.h"

#include <algorithm>

namespace tovik {

namespace {

constexpr qsizetype kLongestToken = 512;

}  // namespace

bool IsActivationToken(const QString& token) {
    return !token.isEmpty() && token.size() <= kLongestToken &&
           std::all_of(token.begin(), token.end(), [](QChar c) { return c.unicode() > 0x20 && c.unicode() < 0x7F; });
}

QString StartActivationToken() {
    for (const char* name : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"}) {
        const QString token = qEnvironmentVariable(name);
        if (IsActivationToken(token)) return token;
    }
    return {};
}

}  // namespace tovik
