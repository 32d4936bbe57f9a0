/*
 * Sends notices over D-Bus to the notification service, or hands them to a fallback when there is
 * none. Notify cleans and queues a notice; Server_ tells how far the question about the service's
 * capabilities has come, and Flush empties the queue once it is settled. Send keeps notices with
 * actions in Shown_ under the id from the reply, where the signal slots find them again.
 * NotifyAtOnce sends with blocking calls and without any of that state.
 */
#include "notifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QVariantMap>

#include "activation_token.h"
#include "clean_text.h"
#include "tovik_dock.h"

namespace tovik {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kDefault = QStringLiteral("default");

constexpr int kAtOnceWaitMs = 1000;

QDBusMessage Call(const QString& method) {
    return QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
}

// The arguments must keep the order and D-Bus types that the service's Notify takes: 0u replaces
// no earlier notification, the urgency goes as a byte, and -1 leaves the time on screen to the
// server.
QDBusMessage NotifyCall(const QString& summary, const QString& body, const QStringList& actions) {
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("tovik")},
                            {QStringLiteral("urgency"), QVariant::fromValue<uchar>(1)}};
    QDBusMessage message = Call(QStringLiteral("Notify"));
    message << QStringLiteral("TovikTodo") << 0u << QStringLiteral("tovik") << summary << body << actions << hints
            << -1;
    return message;
}

QString BodyFor(const QStringList& capabilities, const QString& body) {
    return capabilities.contains(QStringLiteral("body-markup")) ? EscapeNotificationMarkup(body) : body;
}

}  // namespace

// One pass over the source, so the ampersand of an entity just written is not escaped a second
// time.
QString EscapeNotificationMarkup(const QString& text) {
    QString escaped;
    escaped.reserve(text.size());
    for (QChar c : text) {
        if (c == QLatin1Char('&'))
            escaped += QStringLiteral("&amp;");
        else if (c == QLatin1Char('<'))
            escaped += QStringLiteral("&lt;");
        else if (c == QLatin1Char('>'))
            escaped += QStringLiteral("&gt;");
        else
            escaped += c;
    }
    return escaped;
}

bool NotifyAtOnce(QDBusConnection bus, const QString& summary, const QString& body) {
    if (!bus.isConnected()) return false;
    // Each of the two calls may block for 1000 ms, so the caller waits about two seconds at worst.
    // Without a reply to this one, the notice is not sent.
    const QDBusMessage capabilities = bus.call(Call(QStringLiteral("GetCapabilities")), QDBus::Block, kAtOnceWaitMs);
    if (capabilities.type() != QDBusMessage::ReplyMessage) return false;
    const QStringList offered = capabilities.arguments().value(0).toStringList();
    const QDBusMessage message = NotifyCall(NoticeLine(summary), BodyFor(offered, NoticeLines(body)), {});
    return bus.call(message, QDBus::Block, kAtOnceWaitMs).type() == QDBusMessage::ReplyMessage;
}

bool ShowTrayMessage(const TNotice& notice) {
    QSystemTrayIcon* tray = DockTrayIcon();
    if (!tray || !tray->isVisible()) return false;
    // Only the latest message's click counts.
    static QMetaObject::Connection clicked;
    // Dropped even when the new notice has no Invoked; otherwise a click on it would run the
    // previous notice's action.
    QObject::disconnect(clicked);
    if (notice.Invoked)
        clicked = QObject::connect(tray, &QSystemTrayIcon::messageClicked, tray,
                                   [invoked = notice.Invoked] { invoked(kDefault, QString()); });
    tray->showMessage(notice.Summary, notice.Body, QSystemTrayIcon::Information);
    return true;
}

TNotifier::TNotifier(QDBusConnection bus, TFallback fallback) : Bus_(std::move(bus)), Fallback_(std::move(fallback)) {
    // Without a bus there are no signals to follow, and Notify passes notices straight to the
    // fallback.
    if (!Bus_.isConnected()) {
        Server_ = TServer::Absent;
        return;
    }
    Bus_.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                 SLOT(OnActionInvoked(uint, QString)));
    Bus_.connect(kService, kPath, kInterface, QStringLiteral("ActivationToken"), this,
                 SLOT(OnActivationToken(uint, QString)));
    Bus_.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                 SLOT(OnNotificationClosed(uint, uint)));
}

