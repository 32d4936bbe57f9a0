/*
 * Runs a python3-dbusmock template as a child process and steers it over D-Bus. The constructor
 * returns only when the service name is registered; Control then makes one blocking call on the
 * mock, and EmitSignal is such a call too.
 */
#include "dbus_mock.h"

#include <stdexcept>

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QTest>

namespace tovik::test {

namespace {

constexpr int kStartMilliseconds = 20000;

}  // namespace

// Both bus addresses name the same private bus, so the mock lands there whichever of the two its
// template asks for.
DbusMock::DbusMock(PrivateBus& bus, const std::string& templateName, const QString& serviceName)
    : Process_({"/usr/bin/python3", "-m", "dbusmock", "--template", templateName},
               {"DBUS_SYSTEM_BUS_ADDRESS=" + bus.Address().toStdString(),
                "DBUS_SESSION_BUS_ADDRESS=" + bus.Address().toStdString()}),
      Service_(serviceName),
      Bus_(bus.Connect(QStringLiteral("mock-control-") + serviceName)) {
    // qWaitFor keeps the Qt event loop running while it checks for the name.
    const bool started =
        QTest::qWaitFor([this] { return Bus_.interface() && Bus_.interface()->isServiceRegistered(Service_).value(); },
                        kStartMilliseconds);
    if (!started) throw std::runtime_error("dbusmock did not start " + templateName + ": " + Process_.Output());
}

bool DbusMock::Control(const QString& path, const QString& method, const QVariantList& arguments) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(Service_, path, QStringLiteral("org.freedesktop.DBus.Mock"), method);
    call.setArguments(arguments);
    return Bus_.call(call).type() == QDBusMessage::ReplyMessage;
}

bool DbusMock::EmitSignal(const QString& path, const QString& interface, const QString& name, const QString& signature,
                          const QVariantList& arguments) {
    QVariantList wrapped;
    // Each argument travels as its own variant in the one list EmitSignal takes last, with the
    // types given apart in `signature`.
    for (const QVariant& argument : arguments) wrapped << QVariant::fromValue(QDBusVariant(argument));
    return Control(path, QStringLiteral("EmitSignal"), {interface, name, signature, wrapped});
}

}  // namespace tovik::test
