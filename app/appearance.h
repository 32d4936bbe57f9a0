// The program's appearance for the run: the light or dark theme, as the
// person chose in the menus ("Appearance": System, Light, Dark; kept in
// settings.ini) or, for "System", as the desktop prefers.
#pragma once

#include <functional>
#include <memory>

#include <QObject>

#include "colour_scheme_portal.h"
#include "tovik_settings.h"
#include "tovik_theme.h"

class QAction;
class QActionGroup;
class QMenu;

namespace tovik {

// The variant that `choice` leads to while the desktop prefers `preference`.
TThemeVariant VariantFor(TAppearanceChoice choice, TSchemePreference preference);

class TAppearance : public QObject {
    Q_OBJECT
public:
    // Follows the portal on `bus` from now on.
    explicit TAppearance(QDBusConnection bus);
    ~TAppearance() override;

    // The "Appearance" entry with its three choices, for the tray and header menus.
    QAction* MenuAction() const;
    // Hears a choice that holds for the run but could not be kept.
    void OnNotKept(std::function<void(const QString&)> say) { SayNotKept_ = std::move(say); }

private:
    void Choose(TAppearanceChoice choice);
    void Apply();

    TColourSchemePortal Portal_;
    TAppearanceChoice Choice_;
    std::unique_ptr<QMenu> Menu_;
    std::function<void(const QString&)> SayNotKept_;
};

}  // namespace tovik
