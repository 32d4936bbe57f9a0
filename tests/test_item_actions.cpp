// The actions on one open item, driven through the real dialogs against a
// fake service.
#include <functional>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include "item_card.h"
#include "list_window_fixture.h"
#include "progress_form.h"
#include "tovik_theme.h"

using namespace tovik;
using namespace tovik::test;

namespace {

using Answer = std::function<void(QWidget*)>;

// Item 11 carries markup and an ampersand in its title, so a prompt or message that interprets or
// escapes text gives a different string from the one expected. It also has a note, while item 12
// has none.
const char* kNotedItems = R"({"user":{"id":1,"email":"d@x.org"},"open_count":2,"tasks":[
    {"id":11,"ref":1,"title":"<b>Pay</b> & file","notes":"old note"},{"id":12,"ref":2,"title":"two"}]})";

// ASSERT_NE leaves only the lambda when the dialog is of another kind, so the failure is recorded
// and that dialog is not touched.
Answer Type(const QString& text) {
    return [text](QWidget* w) {
        auto* dialog = qobject_cast<QInputDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        dialog->setTextValue(text);
        dialog->accept();
    };
}
Answer PressEscape() {
    return [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); };
}
Answer CloseBox() {
    return [](QWidget* w) { w->close(); };
}
// The box must offer the button asked for, since QMessageBox::button() returns null for one it
// does not have.
Answer Choose(QMessageBox::StandardButton which) {
    return [which](QWidget* w) { qobject_cast<QMessageBox*>(w)->button(which)->click(); };
}
// Clicks the given effort blocks in turn, types a note and presses "Note it".
Answer Effort(std::vector<int> blocks, const QString& note) {
    return [blocks, note](QWidget* w) {
        auto* dialog = dynamic_cast<TfrmProgress*>(w);
        ASSERT_NE(dialog, nullptr);
        for (int level : blocks) QTest::mouseClick(dialog->Block(level), Qt::LeftButton);
        dialog->findChild<QLineEdit*>("NoteEdit")->setText(note);
        // The form is submitted from the keyboard, by Return in the note field, after the text has
        // been set.
        QTest::keyClick(dialog->findChild<QLineEdit*>("NoteEdit"), Qt::Key_Return);
    };
}

class ItemActions : public ListWindow {
protected:
    // The route is replaced before the load so that the window starts with the noted items.
    // Clearing the requests afterwards keeps this first load out of the counts the tests make.
    void SetUp() override {
        ListWindow::SetUp();
        Service.Route("GET", "/api/v1/tasks", ScriptedReply::Json(200, kNotedItems));
        Window().show();
        Load();
        Service.ClearRequests();
    }
    // Runs `act` while the dialogs are answered in turn.
    void Run(const std::function<void(TfrmMain&)>& act, std::vector<Answer> answers) {
        // The driver is armed before the action runs, because a modal dialog can hold up the
        // action until it is answered.
        ModalDriver driver;
        // Read before the move below, after which the vector's size can no longer be relied on.
        const size_t expected = answers.size();
        driver.WhenModals(std::move(answers));
        act(Window());
        Settle();
        // An action that skips one of its dialogs fails here, even if the request it sends happens
        // to be right.
        EXPECT_EQ(static_cast<size_t>(driver.Answered()), expected) << "dialogs answered";
    }
    // The one request other than the reload, as "METHOD target body".
    std::string ActionRequest() {
        // Every POST is appended without a separator, so a second, unwanted one makes the string
        // differ from the single request a test expects.
        std::string found;
        for (const auto& r : Service.Requests())
            if (r.Method == "POST") found += r.Method + " " + r.Target + " " + r.Body;
        return found;
    }
};

