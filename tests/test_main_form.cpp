/*
 * Drives the list window through its own controls against a scripted service, then checks what it
 * shows, what it sends and what it keeps after a failure. A test scripts the answers first, loads
 * or clicks, lets the window settle, and then reads geometry, texts and the recorded requests. A
 * routed answer stands until it is replaced, while a queued one is used up by the next request,
 * and so a single rejection can be followed by a good reload. Dialogs that block their caller need
 * a ModalDriver set up before the click that opens them. Tests that bring their own store must put
 * it in place before the window is built.
 */
#include <filesystem>

#include <QAccessible>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

#include "account_notice_handover.h"
#include "chat_form.h"
#include "item_card.h"
#include "list_window_fixture.h"
#include "main_form.h"
#include "modal_driver.h"
#include "pixels.h"
#include "progress_form.h"
#include "sign_in_form.h"
#include "tovik_theme.h"
#include "ui_fixture.h"

using namespace tovik;
using namespace tovik::test;

namespace {

// Calls a hook whenever the key is asked for, that is during every store write.
class HookedProtector : public TFixedKeyProtector {
public:
    HookedProtector() : TFixedKeyProtector(Key{}) {}
    // Empty unless a test sets it, and the check in GetKey keeps an empty one from being called,
    // which would throw.
    std::function<void()> Hook;

protected:
    // The hook runs before the key is handed over, so whatever it does happens in the middle of
    // the store's write.
    bool GetKey(Key& key) override {
        if (Hook) Hook();
        return TFixedKeyProtector::GetKey(key);
    }
};

}  // namespace

TEST_F(ListWindow, PlacesEveryControlAndFollowsResizes) {
    struct Row {
        const char* name;
        QRect at460x720;
        QRect at600x500;
    };
    // Positions are relative to each control's parent, so Input, DueButton and AddButton are
    // placed inside ComposerPanel. The window grows by 140 and loses 220 in height: AccountsButton
    // moves from x 360 to 500, Input widens from 238 to 378, ComposerPanel rises from y 662 to
    // 442, and ListScroll shrinks from 550 to 330.
    const Row rows[] = {
        {"HeaderPanel", {0, 0, 460, 86}, {0, 0, 600, 86}},
        {"TitleLabel", {16, 14, 228, 26}, {16, 14, 368, 26}},
        {"SubtitleLabel", {16, 40, 228, 18}, {16, 40, 368, 18}},
        {"CountLabel", {16, 62, 240, 16}, {16, 62, 240, 16}},
        {"AccountsButton", {360, 14, 84, 26}, {500, 14, 84, 26}},
        {"ChatButton", {298, 14, 56, 26}, {438, 14, 56, 26}},
        {"DoneButton", {196, 14, 96, 26}, {336, 14, 96, 26}},
        {"ComposerPanel", {16, 662, 428, 44}, {16, 442, 568, 44}},
        {"Input", {12, 12, 238, 22}, {12, 12, 378, 22}},
        {"DueButton", {256, 8, 76, 28}, {396, 8, 76, 28}},
        {"AddButton", {340, 8, 76, 28}, {480, 8, 76, 28}},
        {"StatusLabel", {16, 642, 428, 16}, {16, 422, 568, 16}},
        {"ListScroll", {0, 86, 460, 550}, {0, 86, 600, 330}},
        {"EmptyLabel", {16, 24, 428, 40}, {16, 24, 568, 40}},
    };
    Load();
    for (const auto& row : rows) EXPECT_EQ(Get<QWidget>(row.name)->geometry(), row.at460x720) << row.name;
    EXPECT_EQ(Window().windowTitle(), "TovikTodo");
    EXPECT_EQ(Get<QLineEdit>("Input")->placeholderText(), "call the dentist tomorrow 9am");
    EXPECT_EQ(Get<QPushButton>("DueButton")->text(), QStringLiteral("Due\u2026"));

    // Qt holds back the resize event of a hidden widget until it is shown, so the window must be
    // on screen for the resize to take effect at once.
    Window().show();
    // A copy of the pointers, so that cards rebuilt by the resize would differ from it.
    const std::vector<TItemCard*> before = Window().Cards();
    Window().resize(600, 500);
    for (const auto& row : rows) EXPECT_EQ(Get<QWidget>(row.name)->geometry(), row.at600x500) << row.name;
    ASSERT_EQ(Window().Cards().size(), 2u);
    EXPECT_EQ(Window().Cards(), before) << "a resize keeps the cards";
    // The 36 pixels are 16 on the left and 20 on the right: 424 wide in a window of 460, 564 in
    // one of 600.
    EXPECT_EQ(Window().Cards()[0]->width(), 600 - 36) << "at the new width";
}

