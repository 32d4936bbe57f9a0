// The windows in the user's language: every text translated and whole,
// nothing on top of another control, the user's clock, plural forms, and a
// right-to-left layout mirrored with the cards still working.
#include <memory>
#include <vector>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include "chat_form.h"
#include "done_form.h"
#include "failure_words.h"
#include "item_card.h"
#include "language.h"
#include "main_form.h"
#include "offline_queue.h"
#include "progress_form.h"
#include "quick_add_form.h"
#include "sign_in_form.h"
#include "tovik_list_cache.h"
#include "ui_fixture.h"

using namespace tovik;
using namespace tovik::test;

namespace {

// Every badge a card can show, and a long title.
const char* kBadgedItems =
    R"({"user":{"id":1,"email":"d@x.org","name":"Dana","list_name":"Home","plan":"pro"},"open_count":3,"tasks":[
    {"id":11,"ref":1,"title":"plain","long_term":true,"urgent":true,"in_calendar":true},
    {"id":12,"ref":2,"title":"due","due_label":"Fri 9:00","overdue":true,"calendar_stale":true,
     "progress_count":3,"progress_blocks_total":4,"progress_note":"drafted"},
    {"id":13,"ref":3,"title":"note","notes":"bring the forms","long_term":true}]})";
const char* kDone = R"({"total":1,"tasks":[{"id":21,"ref":9,"title":"paid the rent","notes":"by card"}]})";
const char* kRoom =
    R"({"room":"Home chat","open":true,"can_post":true,"is_host":true,
    "people":[{"name":"Dana","is_you":true,"is_host":true,"online":true},{"name":"Sam","online":true}],
    "messages":[{"author":"Sam","body":"milk?"},{"author":"Dana","body":"yes","mine":true}]})";

// The program's translation for `language` (the build tree's, pseudo-
// languages among them) and `formats` for dates and numbers, while it lives.
class InLanguage {
public:
    // Formats_ has no initialiser, so it starts as a copy of the default locale at that moment. It
    // must be taken before the body sets the new default, or the destructor would put back the
    // wrong one.
    InLanguage(const QString& language, const QLocale& formats)
        : Language_(QCoreApplication::applicationDirPath(), {language}) {
        QLocale::setDefault(formats);
        Language_.Install();
    }
    ~InLanguage() { QLocale::setDefault(Formats_); }  // the translators leave with the language
    // Empty when none of the asked languages has a translation, which lets a test stop before it
    // measures English windows by mistake.
    QString Name() const { return Language_.Name(); }

private:
    QLocale Formats_;
    TLanguage Language_;
};

// What does not fit: a label or button whose text is wider than it, a
// wrapped label taller than its room, a cut text, and a control on top of
// another one.
QStringList LayoutFaults(const QWidget& window) {
    // Gathers one line of text per fault, so an empty list means that the window passes and a
    // failed comparison prints what is wrong. The window's labels are measured first, then its
    // buttons and line edits, then pairs of these controls.
    QStringList faults;
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        // isVisibleTo asks whether the label would show once the window does, so a window that is
        // not on screen can be measured too. Labels hidden on purpose are skipped.
        if (!label->isVisibleTo(&window) || label->text().isEmpty()) continue;
        const QString name = label->objectName() + ": \"" + label->text() + "\" ";
        const QRect room = label->contentsRect();
        // A tooltip that differs from the text is taken as the sign of a shortened text, with the
        // whole of it in the tooltip. A tooltip that merely repeats the text is no fault.
        if (!label->toolTip().isEmpty() && label->toolTip() != label->text()) faults << name + "is cut";
        // A wrapped label is judged by the height it needs at its present width. The continue
        // keeps it from the check below, where a long text meant to wrap would count as too wide.
        if (label->wordWrap()) {
            if (label->heightForWidth(room.width()) > room.height()) faults << name + "wraps below its label";
            continue;
        }
        // Each line is measured by itself, since horizontalAdvance lays a text out as one line and
        // would add up the widths of a text with line breaks.
        for (const QString& line : label->text().split(QLatin1Char('\n')))
            if (label->fontMetrics().horizontalAdvance(line) > room.width()) faults << name + "is wider than its label";
    }
    // The controls are line edits and buttons. A button inside a line edit, such as the filter's
    // clear button, belongs to its edit and is left out.
    std::vector<const QWidget*> controls;
    for (const QWidget* control : window.findChildren<QWidget*>()) {
        if (!control->isVisibleTo(&window)) continue;
        if (qobject_cast<const QLineEdit*>(control)) controls.push_back(control);
        const auto* button = qobject_cast<const QAbstractButton*>(control);
        if (!button || qobject_cast<const QLineEdit*>(button->parentWidget())) continue;
        controls.push_back(control);
        // Asks for 8 pixels beyond the text: a text 60 wide needs a button at least 68 wide, and
        // 67 is a fault.
        if (button->fontMetrics().horizontalAdvance(button->text()) + 8 > button->width())
            faults << button->objectName() + ": \"" + button->text() + "\" is wider than its button";
    }
    // Each pair is compared once. Geometry is relative to the parent, so only siblings can be
    // compared. Rectangles that merely touch do not intersect: one at x 0 with width 10 ends at 9,
    // and a neighbour may start at 10.
    for (size_t i = 0; i < controls.size(); ++i)
        for (size_t j = i + 1; j < controls.size(); ++j)
            if (controls[i]->parentWidget() == controls[j]->parentWidget() &&
                controls[i]->geometry().intersects(controls[j]->geometry()))
                faults << controls[i]->objectName() + " overlaps " + controls[j]->objectName();
    return faults;
}

