// A desktop notification service on a private D-Bus session bus of its own:
// it implements org.freedesktop.Notifications, records every Notify call and
// sends the action signals on request.
#pragma once

#include <memory>
#include <vector>

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include "child_process.h"

namespace tovik::test {

// A dbus-daemon of the test's own; each connection to it is a separate peer.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // A new connection under `name` (unique within the process).
    QDBusConnection Connect(const QString& name);
    const QString& Address() const { return Address_; }

private:
    ChildProcess Daemon_;
    QString Address_;
    QStringList Names_;
};

class NotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Call {
        QString AppName;
        uint ReplacesId = 0;
        QString Icon;
        QString Summary;
        QString Body;
        QStringList Actions;
        QVariantMap Hints;
        int Timeout = 0;
        uint Id = 0;
    };

    // Takes the service's name on `bus` and answers with `capabilities`.
    NotificationServer(QDBusConnection bus, QStringList capabilities);
    ~NotificationServer() override;

    const std::vector<Call>& Calls() const { return Calls_; }
    // What a person's click on an action button (or the notice itself, "default") sends.
    // With `activationToken`, the ActivationToken signal goes first, as servers that give one send it.
    void Invoke(uint id, const QString& key, const QString& activationToken = QString());

public slots:
    QStringList GetCapabilities();
    uint Notify(const QString& appName, uint replacesId, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout);
    void CloseNotification(uint id);
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion);

private:
    void Emit(const QString& signal, const QVariantList& arguments);

    QDBusConnection Bus_;
    QStringList Capabilities_;
    std::vector<Call> Calls_;
    uint NextId_ = 1;
};

}  // namespace tovik::test