TEST_F(ListWindow, HeaderForAProUserWithAListName) {
    Load();
    EXPECT_EQ(Text("TitleLabel"), "Home");
    // U+2068 and U+2069 isolate the name and the address from each other, so that a name in a
    // right-to-left script cannot reorder the text around it.
    EXPECT_EQ(Text("SubtitleLabel"), QStringLiteral("\u2068Dana\u2069 \u00B7 \u2068d@x.org\u2069"));
    // The number is the service's own count and not the number of cards: this list shows two cards
    // and still says 3.
    EXPECT_EQ(Text("CountLabel"), QStringLiteral("3 open   \u00B7   PRO"));
    EXPECT_EQ(Get<QLabel>("CountLabel")->palette().color(QPalette::WindowText), AccentColour);
    EXPECT_TRUE(Get<QLabel>("CountLabel")->font().bold());
    EXPECT_EQ(Store->Active().ListName, "Home") << "the profile is written back to the store";
    // The question whether there is a chat goes out after the list's request, and its answer
    // decides if the button shows.
    EXPECT_EQ(Service.Last().Target, "/api/v1/chat");
    EXPECT_FALSE(Get<QWidget>("ChatButton")->isHidden());
    EXPECT_EQ(Status(), "");
}

TEST_F(ListWindow, EmptyListOfAUserWithoutAListName) {
    Service.Route("GET", "/api/v1/tasks",
                  ScriptedReply::Json(200, R"({"user":{"id":1,"email":"d@x.org","name":"Dana"},"tasks":[]})"));
    Service.Route("GET", "/api/v1/chat", ScriptedReply::Json(200, R"({"exists":false})"));
    Load();
    // Without a list name the user's name moves up into the title, and the line below keeps just
    // the address. An answer with no open_count counts as 0, and with no plan the PRO mark is left
    // out.
    EXPECT_EQ(Text("TitleLabel"), "Dana");
    EXPECT_EQ(Text("SubtitleLabel"), QStringLiteral("\u2068d@x.org\u2069"));
    EXPECT_EQ(Text("CountLabel"), "0 open");
    EXPECT_TRUE(Window().Cards().empty());
    EXPECT_FALSE(Get<QWidget>("EmptyLabel")->isHidden());
    EXPECT_EQ(Text("EmptyLabel"), "Nothing open. Nothing will be emailed until you add something.");
    EXPECT_TRUE(Get<QWidget>("ChatButton")->isHidden());
    // The label lies wholly inside the list's content, where no edge cuts it off.
    EXPECT_TRUE(Get<QWidget>("ListContent")->rect().contains(Get<QWidget>("EmptyLabel")->geometry()));
    SaveScreenshot(Window(), "list-window-empty");
}

TEST_F(ListWindow, CardsStackTenPixelsApart) {
    Load();
    const auto& cards = Window().Cards();
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards[0]->geometry(), QRect(16, 8, 424, 58));
    // The first card starts at 8 and is 58 high, so it ends at 66, and the gap of 10 puts the
    // second at 76.
    EXPECT_EQ(cards[1]->geometry(), QRect(16, 76, 424, 74));
    // The cards end at 76 + 74 = 150, well short of the area, so the content is stretched to the
    // full 550.
    EXPECT_EQ(Get<QWidget>("ListContent")->height(), 550) << "the list area's height while the cards fit";
    EXPECT_TRUE(Get<QWidget>("EmptyLabel")->isHidden());
    SaveScreenshot(Window(), "list-window");
}

TEST_F(ListWindow, ManyCardsScroll) {
    std::string tasks;
    for (int i = 1; i <= 12; ++i)
        tasks += std::string(i > 1 ? "," : "") + R"({"id":)" + std::to_string(i) + R"(,"title":"t"})";
    Service.Route("GET", "/api/v1/tasks", ScriptedReply::Json(200, R"({"tasks":[)" + tasks + "]}"));
    Load();
    // Each card takes 58 and a gap of 10, which gives 8 + 12 * 68 = 824. That is more than the 550
    // of the list area, so it scrolls.
    EXPECT_EQ(Get<QWidget>("ListContent")->height(), 8 + 12 * 68) << "as tall as the cards";
}