// Gives the tests one remembered account and a service with answers for the open list, the
// crossed-off list and the chat, so that the windows have real content to lay out.
class Languages : public ::testing::Test, public WindowFixture {
protected:
    void SetUp() override {
        Store->Add("tok", MakeUser(1, "d@x.org"));
        Service.Route("GET", "/api/v1/tasks", ScriptedReply::Json(200, kBadgedItems));
        Service.Route("GET", "/api/v1/tasks/done?limit=100", ScriptedReply::Json(200, kDone));
        Service.Route("GET", "/api/v1/chat", ScriptedReply::Json(200, kRoom));
    }

    // Each window of the program, built in the language installed, its
    // answers on screen.
    std::vector<std::unique_ptr<QWidget>> EveryWindow() {
        // Tests pick windows by position: 0 is the list, 1 sign-in, 2 progress, 3 the crossed-off
        // items, 4 the chat and 5 quick add. A new window belongs at the end, or those indexes
        // must change with it.
        std::vector<std::unique_ptr<QWidget>> windows;
        auto list = std::make_unique<TfrmMain>(nullptr, *Store, Api);
        list->show();
        // The answer arrives while the event loop turns. Without the wait the filter would be
        // opened on a list with no cards yet.
        list->LoadList();
        WaitIdle(*list);
        list->ShowFilter();
        Child<QLineEdit>(*list, "FilterBox")->setText(QStringLiteral("e"));  // its clear button shows
        windows.push_back(std::move(list));
        windows.push_back(std::make_unique<TfrmSignIn>(nullptr, *Store, Api));
        windows.push_back(std::make_unique<TfrmProgress>(nullptr, QStringLiteral("Call the dentist")));
        // The casts give the braced list one element type. Both dialogs have no parent, and they
        // are owned by nobody until emplace_back hands them to the vector, which deletes them with
        // the rest.
        for (auto* dialog : {static_cast<QDialog*>(new TfrmDone(nullptr, Session())),
                             static_cast<QDialog*>(new TfrmChat(nullptr, Session()))}) {
            WaitIdle(*dialog);
            windows.emplace_back(dialog);
        }
        windows.push_back(std::make_unique<TfrmQuickAdd>([](const QString&, const QString&, auto) {}));
        return windows;
    }
};

}  // namespace

// The list is walked in the user's order: "fr" has no translation here, so "pt-BR" after it wins
// and is named pt_BR. Region and encoding may be dropped, as de_AT.UTF-8 gives de, but pt_PT does
// not fall back to the Brazilian text.
TEST(Language, TheFirstOfTheUsersLanguagesThatHasATranslationWins) {
    const struct {
        QStringList languages;
        const char* chosen;  // empty: English, the code's own
    } rows[] = {
        {{"de"}, "de"},        {{"de-DE", "en"}, "de"}, {{"de_AT.UTF-8"}, "de"}, {{"fr", "pt-BR"}, "pt_BR"},
        {{"en_US", "de"}, ""},  // English first stays English
        {{"C"}, ""},           {{"pt_PT"}, ""},         {{"fr", "it"}, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.languages.join(QLatin1Char(':')).toStdString());
        EXPECT_EQ(TLanguage(QCoreApplication::applicationDirPath(), row.languages).Name(),
                  QString::fromLatin1(row.chosen));
    }
}

