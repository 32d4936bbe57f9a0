// The desktop's colour-scheme preference, from the settings portal
// (org.freedesktop.portal.Settings, org.freedesktop.appearance
// color-scheme): read once, then followed through SettingChanged. Where no
// portal answers, the desktop states no preference.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QObject>
#include <QString>

class QDBusPendingCallWatcher;

namespace tovik {

enum class TSchemePreference { None, Dark, Light };

// The portal's value of color-scheme, unwrapped from however many variants
// hold it (version 1 of Read wraps it twice): 1 prefers dark, 2 light.
TSchemePreference SchemePreferenceOf(const QVariant& value);

class TColourSchemePortal : public QObject {
    Q_OBJECT
public:
    // Asks the portal on `bus` at once; the answer arrives later.
    explicit TColourSchemePortal(QDBusConnection bus, QObject* parent = nullptr);

    TSchemePreference Preference() const { return Preference_; }

signals:
    void PreferenceChanged(TSchemePreference preference);

private slots:
    void OnSettingChanged(const QDBusMessage& message);

private:
    void ReadArrived(QDBusPendingCallWatcher* call);
    void Take(TSchemePreference preference);

    QDBusConnection Bus_;
    TSchemePreference Preference_ = TSchemePreference::None;
    bool Changed_ = false;  // a change came before the first read's answer
};

}  // namespace tovik