TEST_F(ListWindow, ReturnWithOnlySpacesDoesNothing) {
    Get<QLineEdit>("Input")->setText("   ");
    PressReturn();
    // The test made no load before this, so the count covers whatever Return might have sent.
    EXPECT_EQ(Service.RequestCount(), 0u);
    EXPECT_EQ(Get<QLineEdit>("Input")->text(), "   ");
}

TEST_F(ListWindow, SuccessfulAddClearsTheComposer) {
    // The spaces around the words are dropped before the choice is kept, so the button and the
    // request both say "fri 9am".
    ChooseDue("  fri 9am ");
    EXPECT_TRUE(Window().HasPendingDue());
    EXPECT_EQ(Get<QPushButton>("DueButton")->text(), "fri 9am");
    Get<QLineEdit>("Input")->setText("\t buy oat milk \n");
    PressReturn();
    EXPECT_EQ(Count("POST", "/api/v1/tasks"), 1u);
    auto add = Service.Requests();
    auto post = std::find_if(add.begin(), add.end(), [](auto& r) { return r.Method == "POST"; });
    // Compared character by character, so the spacing of the JSON writer counts too, as do the
    // trimmed title and due date.
    EXPECT_EQ(post->Body, R"({ "title" : "buy oat milk", "due" : "fri 9am" })");
    EXPECT_EQ(Get<QLineEdit>("Input")->text(), "");
    EXPECT_FALSE(Window().HasPendingDue());
    EXPECT_EQ(Get<QPushButton>("DueButton")->text(), QStringLiteral("Due\u2026"));
    // No load came before the add in this test, so this one request is the reload that follows it.
    EXPECT_EQ(Count("GET", "/api/v1/tasks"), 1u) << "the list reloads";
    EXPECT_EQ(Status(), "");
}

TEST_F(ListWindow, FailedAddKeepsTextAndDue) {
    ChooseDue("tomorrow");
    // The refusal carries a message, which is shown as it is. The text and the due date stay in
    // the composer, so the user can correct them and try again.
    Service.Route("POST", "/api/v1/tasks", ScriptedReply::Json(422, R"({"message":"Could not read that."})"));
    Get<QLineEdit>("Input")->setText("call mum");
    Get<QPushButton>("AddButton")->click();
    Settle();
    EXPECT_EQ(Get<QLineEdit>("Input")->text(), "call mum");
    EXPECT_TRUE(Window().HasPendingDue());
    EXPECT_EQ(Window().PendingDue(), "tomorrow");
    EXPECT_EQ(Status(), "Could not read that.");
    EXPECT_EQ(StatusColour(), DangerColour);
}

TEST_F(ListWindow, DuePromptStartsFromTomorrowAndCancelKeepsTheChoice) {
    ChooseDue("friday");
    // The time is taken before and after the dialog because the minute may turn in between, and
    // either value is then right.
    const QString before = QDateTime::currentDateTime().addDays(1).toString("yyyy-MM-dd HH:mm");
    ModalDriver driver;
    QString title, label, value;
    // Must be set before the click, which does not return until the dialog is closed. The answers
    // are copied out here because the dialog may be gone afterwards.
    driver.WhenModal([&](QWidget* w) {
        auto* dialog = qobject_cast<QInputDialog*>(w);
        title = dialog->windowTitle();
        label = dialog->labelText();
        value = dialog->textValue();
        dialog->reject();
    });
    Get<QPushButton>("DueButton")->click();
    const QString after = QDateTime::currentDateTime().addDays(1).toString("yyyy-MM-dd HH:mm");
    ASSERT_TRUE(driver.Ran());
    EXPECT_EQ(title, "Due date");
    EXPECT_EQ(label, "When is it due?\nA date and time, or words like \"friday 9am\" or \"tomorrow\".");
    EXPECT_TRUE(value == before || value == after) << value.toStdString();
    EXPECT_EQ(Window().PendingDue(), "friday");
    EXPECT_EQ(Get<QPushButton>("DueButton")->text(), "friday");

    ChooseDue("a & b");
    // The due date keeps the single ampersand. Only the button's text doubles it, since Qt reads a
    // lone one as the mark of a shortcut key.
    EXPECT_EQ(Window().PendingDue(), "a & b");
    EXPECT_EQ(Get<QPushButton>("DueButton")->text(), "a && b") << "shown as typed, not as a mnemonic";

    // Accepting a blank text clears the choice, unlike cancelling, which left "friday" in place
    // above.
    ChooseDue("   ");
    EXPECT_FALSE(Window().HasPendingDue());
    EXPECT_EQ(Get<QPushButton>("DueButton")->text(), QStringLiteral("Due\u2026"));
}

