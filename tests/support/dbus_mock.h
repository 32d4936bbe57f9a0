// A desktop service of python3-dbusmock's templates (NetworkManager, logind)
// on a private bus that stands in for the system bus, and driven from the
// test through the mock's own interface.
#pragma once

#include <string>

#include <QDBusConnection>
#include <QVariantList>

#include "child_process.h"
#include "notification_server.h"

namespace tovik::test {

class DbusMock {
public:
    // Starts `templateName` on `bus` and waits until it holds `serviceName`.
    DbusMock(PrivateBus& bus, const std::string& templateName, const QString& serviceName);

    // Calls `method` of org.freedesktop.DBus.Mock on the object at `path`;
    // false when it failed.
    bool Control(const QString& path, const QString& method, const QVariantList& arguments);
    // Sends the signal `name` of `interface` with `arguments` from the object at `path`.
    bool EmitSignal(const QString& path, const QString& interface, const QString& name, const QString& signature,
                    const QVariantList& arguments);

private:
    ChildProcess Process_;
    QString Service_;
    QDBusConnection Bus_;
};

}  // namespace tovik::test
