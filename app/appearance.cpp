/*
 * Turns the kept choice and the desktop's preference into one theme variant and shows it. A menu
 * click and a change heard from the portal both end in Apply, which works the variant out afresh
 * from the current choice and preference, so neither path needs to know of the other.
 */
#include "appearance.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

#include "theme_switch.h"
#include "tovik_dock.h"

namespace tovik {

TThemeVariant VariantFor(TAppearanceChoice choice, TSchemePreference preference) {
    switch (choice) {
        case TAppearanceChoice::Light:
            return TThemeVariant::Light;
        case TAppearanceChoice::Dark:
            return TThemeVariant::Dark;
        case TAppearanceChoice::System:
            break;
    }
    // A desktop that states no preference gets the light theme: System with None gives Light.
    return preference == TSchemePreference::Dark ? TThemeVariant::Dark : TThemeVariant::Light;
}

TAppearance::TAppearance(QDBusConnection bus)
    : Portal_(std::move(bus)), Choice_(AppearanceChoice()), Menu_(std::make_unique<QMenu>(tr("Appearance"))) {
    Menu_->setObjectName(QStringLiteral("AppearanceMenu"));
    Menu_->menuAction()->setObjectName(QStringLiteral("AppearanceOption"));
    // An action group is exclusive by default, so checking one entry unchecks the other two.
    auto* group = new QActionGroup(Menu_.get());
    const struct {
        TAppearanceChoice Choice;
        QString Title;
        const char* Name;
    } choices[] = {{TAppearanceChoice::System, tr("System"), "AppearanceSystem"},
                   {TAppearanceChoice::Light, tr("Light"), "AppearanceLight"},
                   {TAppearanceChoice::Dark, tr("Dark"), "AppearanceDark"}};
    for (const auto& [choice, title, name] : choices) {
        QAction* entry = Menu_->addAction(title);
        entry->setObjectName(QLatin1String(name));
        entry->setCheckable(true);
        // setChecked does not emit triggered, so marking the kept choice here does not run Choose.
        entry->setChecked(choice == Choice_);
        group->addAction(entry);
        connect(entry, &QAction::triggered, this, [this, choice = choice] { Choose(choice); });
    }
    connect(&Portal_, &TColourSchemePortal::PreferenceChanged, this, &TAppearance::Apply);
    Apply();
}

// Defined here because the unique_ptr needs the complete QMenu, which the header only declares.
TAppearance::~TAppearance() = default;

QAction* TAppearance::MenuAction() const {
    return Menu_->menuAction();
}

void TAppearance::Choose(TAppearanceChoice choice) {
    // Shown before it is stored, so the choice holds for this run even when storing it fails.
    Choice_ = choice;
    Apply();
    if (!SetAppearanceChoice(choice) && SayNotKept_)
        SayNotKept_(
            tr("The appearance is changed for now, but the choice could not be kept in %1.").arg(SettingsPath()));
}

void TAppearance::Apply() {
    const TThemeVariant variant = VariantFor(Choice_, Portal_.Preference());
    // With Light or Dark chosen, a change of the desktop's preference ends here without a repaint.
    if (variant == ShownVariant()) return;
    ShowThemeVariant(variant);
    RepaintDockIcon();
}

}  // namespace tovik