TEST_F(Languages, EveryWindowShowsItsWholeTextInEachLanguage) {
    // German and Portuguese as shipped, and a language whose every text is
    // 40 % longer than the English one.
    const char* rows[] = {"de", "pt_BR", "en_XA"};
    for (const char* language : rows) {
        SCOPED_TRACE(language);
        InLanguage in(QString::fromLatin1(language), QLocale(QString::fromLatin1(language)));
        // Stops here if nothing was loaded, since the windows would then show English and could
        // pass the layout check without testing the translation.
        ASSERT_EQ(in.Name(), QString::fromLatin1(language)) << "no translation loaded";
        for (const auto& window : EveryWindow()) {
            window->show();
            // Lets the show and layout events be handled, so that the sizes measured next are the
            // final ones.
            QApplication::processEvents();
            EXPECT_EQ(LayoutFaults(*window), QStringList()) << window->objectName().toStdString();
            SaveScreenshot(*window, QStringLiteral("language-%1-%2").arg(language, window->objectName()));
        }
        // The windows lived in the loop's temporary vector and are gone by now, so the session
        // they were given can be dropped. The next language starts with a new one.
        Session_.reset();
    }
}

TEST_F(Languages, TheWindowsSpeakTheLanguageChosen) {
    InLanguage in(QStringLiteral("de"), QLocale(QStringLiteral("de_DE")));
    const auto windows = EveryWindow();
    auto& list = static_cast<TfrmMain&>(*windows[0]);
    EXPECT_EQ(Child<QPushButton>(list, "DoneButton")->text(), QStringLiteral("Abgehakt"));
    EXPECT_EQ(Child<QPushButton>(list, "AddButton")->text(), QStringLiteral("Hinzufügen"));
    // The filter text "e" from EveryWindow finds "due" and "note" but not "plain", which makes two
    // of the three open items.
    EXPECT_EQ(Child<QLabel>(list, "CountLabel")->text(), QStringLiteral("2 von 3 offen   \u00B7   PRO"));
    EXPECT_EQ(list.Cards()[0]->Menu()->actions().first()->text(), QStringLiteral("Erledigt"));
    EXPECT_EQ(windows[3]->windowTitle(), QStringLiteral("Abgehakt"));
    EXPECT_EQ(Child<QLabel>(*windows[3], "CountLabel")->text(), QStringLiteral("1 erledigt"));
    EXPECT_EQ(Child<QPushButton>(*windows[4], "ToggleButton")->text(), QStringLiteral("Chat ausschalten"));
    // Plural forms, and a failure of the service's library in German.
    EXPECT_EQ(WaitingText(1), QStringLiteral("1 Änderung wartet auf das Senden"));
    // One and several take different German words, noun and verb alike, so both forms are checked.
    EXPECT_EQ(WaitingText(3), QStringLiteral("3 Änderungen warten auf das Senden"));
    // The fixed words are translated, while the path and the system's reason are carried over as
    // they came.
    EXPECT_EQ(TranslatedFailure(QStringLiteral("Could not write /tmp/x: No space left on device")),
              QStringLiteral("/tmp/x konnte nicht geschrieben werden: No space left on device"));
    EXPECT_EQ(TranslatedFailure(QStringLiteral("Not now.")), QStringLiteral("Not now.")) << "the service's own words";
}

TEST_F(Languages, EveryControlHasANameForScreenReadersInEachLanguage) {
    for (const char* language : {"en", "de", "pt_BR"}) {
        SCOPED_TRACE(language);
        InLanguage in(QString::fromLatin1(language), QLocale(QString::fromLatin1(language)));
        for (const auto& window : EveryWindow()) {
            window->show();
            for (QWidget* control : window->findChildren<QWidget*>()) {
                // What takes the keyboard or a click: the filter's clear button takes only clicks.
                const bool used = control->focusPolicy() != Qt::NoFocus || qobject_cast<QAbstractButton*>(control);
                if (!control->isVisibleTo(window.get()) || !used) continue;
                QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(control);
                ASSERT_TRUE(spoken);
                // The class name is printed as well, since a control that Qt makes itself may have
                // no object name to find it by.
                EXPECT_FALSE(spoken->text(QAccessible::Name).isEmpty())
                    << window->objectName().toStdString() << " " << control->metaObject()->className() << " "
                    << control->objectName().toStdString();
            }
        }
        Session_.reset();
    }
}

