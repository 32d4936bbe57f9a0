/*
 * Follows the desktop's light or dark preference over D-Bus without blocking. The constructor
 * subscribes to changes and sends one read; the answer and later signals both pass through
 * SchemePreferenceOf into Take, which stores the preference and announces it only when it differs.
 * A signal outranks the read's answer.
 */
#include "colour_scheme_portal.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace tovik {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kGroup = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");

// A portal that is not running is not started for this question for longer than this.
constexpr int kReadWaitMs = 2000;

}  // namespace

TSchemePreference SchemePreferenceOf(const QVariant& value) {
    QVariant inner = value;
    // A value wrapped twice takes two rounds to reach its number. The limit of four ends the loop
    // on deeper nesting, which then fails the type check below and gives None.
    for (int depth = 0; depth < 4 && inner.metaType() == QMetaType::fromType<QDBusVariant>(); ++depth)
        inner = inner.value<QDBusVariant>().variant();
    const QMetaType type = inner.metaType();
    // toInt would also convert other types, such as the string "1"; only real integers count.
    if (type != QMetaType::fromType<uint>() && type != QMetaType::fromType<int>()) return TSchemePreference::None;
    switch (inner.toInt()) {
        case 1:
            return TSchemePreference::Dark;
        case 2:
            return TSchemePreference::Light;
        default:
            return TSchemePreference::None;
    }
}

TColourSchemePortal::TColourSchemePortal(QDBusConnection bus, QObject* parent) : QObject(parent), Bus_(std::move(bus)) {
    // Without a bus the preference stays None and PreferenceChanged is never emitted.
    if (!Bus_.isConnected()) return;
    // Bound to the portal's name: the signal of any other sender is not heard.
    // The whole message: a slot taking a QDBusVariant is refused while that
    // type is not registered yet.
    Bus_.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                 SLOT(OnSettingChanged(QDBusMessage)));
    // Sent after subscribing, so that a change made between the two is not missed.
    QDBusMessage read = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
    read << kGroup << kKey;
    auto* watcher = new QDBusPendingCallWatcher(Bus_.asyncCall(read, kReadWaitMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, &TColourSchemePortal::ReadArrived);
}

void TColourSchemePortal::ReadArrived(QDBusPendingCallWatcher* call) {
    call->deleteLater();
    const QDBusPendingReply<QDBusVariant> reply = *call;
    // Once a signal was heard, this answer may be older than it and must not overwrite it.
    if (reply.isError() || Changed_) return;
    Take(SchemePreferenceOf(QVariant::fromValue(reply.value())));
}

void TColourSchemePortal::OnSettingChanged(const QDBusMessage& message) {
    const QVariantList arguments = message.arguments();
    // The signal carries group, key and value, and is sent for other settings too.
    if (arguments.size() != 3 || arguments[0].toString() != kGroup || arguments[1].toString() != kKey) return;
    Changed_ = true;
    Take(SchemePreferenceOf(arguments[2]));
}

void TColourSchemePortal::Take(TSchemePreference preference) {
    // The start value is None, so a first answer of None emits nothing.
    if (preference == Preference_) return;
    Preference_ = preference;
    emit PreferenceChanged(preference);
}

}  // namespace tovik
