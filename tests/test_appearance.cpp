// The dark variant of the theme: its contrast, and the list window following
// the desktop's colour-scheme preference from a settings portal on a
// private bus, live, unless the person chose in the menu.
#include <cmath>

#include <gtest/gtest.h>
#include <QAction>
#include <QDBusConnection>
#include <QImage>
#include <QMenu>
#include <QSettings>

#include "appearance.h"
#include "child_process.h"
#include "item_card.h"
#include "list_window_fixture.h"
#include "notification_server.h"
#include "theme_switch.h"
#include "tovik_settings.h"
#include "tovik_theme.h"

using namespace tovik;
using namespace tovik::test;

namespace {

// Undoes the sRGB curve of one 0 to 255 channel, giving 0 to 1. Dark channels lie on the straight
// part and the rest on the power curve: 10 is 0.039 of full scale and becomes 0.039 / 12.92 =
// 0.003, while 255 becomes exactly 1.
double Linear(int channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The three weights add up to 1, so black gives 0 and white gives 1. Alpha is not looked at, so a
// colour has to be mixed with its ground before it comes here.
double Luminance(const QColor& colour) {
    return 0.2126 * Linear(colour.red()) + 0.7152 * Linear(colour.green()) + 0.0722 * Linear(colour.blue());
}

// WCAG's contrast ratio, 1 to 21.
double Contrast(const QColor& a, const QColor& b) {
    // Taking the larger and the smaller luminance makes the order of the arguments irrelevant. The
    // 0.05 keeps the divisor above zero for black and sets the upper end: white on black is 1.05 /
    // 0.05 = 21.
    const double one = Luminance(a);
    const double other = Luminance(b);
    return (std::max(one, other) + 0.05) / (std::min(one, other) + 0.05);
}

// Holds plain QColor values, so a theme colour is resolved to the shown variant when the pair is
// built. Pairs built before a switch of variant keep the old colours.
struct Pair {
    const char* What;
    QColor Text;
    QColor Ground;
    double Least;
};

// Every text and effort block of the theme over what it is drawn on, in the shown variant.
std::vector<Pair> ThemePairs() {
    // These grounds are blends, not theme colours of their own, so they are mixed here from the
    // shown variant's colours before being measured.
    const QColor overdue = MixColour(DangerColour, SurfaceColour, 0.94);
    const auto pill = [](const QColor& colour) { return MixColour(colour, PaperColour, 0.85); };
    const QColor emptyBlock = MixColour(MutedColour, PaperColour, 0.82);
    // 4.5 is the AA minimum for text of normal size; the effort blocks are graphics, for which 3.0
    // is enough. A new row needs the ground it is really drawn on, as the same text can pass on a
    // card and fail on an overdue one.
    return {
        {"title on paper", InkColour, PaperColour, 4.5},
        {"item title on a card", InkColour, SurfaceColour, 4.5},
        {"item title on an overdue card", InkColour, overdue, 4.5},
        {"secondary text on paper", MutedColour, PaperColour, 4.5},
        {"meta line and notes on a card", MutedColour, SurfaceColour, 4.5},
        {"meta line on an overdue card", MutedColour, overdue, 4.5},
        {"open count on paper", AccentColour, PaperColour, 4.5},
        {"error on paper", DangerColour, PaperColour, 4.5},
        {"confirmation on paper", SuccessColour, PaperColour, 4.5},
        {"composer text", InkColour, SurfaceColour, 4.5},
        {"item code on a card", FadedTextColour(0.45), SurfaceColour, 4.5},
        {"item code on an overdue card", FadedTextColour(0.45), overdue, 4.5},
        {"effort date on a card", FadedTextColour(0.35), SurfaceColour, 4.5},
        {"effort date on an overdue card", FadedTextColour(0.35), overdue, 4.5},
        {"LONG TERM, URGENT badge", AccentColour, pill(AccentColour), 4.5},
        {"OVERDUE badge", DangerColour, pill(DangerColour), 4.5},
        {"due badge", MutedColour, pill(MutedColour), 4.5},
        {"IN CALENDAR badge", SuccessColour, pill(SuccessColour), 4.5},
        {"effort block on a card", AccentColour, SurfaceColour, 3.0},
        {"effort block in the effort dialog", AccentColour, PaperColour, 3.0},
        {"filled beside empty effort block", AccentColour, emptyBlock, 3.0},
        {"tray badge digits", BadgeTextColour(), BadgeDiscColour(), 4.5},
    };
}

// Qt's own controls in the dark variant: buttons, text boxes, selections.
std::vector<Pair> ControlPairs() {
    // Taken straight from the dark palette, so unlike the theme's pairs these do not depend on
    // which variant is shown.
    const QPalette palette = DarkControlsPalette();
    const auto pair = [&palette](const char* what, QPalette::ColorRole text, QPalette::ColorRole ground) {
        return Pair{what, palette.color(text), palette.color(ground), 4.5};
    };
    return {pair("window text", QPalette::WindowText, QPalette::Window),
            pair("button caption", QPalette::ButtonText, QPalette::Button),
            pair("typed text", QPalette::Text, QPalette::Base),
            pair("placeholder text", QPalette::PlaceholderText, QPalette::Base),
            pair("selected text", QPalette::HighlightedText, QPalette::Highlight),
            pair("tooltip", QPalette::ToolTipText, QPalette::ToolTipBase),
            pair("link on a window", QPalette::Link, QPalette::Window)};
}

// The shown variant belongs to the whole program, not to a test. Putting light back in TearDown
// keeps a test that failed halfway from leaving dark to the next one.
class Variant : public ::testing::Test {
protected:
    void TearDown() override { ShowThemeVariant(TThemeVariant::Light); }
};

TEST_F(Variant, EveryTextOfTheDarkVariantKeepsAaContrast) {
    // Has to come before the pairs are built, because building them fixes their colours.
    ShowThemeVariant(TThemeVariant::Dark);
    std::vector<Pair> pairs = ThemePairs();
    for (const Pair& control : ControlPairs()) pairs.push_back(control);
    for (const Pair& pair : pairs) {
        SCOPED_TRACE(pair.What);
        // An expectation, not an assertion, so one run reports each pair that falls short, with
        // its name from the trace.
        EXPECT_GE(Contrast(pair.Text, pair.Ground), pair.Least)
            << pair.Text.name().toStdString() << " on " << pair.Ground.name().toStdString();
    }
}

TEST_F(Variant, TheLightVariantIsThePartsPaletteAndComesBackWhole) {
    // Copied before the first switch, to compare with what is there after dark and back.
    const QPalette platform = QApplication::palette();
    ShowThemeVariant(TThemeVariant::Dark);
    // Shows that dark really changed something; otherwise the comparisons with light further down
    // would hold without any switch.
    EXPECT_NE(QColor(PaperColour), QColor(0xFB, 0xF7, 0xF2));
    EXPECT_EQ(QApplication::palette().color(QPalette::Base), SurfaceColour.In(TThemeVariant::Dark));
    ShowThemeVariant(TThemeVariant::Light);
    // The rows keep the theme colour itself and its expected light value. The conversion to QColor
    // happens in the loop, after the switch back, and so reads the variant shown then.
    const struct {
        TThemeColour Colour;
        QColor Light;
    } palette[] = {{PaperColour, {0xFB, 0xF7, 0xF2}},   {SurfaceColour, {0xFF, 0xFF, 0xFF}},
                   {InkColour, {0x1A, 0x16, 0x14}},     {MutedColour, {0x6B, 0x62, 0x5B}},
                   {AccentColour, {0xC9, 0x66, 0x18}},  {DangerColour, {0xB4, 0x23, 0x18}},
                   {SuccessColour, {0x2F, 0x85, 0x5A}}, {CardBorderColour, {0xE9, 0xE1, 0xD7}}};
    for (const auto& row : palette) {
        SCOPED_TRACE(row.Light.name().toStdString());
        EXPECT_EQ(QColor(row.Colour), row.Light);
    }
    // In light this lies 0.45 of the way from the muted colour to paper. For red: 107 + 0.45 ×
    // (251 − 107) = 171.8, rounded to 172, which is 0xAC.
    EXPECT_EQ(FadedTextColour(0.45), QColor(0xAC, 0xA5, 0x9F));
    EXPECT_EQ(QApplication::palette(), platform) << "the controls get their own palette back";
}

// Of the unsigned numbers, 1 means dark and 2 light; 0 and the out-of-range 7 count as no
// preference. The type matters too: the text "1" is not taken for the number.
TEST(SchemePreference, TheValueIsReadThroughEveryWrapping) {
    const struct {
        const char* What;
        QVariant Value;
        TSchemePreference Expected;
    } rows[] = {
        {"version 1: a variant in a variant", QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(1u)))),
         TSchemePreference::Dark},
        {"one variant", QVariant::fromValue(QDBusVariant(2u)), TSchemePreference::Light},
        {"no preference", QVariant::fromValue(QDBusVariant(0u)), TSchemePreference::None},
        {"a value out of range", QVariant::fromValue(QDBusVariant(7u)), TSchemePreference::None},
        {"a string", QVariant::fromValue(QDBusVariant(QStringLiteral("1"))), TSchemePreference::None},
        {"nothing", QVariant(), TSchemePreference::None},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.What);
        EXPECT_EQ(SchemePreferenceOf(row.Value), row.Expected);
    }
}