void TNotifier::Notify(TNotice notice) {
    notice.Summary = NoticeLine(notice.Summary);
    notice.Body = NoticeLines(notice.Body);
    Waiting_.push_back(std::move(notice));
    // A service that was missing may have started since: ask again.
    if (Server_ == TServer::Absent && Bus_.isConnected()) Server_ = TServer::Unknown;
    if (Server_ == TServer::Unknown) AskCapabilities();
    // While the question is open the notice stays in Waiting_, and CapabilitiesArrived flushes it
    // later. Notices that come meanwhile join the queue and do not ask again.
    if (Server_ != TServer::Asking) Flush();
}

void TNotifier::AskCapabilities() {
    Server_ = TServer::Asking;
    auto* watcher = new QDBusPendingCallWatcher(Bus_.asyncCall(Call(QStringLiteral("GetCapabilities"))), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, &TNotifier::CapabilitiesArrived);
}

void TNotifier::CapabilitiesArrived(QDBusPendingCallWatcher* call) {
    call->deleteLater();
    const QDBusPendingReply<QStringList> reply = *call;
    // An error settles the question too: Flush then gives the queued notices to the fallback
    // instead of leaving them waiting.
    if (reply.isError()) {
        Server_ = TServer::Absent;
        Capabilities_.clear();
    } else {
        Server_ = TServer::Present;
        Capabilities_ = reply.value();
    }
    Flush();
}

void TNotifier::Flush() {
    std::vector<TNotice> waiting;
    // Emptied before the walk, so a fallback that calls Notify adds to a fresh queue and not to
    // the vector being iterated.
    waiting.swap(Waiting_);
    for (TNotice& notice : waiting) {
        if (Server_ == TServer::Present)
            Send(std::move(notice));
        else if (Fallback_)
            Fallback_(notice);
    }
}

void TNotifier::Send(TNotice notice) {
    QStringList actions;
    // Keys and labels alternate in one flat list, so two actions give four strings. Where the
    // server offers no actions the list stays empty, and the notice is not kept in Shown_.
    if (Capabilities_.contains(QStringLiteral("actions")))
        for (const TNotice::TAction& action : notice.Actions) actions << action.Key << action.Label;
    // Built before the notice is moved into the handler below, which needs it whole for the
    // fallback or for Shown_.
    const QDBusMessage message = NotifyCall(notice.Summary, BodyFor(Capabilities_, notice.Body), actions);
    auto* watcher = new QDBusPendingCallWatcher(Bus_.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, notice = std::move(notice), canAct = !actions.isEmpty()](QDBusPendingCallWatcher* call) mutable {
                call->deleteLater();
                const QDBusPendingReply<uint> reply = *call;
                if (reply.isError()) {
                    // The service went away: the tray's message stands in, and the next notice asks again.
                    Server_ = TServer::Unknown;
                    if (Fallback_) Fallback_(notice);
                    return;
                }
                // The server's id is first known from this reply, and its signals name the
                // notification by that id alone.
                if (canAct) Shown_[reply.value()] = std::move(notice);
            });
}

void TNotifier::OnActionInvoked(uint id, const QString& key) {
    const auto shown = Shown_.find(id);
    if (shown == Shown_.end()) return;
    const TNotice notice = std::move(shown->second);
    // Taken out before Invoked runs, so a second signal for this id finds nothing and the callback
    // works on a notice that no map holds. A key that matches no action uses up the entry as well.
    Shown_.erase(shown);  // one action per notification
    const auto token = Tokens_.find(id);
    QString activationToken;
    if (token != Tokens_.end()) {
        activationToken = token->second;
        Tokens_.erase(token);
    }
    for (const TNotice::TAction& action : notice.Actions)
        if (action.Key == key && notice.Invoked) return notice.Invoked(key, activationToken);
}

void TNotifier::OnActivationToken(uint id, const QString& token) {
    // Kept only for a notice that can still be acted on. OnActionInvoked takes the token, or
    // OnNotificationClosed drops it, so none outlasts its notice.
    if (Shown_.count(id) && IsActivationToken(token)) Tokens_[id] = token;
}

void TNotifier::OnNotificationClosed(uint id, uint /*reason*/) {
    Shown_.erase(id);
    Tokens_.erase(id);
}

}  // namespace tovik