TEST_F(ListWindow, ARejectedTokenLeavesNothingOfItsAccountOnScreen) {
    const char* otherList = R"({"user":{"id":2,"email":"o@x.org","name":"Olu","list_name":"Work"},
        "open_count":1,"tasks":[{"id":31,"ref":1,"title":"theirs"}]})";
    struct Row {
        const char* name;
        bool otherRemembered;
        bool tray;
    } rows[] = {
        {"a second account, with a tray", true, true},
        {"a second account, without a tray", true, false},
        {"the last account, with a tray", false, true},
        {"the last account, without a tray", false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Window_.reset();  // it shows sessions of the store replaced here
        // The accounts are cleared out before new ones are added, so a row starts with just those
        // it names, whatever an earlier row left behind.
        Store = std::make_unique<TAccountStore>(FixedKeyProtector());
        while (Store->Count() > 0) Store->Forget(0);
        Store->Add("tok", MakeUser(1, "d@x.org"));
        if (row.otherRemembered) Store->Add("other", MakeUser(2, "o@x.org"));
        // Index 0 is the account added first, the one whose token will be rejected. The switch
        // makes it active whichever account was active after the adds.
        Store->SwitchTo(0);
        Window_.reset();
        Window().SetAwayMenu({nullptr, [&row] { return row.tray; }});
        Service.Route("GET", "/api/v1/tasks", ScriptedReply::Json(200, kTwoItems));
        Load();
        Window().show();
        Get<QLineEdit>("Input")->setText("half typed");

        // The queued 401 answers the first request of the load. The account is then forgotten, and
        // if another is left, its own request gets the routed list.
        Service.Queue(ScriptedReply::Json(401, R"({"message":"nope"})"));
        Service.Route("GET", "/api/v1/tasks", ScriptedReply::Json(200, otherList));
        Service.ClearRequests();
        Load();
        // With a second account a good load follows the rejection, and the message has to outlast
        // it, or the user would not learn why the list changed.
        EXPECT_EQ(Status(), "This device was signed out. Sign in again.");
        EXPECT_EQ(StatusColour(), DangerColour);
        // Of the four rows only "the last account, with a tray" gives false. Without a tray a
        // hidden window could not be brought back.
        EXPECT_EQ(Window().isVisible(), row.otherRemembered || !row.tray)
            << "hidden only with no account left and where the tray can bring it back";
        EXPECT_EQ(Get<QLineEdit>("Input")->text(), "half typed");
        if (row.otherRemembered) {
            EXPECT_EQ(Text("TitleLabel"), "Work") << "the account now active is shown";
            ASSERT_EQ(Window().Cards().size(), 1u);
            EXPECT_EQ(Window().Cards()[0]->Item().Title, "theirs");
            EXPECT_EQ(Service.Last().Header("Authorization"), "Bearer other");
            EXPECT_EQ(Get<QPushButton>("AccountsButton")->text(), "Accounts");
        } else {
            EXPECT_EQ(Text("TitleLabel"), "");
            EXPECT_EQ(Text("CountLabel"), "");
            EXPECT_TRUE(Window().Cards().empty());
            EXPECT_TRUE(Window().Items().empty());
            EXPECT_EQ(Get<QPushButton>("AccountsButton")->text(), "Sign in") << "sign-in is offered";
            // Return offers sign-in instead of sending with no token; the text waits.
            ModalDriver driver;
            QString opened;
            // Return opens the sign-in dialog and waits for it, so the driver has to be ready to
            // close it before the key is pressed.
            driver.WhenModal([&](QWidget* w) {
                opened = w->objectName();
                qobject_cast<QDialog*>(w)->reject();
            });
            Service.ClearRequests();
            PressReturn();
            EXPECT_TRUE(driver.Ran());
            EXPECT_EQ(opened, "frmSignIn");
            EXPECT_EQ(Service.RequestCount(), 0u);
            EXPECT_EQ(Get<QLineEdit>("Input")->text(), "half typed");
        }
        EXPECT_EQ(Store->Count(), row.otherRemembered ? 1 : 0) << "the rejected account was forgotten";
    }
}