// How light the picture is on average, 0 to 1.
double MeanBrightness(const QImage& image) {
    // Visits every pixel, so the result depends on the picture's size and content together. An
    // empty picture would give 0 / 0, which is not a number and satisfies neither brightness bound
    // below.
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) sum += QColor(image.pixel(x, y)).lightnessF();
    return sum / (image.width() * image.height());
}

// The list window with a settings portal on a private session bus that prefers dark.
class FollowsTheDesktop : public ListWindow {
protected:
    // The portal process gets the private bus's address through its environment. Waiting for its
    // "ready" line matters, since a follower started earlier could find no portal on the bus.
    void SetUp() override {
        ListWindow::SetUp();
        Portal = std::make_unique<ChildProcess>(
            std::vector<std::string>{"/usr/bin/python3", TOVIK_TEST_SOURCE_DIR "/support/fake_settings_portal.py", "1"},
            std::vector<std::string>{"DBUS_SESSION_BUS_ADDRESS=" + Bus.Address().toStdString()}, true);
        ASSERT_TRUE(Portal->WaitForLine("ready")) << "the fake portal did not start";
    }
    // The follower goes first, so that a late change from the portal cannot switch the variant
    // again after light is put back.
    void TearDown() override {
        Appearance.reset();
        ShowThemeVariant(TThemeVariant::Light);
    }
    // The new follower is built before the assignment destroys the old one, so a test that plays a
    // restart resets Appearance itself beforehand.
    void Follow() { Appearance = std::make_unique<TAppearance>(Bus.Connect(QStringLiteral("program"))); }
    // The fixed size keeps the sampled points on the same parts of the window in each picture.
    QImage Shown() {
        Window().resize(460, 720);
        return Window().grab().toImage();
    }
    // Needs Follow() to have run, as the menu belongs to the follower.
    QAction* Choice(const char* name) { return Appearance->MenuAction()->menu()->findChild<QAction*>(name); }