TEST_F(Languages, ClockTimesFollowTheLocale) {
    struct Row {
        const char* language;
        const char* locale;
        const char* updated;  // the kept list's line, its time as the locale writes it
    };
    // Language and locale vary separately: English text comes once with the 24-hour clock of the C
    // locale and once with the AM or PM of en_US.
    const Row rows[] = {
        {"en", "C", "^Updated \\d\\d:\\d\\d - checking\u2026$"},
        {"en", "en_US", "^Updated \\d{1,2}:\\d\\d\\s(AM|PM) - checking\u2026$"},
        {"de", "de_DE", "^Aktualisiert um \\d\\d:\\d\\d – wird geprüft\u2026$"},
        {"pt_BR", "pt_BR", "^Atualizado às \\d\\d:\\d\\d - verificando\u2026$"},
    };
    {
        // This window loads the list once from the service, and the flush brings the kept copy up
        // to date before the address changes below.
        TfrmMain first(nullptr, *Store, Api);
        first.LoadList();
        WaitIdle(first);
        Store->Lists().Flush("d@x.org");
    }
    // Nothing listens on this port, so the windows below can get their list from the kept copy
    // alone.
    Api = TTovikApi("http://127.0.0.1:" + std::to_string(FakeService::UnusedPort()));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.locale);
        // Declared before the window, so that the window is built in this language and destroyed
        // before the language is taken away.
        InLanguage in(QString::fromLatin1(row.language), QLocale(QString::fromLatin1(row.locale)));
        TfrmMain window(nullptr, *Store, Api);
        ASSERT_TRUE(window.ShowCachedList());
        const QString updated = ShownText(window, "StatusLabel");
        EXPECT_TRUE(QRegularExpression(QString::fromUtf8(row.updated)).match(updated).hasMatch())
            << updated.toStdString();
    }
}

TEST_F(Languages, RightToLeftMirrorsTheWindowAndACircleStillFinishes) {
    InLanguage in(QStringLiteral("ar_XB"), QLocale(QStringLiteral("ar_EG")));
    ASSERT_EQ(QApplication::layoutDirection(), Qt::RightToLeft);
    TfrmMain window(nullptr, *Store, Api);
    window.show();
    window.LoadList();
    WaitIdle(window);
    // "Accounts" goes to the left edge, the list's name to the right.
    EXPECT_EQ(Child<QWidget>(window, "AccountsButton")->x(), 16);
    // QRect::right() is the last pixel inside, x + width - 1. A margin of 16 in a window 460 wide
    // therefore gives 443, which is 460 - 17.
    EXPECT_EQ(Child<QWidget>(window, "TitleLabel")->geometry().right(), window.width() - 17);
    EXPECT_LT(Child<QWidget>(window, "AddButton")->x(), Child<QWidget>(window, "Input")->x());
    EXPECT_EQ(LayoutFaults(window), QStringList());
    SaveScreenshot(window, QStringLiteral("language-right-to-left"));

    // A QPointer turns null if the card is deleted, which a finished item's card may be once the
    // list changes.
    QPointer<TItemCard> card = window.Cards()[0];
    // The circle at the card's right edge, the dots at its left.
    EXPECT_EQ(card->CircleRect(), QRect(card->width() - 40, 10, 32, 32));
    EXPECT_EQ(card->DotsRect().left(), 4);
    // Mirrored back on a card 424 wide, the circle covers x 8 to 39 and y 10 to 41, so this point
    // lies just inside its left-to-right place.
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(37, 40));
    EXPECT_EQ(Count("POST", "/api/v1/tasks/11/complete"), 0u) << "where the circle stands left to right";
    QTest::mouseClick(card, Qt::LeftButton, {}, card->CircleRect().center());
    WaitIdle(window);
    // Counted after the wait, so a late request from the first click would show up here as well.
    EXPECT_EQ(Count("POST", "/api/v1/tasks/11/complete"), 1u);
}