TEST_F(ListWindow, AnItemActionRejectedForOneAccountReloadsForTheOther) {
    Store->Add("other", MakeUser(2, "o@x.org"));
    Store->SwitchTo(0);
    Load();
    // The queued rejection is used up by the request that completes the item, so the reload after
    // it gets the normal answer under the other token.
    Service.Queue(ScriptedReply::Json(401, R"({"message":"nope"})"));
    Service.ClearRequests();
    Window().CompleteItem(11);
    Settle();
    EXPECT_EQ(Store->Active().Token, "other");
    EXPECT_EQ(Service.Last().Header("Authorization"), "Bearer other") << "the list was loaded again for it";
    EXPECT_EQ(Status(), "This device was signed out. Sign in again.");
}

TEST_F(ListWindow, ALoadThatCannotBeRememberedStillShowsWhatWasFetched) {
    Window().show();
    Load();
    // The accounts file cannot be replaced: a folder stands where it was.
    const std::string path = TAccountStore::StorePath();
    std::filesystem::remove(path);
    // A file cannot be renamed onto a folder, so the write fails without any change of
    // permissions.
    std::filesystem::create_directory(path);
    // The third item was not in the first load, so seeing it proves that the cards come from this
    // answer although the write failed.
    Service.Route("GET", "/api/v1/tasks", ScriptedReply::Json(200, R"({"open_count":3,"tasks":[
        {"id":11,"ref":1,"title":"plain"},{"id":12,"ref":2,"title":"due"},{"id":13,"ref":3,"title":"new"}]})"));
    Load();
    EXPECT_EQ(Window().Items().size(), 3u);
    ASSERT_EQ(Window().Cards().size(), 3u) << "the cards show the list the actions use";
    EXPECT_EQ(Window().Cards()[2]->Item().Title, "new");
    EXPECT_EQ(Text("CountLabel"), "3 open");

    // Its own message, longer than the line: cut there, whole in the tooltip and for a screen reader.
    auto* status = Get<QLabel>("StatusLabel");
    EXPECT_EQ(StatusColour(), DangerColour);
    const QString whole = status->toolTip();
    EXPECT_TRUE(whole.contains("The list is up to date, but the account could not be remembered"))
        << whole.toStdString();
    EXPECT_TRUE(status->text().endsWith(QStringLiteral("\u2026"))) << status->text().toStdString();
    // The shortened text must fit the label as well as end in an ellipsis, measured in the label's
    // own font.
    EXPECT_LE(QFontMetrics(status->font()).horizontalAdvance(status->text()), status->width());
    // The tooltip breaks the message into lines of markup, a long path
    // anywhere: without markup and breaks it is the accessible name.
    const QRegularExpression markupOrBreak(QStringLiteral("<[^>]*>|\\s"));
    EXPECT_EQ(QString(whole).remove(markupOrBreak), QString(status->accessibleName()).remove(markupOrBreak))
        << "the accessible name is the whole message";
    EXPECT_TRUE(status->accessibleName().startsWith("The list is up to date"));
    SaveScreenshot(Window(), "list-long-status");
    // Takes the folder away again so that a later write can use the path. This call removes a
    // folder only if it is empty.
    std::filesystem::remove(path);
}

TEST_F(ListWindow, AShortStatusNeedsNoTooltip) {
    Service.Route("GET", "/api/v1/tasks", ScriptedReply::Json(500, R"({"message":"Down."})"));
    Load();
    EXPECT_EQ(Status(), "Down.");
    // A tooltip marks a text that was cut, so one on a message that fits would mislead.
    // LayoutFaults in the language tests relies on the same sign.
    EXPECT_EQ(Get<QLabel>("StatusLabel")->toolTip(), "");
}

