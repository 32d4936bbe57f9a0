/*
 * Starts a private message bus and plays the desktop's notification service on it. The bus has to
 * come first: its constructor waits for the address the daemon prints, and Connect opens named
 * connections to that address, one of which the service is built on. A Notify call is stored with
 * the id it was answered with, and a test hands that id to Invoke to send the signals of a click.
 */
#include "notification_server.h"

#include <stdexcept>

#include <QDBusMessage>

namespace tovik::test {

namespace {

const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

}  // namespace

// --nofork keeps the daemon in the very process Daemon_ started, and --print-address=1 puts its
// address on standard output, where the constructor waits for it.
PrivateBus::PrivateBus() : Daemon_({"/usr/bin/dbus-daemon", "--session", "--nofork", "--print-address=1"}) {
    const auto line = Daemon_.WaitForLine("unix:");
    if (!line) throw std::runtime_error("dbus-daemon did not start: " + Daemon_.Output());
    Address_ = QString::fromStdString(*line).trimmed();
}

PrivateBus::~PrivateBus() {
    // Qt keeps named connections in a process-wide table, so they outlive their QDBusConnection
    // objects until disconnected by name. Daemon_ is destroyed after this body, so the connections
    // go before the bus.
    for (const QString& name : Names_) QDBusConnection::disconnectFromBus(name);
}

QDBusConnection PrivateBus::Connect(const QString& name) {
    Names_ << name;
    return QDBusConnection::connectToBus(Address_, name);
}

NotificationServer::NotificationServer(QDBusConnection bus, QStringList capabilities)
    : Bus_(std::move(bus)), Capabilities_(std::move(capabilities)) {
    // The object goes up before the name is taken, so a client that sees the name owned already
    // finds something to call.
    if (!Bus_.registerObject(kPath, this, QDBusConnection::ExportAllSlots) || !Bus_.registerService(kInterface))
        throw std::runtime_error("could not take the notification service's name");
}

NotificationServer::~NotificationServer() {
    Bus_.unregisterService(kInterface);
    Bus_.unregisterObject(kPath);
}

QStringList NotificationServer::GetCapabilities() {
    return Capabilities_;
}

uint NotificationServer::Notify(const QString& appName, uint replacesId, const QString& icon, const QString& summary,
                                const QString& body, const QStringList& actions, const QVariantMap& hints,
                                int timeout) {
    Calls_.push_back({appName, replacesId, icon, summary, body, actions, hints, timeout, NextId_});
    return NextId_++;
}

void NotificationServer::CloseNotification(uint id) {
    // The u suffix matters: the variant then carries an unsigned integer, and the signal goes out
    // with the signature "uu".
    Emit(QStringLiteral("NotificationClosed"), {id, 3u});
}

QString NotificationServer::GetServerInformation(QString& vendor, QString& version, QString& specVersion) {
    vendor = QStringLiteral("tests");
    version = QStringLiteral("1");
    specVersion = QStringLiteral("1.2");
    return QStringLiteral("test notification server");
}

void NotificationServer::Invoke(uint id, const QString& key, const QString& activationToken) {
    // The test is for null, not empty: the default argument sends no token, while "" would send an
    // empty one. The token precedes the action so that the client holds it when it handles the
    // click.
    if (!activationToken.isNull()) Emit(QStringLiteral("ActivationToken"), {id, activationToken});
    Emit(QStringLiteral("ActionInvoked"), {id, key});
    Emit(QStringLiteral("NotificationClosed"), {id, 2u});
}

void NotificationServer::Emit(const QString& signal, const QVariantList& arguments) {
    QDBusMessage message = QDBusMessage::createSignal(kPath, kInterface, signal);
    message.setArguments(arguments);
    Bus_.send(message);
}

}  // namespace tovik::test