// All rows share one window. The fake service answers each reload with the same list, so item 11
// has its original title and note again for the next row, whatever an edit sent.
TEST_F(ItemActions, EveryActionAsTheUserAnswersIt) {
    struct Row {
        const char* name;
        std::function<void(TfrmMain&)> act;
        std::vector<Answer> answers;
        std::string request;  // empty: no call
        QString message;      // empty: the status line is hidden
        bool reloaded;
    };
    const auto complete = [](TfrmMain& w) { w.CompleteItem(11); };
    const auto snooze = [](TfrmMain& w) { w.SnoozeItem(11, "1d"); };
    const auto remove = [](TfrmMain& w) { w.DeleteItem(11); };
    const auto edit = [](TfrmMain& w) { w.EditItem(11); };
    // This action takes the item itself, where the others look it up by id. The first item is
    // number 11, so the expected target is the same.
    const auto effort = [](TfrmMain& w) { w.RecordProgress(w.Items()[0]); };
    const auto copy = [](TfrmMain& w) { w.CopyItem(11); };
    const auto calendar = [](TfrmMain& w) { w.CalendarItem(11); };
    const QString noted = "Noted. It is still on the list.";
    const QString sent = "Sent a copy to a@b.org. They cannot change it.";
    // The title sits between U+2068 and U+2069, the Unicode isolate marks, which keep a
    // right-to-left title from reordering the words around it. The comparison includes them.
    const QString finished = QString::fromUtf8("Finished \"\u2068<b>Pay</b> & file\u2069\".");
    const QString snoozed = QString::fromUtf8("Snoozed \"\u2068<b>Pay</b> & file\u2069\".");
    // The edit rows show that a title is trimmed, "  new title " becoming "new title", while a
    // note goes out as typed. A title left blank is dropped from the request, and cancelling the
    // title prompt ends the edit, but cancelling the note prompt still sends the title. For
    // effort, clicking block 3 and then 5 sends 5, not 8, and choosing none leaves the field out.
    // For a copy, the address is trimmed, and cancelling the message prompt sends the copy with an
    // empty message.
    const Row rows[] = {
        {"complete", complete, {}, R"(POST /api/v1/tasks/11/complete {})", finished, true},
        {"snooze", snooze, {}, R"(POST /api/v1/tasks/11/snooze { "duration" : "1d" })", snoozed, true},
        {"delete, yes", remove, {Choose(QMessageBox::Yes)}, "POST /api/v1/tasks/11/delete {}", "", true},
        {"delete, cancel", remove, {Choose(QMessageBox::Cancel)}, "", "", false},
        {"delete, escape", remove, {PressEscape()}, "", "", false},
        {"delete, close box", remove, {CloseBox()}, "", "", false},
        {"edit both",
         edit,
         {Type("  new title "), Type(" spaced ")},
         R"(POST /api/v1/tasks/11/update { "title" : "new title", "notes" : " spaced " })",
         "",
         true},
        {"edit, title emptied",
         edit,
         {Type("  "), Type("n")},
         R"(POST /api/v1/tasks/11/update { "notes" : "n" })",
         "",
         true},
        // Only what was changed is sent: a note changed elsewhere meanwhile stays.
        {"edit, note cancelled",
         edit,
         {Type("t2"), PressEscape()},
         R"(POST /api/v1/tasks/11/update { "title" : "t2" })",
         "",
         true},
        {"edit, nothing changed", edit, {Type("<b>Pay</b> & file"), Type("old note")}, "", "", false},
        {"edit, title cancelled", edit, {CloseBox()}, "", "", false},
        {"effort, 3 blocks",
         effort,
         {Effort({3}, "  calls ")},
         R"(POST /api/v1/tasks/11/progress { "note" : "calls", "blocks" : 3 })",
         noted,
         true},
        {"effort, 3 then 5",
         effort,
         {Effort({3, 5}, "")},
         R"(POST /api/v1/tasks/11/progress { "note" : "", "blocks" : 5 })",
         noted,
         true},
        {"effort, no blocks",
         effort,
         {Effort({}, "read up")},
         R"(POST /api/v1/tasks/11/progress { "note" : "read up" })",
         "Noted work on it. It is still on the list.",
         true},
        {"effort, cancelled", effort, {PressEscape()}, "", "", false},
        {"copy",
         copy,
         {Type(" a@b.org\t"), Type(" see you ")},
         R"(POST /api/v1/tasks/11/copy { "email" : "a@b.org", "message" : " see you " })",
         sent,
         false},
        {"copy, message cancelled",
         copy,
         {Type("a@b.org"), CloseBox()},
         R"(POST /api/v1/tasks/11/copy { "email" : "a@b.org", "message" : "" })",
         sent,
         false},
        {"copy, only spaces", copy, {Type("   ")}, "", "", false},
        {"copy, cancelled", copy, {PressEscape()}, "", "", false},
        {"calendar", calendar, {}, "", "Calendar files open from the email or the web for now.", false},
        {"edit, unknown item", [](TfrmMain& w) { w.EditItem(99); }, {}, "", "", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Clears what the previous row left in the status line, so an empty expected message means
        // that this row itself said nothing.
        Window().Say(QString(), false);
        Service.ClearRequests();
        Run(row.act, row.answers);
        EXPECT_EQ(ActionRequest(), row.request);
        // The requests were cleared just before the action, so the count is one for a row that
        // reloads and zero for one that sends nothing, and also for a copy, which leaves the list
        // as it is.
        EXPECT_EQ(Count("GET", "/api/v1/tasks"), row.reloaded ? 1u : 0u);
        EXPECT_EQ(Status(), row.message);
        // The colour is checked only where there is text. Each message in the table reports in the
        // success colour, including the calendar hint that sends no request.
        if (!row.message.isEmpty()) {
            EXPECT_EQ(StatusColour(), SuccessColour);
        }
    }
}

TEST_F(ItemActions, FailuresShowInRedAndARejectedTokenSignsOut) {
    // The service's own message is expected in the status line word for word.
    Service.Route("POST", "/api/v1/tasks/11/snooze", ScriptedReply::Json(422, R"({"message":"Not that long."})"));
    Window().SnoozeItem(11, "1d");
    Settle();
    EXPECT_EQ(Status(), "Not that long.");
    EXPECT_EQ(StatusColour(), DangerColour);
    EXPECT_EQ(Count("GET", "/api/v1/tasks"), 0u) << "no reload after a failure";

    Window().SetAwayMenu({nullptr, [] { return true; }});  // a tray can bring the window back
    // A 401 is treated differently from the 422 above: the stored account is removed, the window
    // hides and the status line asks for a new sign-in.
    Service.Route("POST", "/api/v1/tasks/11/copy", ScriptedReply::Json(401, "{}"));
    Run([](TfrmMain& w) { w.CopyItem(11); }, {Type("a@b.org"), Type("")});
    EXPECT_EQ(Status(), "This device was signed out. Sign in again.");
    EXPECT_EQ(Store->Count(), 0);
    EXPECT_FALSE(Window().isVisible());
}

TEST_F(ItemActions, EffortMessageGivesWayToAFailedReload) {
    // The route changes after SetUp has loaded the list, so there is still an item to act on and
    // only the reload after the effort fails. Its error has to replace the success message.
    Service.Route("GET", "/api/v1/tasks", ScriptedReply::Json(500, R"({"message":"Down for a moment."})"));
    Run([](TfrmMain& w) { w.RecordProgress(w.Items()[0]); }, {Effort({2}, "")});
    EXPECT_EQ(Status(), "Down for a moment.");
    EXPECT_EQ(StatusColour(), DangerColour);
}

TEST_F(ItemActions, PromptsShowTheItemAsTyped) {
    QString heading, value;
    // Both prompts are closed without being accepted. The lambdas write to locals by reference,
    // which is fine because Run returns only after the dialogs have been dealt with.
    Run([](TfrmMain& w) { w.EditItem(11); }, {[&](QWidget* w) {
            value = qobject_cast<QInputDialog*>(w)->textValue();
            w->close();
        }});
    EXPECT_EQ(value, "<b>Pay</b> & file");
    Run([](TfrmMain& w) { w.RecordProgress(w.Items()[0]); }, {[&](QWidget* w) {
            auto* label = w->findChild<QLabel*>("HeadingLabel");
            // The heading stays empty unless the label is set to plain text, so a label that could
            // interpret the markup fails even when its string matches.
            heading = label->textFormat() == Qt::PlainText ? label->text() : QString();
            w->close();
        }});
    EXPECT_EQ(heading, "<b>Pay</b> & file");
}

// An answer may hold two items of one id: each card's actions work on the
// card's own item.
TEST_F(ItemActions, EachCardActsOnItsOwnItem) {
    // Both tasks have id 5, so an action that searched the list by id would open "first" for
    // either card.
    Service.Route("GET", "/api/v1/tasks", ScriptedReply::Json(200, R"({"user":{"id":1,"email":"d@x.org"},
        "open_count":2,"tasks":[{"id":5,"ref":1,"title":"first"},{"id":5,"ref":2,"title":"second"}]})"));
    Window().LoadList();
    Settle();
    QString seen;
    // Entry 3 is Edit, after Done, Snooze and Add Effort. The prompt's starting text then tells
    // which of the two items was used.
    Run([](TfrmMain& w) { w.Cards()[1]->Menu()->actions()[3]->trigger(); }, {[&](QWidget* w) {
            seen = qobject_cast<QInputDialog*>(w)->textValue();
            w->close();
        }});
    EXPECT_EQ(seen, "second");
}

TEST_F(ItemActions, ACardWhoseMenuReloadsTheListStaysValidUntilItsHandlerReturns) {
    // QPointer becomes null when the card is destroyed, so the test can watch its lifetime without
    // touching freed memory.
    QPointer<TItemCard> card = Window().Cards()[1];
    QAction* done = card->Menu()->actions().first();
    // Done is an entry of the card's own menu, and completing the item reloads the list and
    // replaces the cards. Deleting the card at once would destroy the menu while its signal is
    // still being delivered.
    done->trigger();
    Settle();
    EXPECT_EQ(ActionRequest(), "POST /api/v1/tasks/12/complete {}");
    QTRY_VERIFY(card.isNull());  // released once its handler has returned
}

}  // namespace