TEST_F(ListWindow, EscapeInTheChatKeepsTheUnsentTextForNextTime) {
    Service.Route("GET", "/api/v1/chat", ScriptedReply::Json(200, R"({"exists":true,"open":true,"can_post":true})"));
    Load();
    ModalDriver driver;
    // The first visit types without sending and leaves with Escape. OpenChat returns once the chat
    // is closed, so the second visit can be scripted right after it.
    driver.WhenModal([](QWidget* chat) {
        QTest::keyClicks(chat->findChild<QLineEdit*>("MessageEdit"), "see you at");
        QTest::keyClick(chat, Qt::Key_Escape);
    });
    Window().OpenChat();
    ASSERT_TRUE(driver.Ran());
    QString reopened;
    driver.WhenModal([&](QWidget* chat) {
        reopened = chat->findChild<QLineEdit*>("MessageEdit")->text();
        qobject_cast<QDialog*>(chat)->reject();
    });
    Window().OpenChat();
    EXPECT_TRUE(driver.Ran());
    EXPECT_EQ(reopened, "see you at");
}

TEST_F(ListWindow, OneClickOpensOneWindowAfterFailedChatProbes) {
    Service.Route("GET", "/api/v1/chat", ScriptedReply::Json(500, ""));
    Service.Route("GET", "/api/v1/tasks/done?limit=100", ScriptedReply::Json(200, R"({"total":0,"tasks":[]})"));
    // Several failed probes in a row, so that anything they left behind and the click then set off
    // would have piled up.
    for (int load = 0; load < 3; ++load) Load();
    ModalDriver driver;
    const auto close = [](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); };
    // Four answers for one expected window: extra windows would be closed and counted instead of
    // staying open.
    driver.WhenModals({close, close, close, close});
    Get<QPushButton>("DoneButton")->click();
    WaitFor([&] { return driver.Answered() >= 1; }, 5000);  // it opens without a loop of its own
    // Gives a second window time to appear before the count is taken, as the wait above ends with
    // the first.
    Settle();
    EXPECT_EQ(driver.Answered(), 1) << "one crossed-off window";
}

TEST_F(ListWindow, EveryTextBoxHasANameOfItsOwn) {
    const auto nameOf = [](QWidget* box) {
        return QAccessible::queryAccessibleInterface(box)->text(QAccessible::Name);
    };
    const auto descriptionOf = [](QWidget* box) {
        return QAccessible::queryAccessibleInterface(box)->text(QAccessible::Description);
    };
    // The dialogs are never shown, as the accessible name and description can be read without
    // that.
    TfrmChat chat(nullptr, Session());
    TfrmProgress effort(nullptr, "t");
    TfrmSignIn signIn(nullptr, *Store, Api);
    struct Row {
        QLineEdit* box;
        QString name;
    } rows[] = {
        {Get<QLineEdit>("Input"), "New item"},
        {chat.findChild<QLineEdit*>("MessageEdit"), "Chat message"},
        {effort.findChild<QLineEdit*>("NoteEdit"), "Effort note"},
        {signIn.findChild<QLineEdit*>("EmailEdit"), "Email"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name.toStdString());
        ASSERT_NE(row.box, nullptr);
        EXPECT_EQ(nameOf(row.box), row.name);
        // The name says what the box is for and stays the same, while the placeholder is an
        // example of what to type and so serves as the description.
        EXPECT_EQ(descriptionOf(row.box), row.box->placeholderText()) << "the placeholder describes it";
    }
}

TEST_F(ListWindow, FailingChatProbeOnlyHidesTheChatButton) {
    Load();
    // Checked first, so that the hidden button below is known to be a change made by the failed
    // probe.
    EXPECT_FALSE(Get<QWidget>("ChatButton")->isHidden());
    Service.Route("GET", "/api/v1/chat", ScriptedReply::Json(500, ""));
    Load();
    EXPECT_TRUE(Get<QWidget>("ChatButton")->isHidden());
    EXPECT_EQ(Window().Cards().size(), 2u);
    EXPECT_EQ(Status(), "");
}