    // Members are destroyed in reverse order, so the follower and then the portal process go
    // before the bus they are connected to.
    PrivateBus Bus;
    std::unique_ptr<ChildProcess> Portal;
    std::unique_ptr<TAppearance> Appearance;
};

TEST_F(FollowsTheDesktop, DarkAtStartLightAfterTheChangeAndTheMenuChoiceWins) {
    Load();
    Window().show();
    // Started with the window already loaded and shown, so the change has to reach a live window
    // and its cards.
    Follow();
    ASSERT_TRUE(WaitFor([] { return ShownVariant() == TThemeVariant::Dark; }, 10000)) << "the portal was not read";
    QImage dark = Shown();
    SaveScreenshot(Window(), "appearance-dark");
    EXPECT_LT(MeanBrightness(dark), 0.3);
    EXPECT_EQ(dark.pixelColor(5, 5), PaperColour.In(TThemeVariant::Dark)) << "the header";
    // A point on the card, translated once into window coordinates and used again for the light
    // picture, which has the same size.
    const QPoint inCard = Window().Cards().front()->mapTo(&Window(), QPoint(60, 52));
    EXPECT_EQ(dark.pixelColor(inCard), SurfaceColour.In(TThemeVariant::Dark)) << "a card's face";
    EXPECT_EQ(TextColour(Window(), "SubtitleLabel"), MutedColour.In(TThemeVariant::Dark));

    // The desktop turns light: no restart.
    ASSERT_TRUE(Portal->Send("color-scheme 2"));
    ASSERT_TRUE(WaitFor([] { return ShownVariant() == TThemeVariant::Light; }, 10000));
    const QImage light = Shown();
    SaveScreenshot(Window(), "appearance-light-after-change");
    EXPECT_GT(MeanBrightness(light), 0.85);
    EXPECT_EQ(light.pixelColor(5, 5), QColor(0xFB, 0xF7, 0xF2));
    EXPECT_EQ(light.pixelColor(inCard), QColor(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(TextColour(Window(), "SubtitleLabel"), QColor(0x6B, 0x62, 0x5B));

    // "Dark" in the menu holds against the desktop's light, and is kept.
    ASSERT_TRUE(Choice("AppearanceDark"));
    Choice("AppearanceDark")->trigger();
    // Checked without waiting: a choice in the menu takes effect within trigger().
    EXPECT_EQ(ShownVariant(), TThemeVariant::Dark);
    EXPECT_EQ(Shown().pixelColor(5, 5), PaperColour.In(TThemeVariant::Dark));
    EXPECT_EQ(QSettings(SettingsPath(), QSettings::IniFormat).value("appearance/theme").toString(), "dark");
    ASSERT_TRUE(Portal->Send("color-scheme 2"));
    ASSERT_TRUE(Portal->WaitForLine("changed"));
    // That nothing happens cannot be waited for as a condition. Once the portal has reported its
    // change, the event loop gets 200 ms in which a wrongly followed signal would show.
    QTest::qWait(200);
    EXPECT_EQ(ShownVariant(), TThemeVariant::Dark);

    // A later run starts from the choice; "System" gives the desktop's back.
    Appearance.reset();
    Follow();
    // No wait here either, so the kept choice has to apply while the follower is being built,
    // before any answer from the portal.
    EXPECT_EQ(ShownVariant(), TThemeVariant::Dark);
    EXPECT_TRUE(Choice("AppearanceDark")->isChecked());
    Choice("AppearanceSystem")->trigger();
    EXPECT_TRUE(WaitFor([] { return ShownVariant() == TThemeVariant::Light; }, 10000));
}

TEST_F(ListWindow, WithoutAPortalTheLightThemeStays) {
    // A bus of its own with no portal on it. It is declared before the follower and so outlives
    // it.
    PrivateBus empty;
    Load();
    TAppearance appearance(empty.Connect(QStringLiteral("program")));
    // Leaves time for the portal lookup to fail, so the check covers the state after the failure
    // too.
    QTest::qWait(300);
    EXPECT_EQ(ShownVariant(), TThemeVariant::Light);
    EXPECT_EQ(Window().grab().toImage().pixelColor(5, 5), QColor(0xFB, 0xF7, 0xF2));
}

}  // namespace
