// Desktop notifications: through the freedesktop notification service on
// the session bus where one runs (its actions where it offers them, markup
// escaped where it reads it), else as the tray icon's message.
#pragma once

#include <functional>
#include <map>
#include <vector>

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>

class QDBusPendingCallWatcher;

namespace tovik {

struct TNotice {
    struct TAction {
        QString Key;  // "default" is the click on the notification itself
        QString Label;
    };
    QString Summary;  // plain text, one line
    QString Body;     // plain text; its lines are kept apart
    std::vector<TAction> Actions;
    // With the activation token the server gave for the click, where it gives one.
    std::function<void(const QString& key, const QString& activationToken)> Invoked;
};

class TNotifier : public QObject {
    Q_OBJECT
public:
    // Shows a notice where the desktop has no notification service; false
    // when it could not be shown either.
    using TFallback = std::function<bool(const TNotice&)>;

    TNotifier(QDBusConnection bus, TFallback fallback);
    // Shows `notice` with its text cleaned: no controls, each line one line
    // of at most kNoticeChars characters.
    void Notify(TNotice notice);

private slots:
    void OnActionInvoked(uint id, const QString& key);
    void OnActivationToken(uint id, const QString& token);
    void OnNotificationClosed(uint id, uint reason);

private:
    void AskCapabilities();
    void CapabilitiesArrived(QDBusPendingCallWatcher* call);
    void Send(TNotice notice);
    void Flush();

    QDBusConnection Bus_;
    TFallback Fallback_;
    enum class TServer { Unknown, Asking, Present, Absent } Server_ = TServer::Unknown;
    QStringList Capabilities_;
    std::vector<TNotice> Waiting_;    // until the capabilities are known
    std::map<uint, TNotice> Shown_;   // by the server's id, while they can be acted on
    std::map<uint, QString> Tokens_;  // sent just before the action they go with
};

// Shows a notice without actions at once, waiting a moment at most for the
// notification service: for a start that ends right after. False when no
// service took it.
bool NotifyAtOnce(QDBusConnection bus, const QString& summary, const QString& body);

// `text` with "&", "<" and ">" escaped, for a server that reads markup.
QString EscapeNotificationMarkup(const QString& text);

// The tray icon's message, for desktops without a notification service: its
// click runs the notice's default action.
bool ShowTrayMessage(const TNotice& notice);

}  // namespace tovik