TEST_F(ListWindow, FailedLoadKeepsWhatWasShown) {
    Load();
    // This is valid JSON with a good status, but an array where an object is expected. The load
    // must fail on the shape of the answer and leave the items and the count alone.
    Service.Route("GET", "/api/v1/tasks", ScriptedReply::Json(200, "[]"));
    Load();
    EXPECT_EQ(Status(), "The server sent something unexpected.");
    EXPECT_EQ(Window().Items().size(), 2u);
    EXPECT_EQ(Text("CountLabel"), QStringLiteral("3 open   \u00B7   PRO"));
}

// A reload that brings the list on screen keeps its items, and shows
// nothing again; one that brings a change shows the change.
TEST_F(ListWindow, AReloadKeepsTheItemsItAlreadyShows) {
    Load();
    int shown = 0;
    TAccountSession& session = *Window().Session();
    // Connected after the first load, so the counter starts at zero with the list already on
    // screen.
    QObject::connect(&session, &TAccountSession::ListChanged, [&] { ++shown; });
    // Kept for the whole test. Comparing it later tells whether the rows are the same object,
    // which equal contents alone would not show.
    const auto before = session.SharedRows();
    Load();
    EXPECT_EQ(session.SharedRows(), before) << "the same items, not a copy";
    EXPECT_EQ(shown, 0);
    // The two tasks are as before and just the count goes from 3 to 4, so the change is told once
    // while the rows stay.
    Service.Route("GET", "/api/v1/tasks", ScriptedReply::Json(200, R"({"user":{"id":1,"email":"d@x.org",
        "name":"Dana","list_name":"Home","plan":"pro"},"open_count":4,"tasks":[{"id":11,"ref":1,"title":"plain"},
        {"id":12,"ref":2,"title":"due","due_label":"Fri 9:00","due_at":"2026-12-18T09:00"}]})"));
    Load();
    EXPECT_EQ(shown, 1) << "the count changed";
    EXPECT_EQ(session.SharedRows(), before) << "the items did not";
    Service.Route("GET", "/api/v1/tasks", ScriptedReply::Json(200, R"({"user":{"id":1,"email":"d@x.org",
        "name":"Dana","list_name":"Home","plan":"pro"},"open_count":2,"tasks":[{"id":12,"ref":2,"title":"due",
        "due_label":"Fri 9:00","due_at":"2026-12-18T09:00"}]})"));
    Load();
    EXPECT_EQ(shown, 2);
    ASSERT_EQ(Window().Items().size(), 1u);
    // Item 12 was second in the old rows and is now first, with its contents unchanged.
    EXPECT_EQ(Window().Items()[0], (*before)[1]);
}

TEST_F(ListWindow, LoadAskedForDuringALoadIsDropped) {
    auto protector = std::make_shared<HookedProtector>();
    // Replaced before the first call to Window() in this test, so the window is built on the store
    // whose protector has the hook.
    Store = std::make_unique<TAccountStore>(protector);
    Store->Add("tok", MakeUser(1, "d@x.org"));
    int nested = 0;
    // Set after the account is added, so that the write made by Add does not start a load. During
    // the load below, the write of the profile asks for the key and so asks for another load from
    // within the first.
    protector->Hook = [&] {
        ++nested;
        Window().LoadList();
    };
    Load();
    // Shows that the hook did run during the load. Without it, a single request would prove
    // nothing about dropped loads.
    EXPECT_GE(nested, 1);
    EXPECT_EQ(Count("GET", "/api/v1/tasks"), 1u);
}

TEST_F(ListWindow, AStoreNoticeShowsOnceAfterAGoodLoad) {
    TAccountNoticeHandover notices(*Store);
    Window().UseAccountNotices(notices.ForWindows());
    // Told before any load, so the notice has to wait. The failed load shows its own message, the
    // good one shows the notice, and the next good load clears the line.
    notices.ForWindows().TellUnremembered({TAccountsWrite::EKind::Failed, "no key"});
    Service.Route("GET", "/api/v1/tasks", ScriptedReply::Json(500, R"({"message":"Down."})"));
    Load();
    EXPECT_EQ(Status(), "Down.") << "a failed load keeps the notice for later";
    Service.Route("GET", "/api/v1/tasks", ScriptedReply::Json(200, kTwoItems));
    Load();
    // The notice's reason, "no key", is added to the end of the window's own sentence.
    EXPECT_EQ(Status(), "Signed in, but this account could not be remembered: no key");
    EXPECT_EQ(StatusColour(), DangerColour);
    Load();
    EXPECT_EQ(Status(), "");
}
