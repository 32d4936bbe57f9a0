// The words of a failure in the user's language. The service and store
// libraries speak English of their own (they have no Qt); their texts are
// translated here, where they reach a window. A text the service wrote
// itself shows as it came.
#pragma once

#include <QString>

namespace tovik {

QString TranslatedFailure(const QString& english);

}  // namespace tovik
