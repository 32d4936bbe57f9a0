// The crossed-off window against a fake service.
#include <memory>
#include <string>

#include <QInputDialog>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "done_form.h"
#include "list_window_fixture.h"
#include "modal_driver.h"
#include "tovik_theme.h"
#include "ui_fixture.h"

using namespace tovik;
using namespace tovik::test;

namespace {

// Drives the crossed-off window against scripted replies and checks what it shows and which
// requests it sends. SetUp only registers the default answer; the window is made and loads at its
// first use in a test, so a route set before that decides the first load. Setting a route again
// replaces its answer for later loads. The tests pick rows by position and then look for the
// matching item id in the request.
const std::string kDoneTarget = "/api/v1/tasks/done?limit=100";

// The total is given apart from the tasks, so a test can make the two disagree. The tasks are JSON
// objects joined by commas, without the brackets.
std::string DoneAnswer(int total, const std::string& tasks) {
    return R"({"total":)" + std::to_string(total) + R"(,"tasks":[)" + tasks + "]}";
}

// Row 0 is id 5 without a note; row 1 is id 6 with a note and markup characters in its title. The
// tests rely on this order.
const std::string kTwoDone = DoneAnswer(
    2, R"({"id":5,"ref":12,"title":"Call the bank"},{"id":6,"ref":13,"title":"<i>Pay</i> & go","notes":"paid"})");

class DoneWindow : public FormTest<TfrmDone> {
protected:
    void SetUp() override { Service.Route("GET", kDoneTarget, ScriptedReply::Json(200, kTwoDone)); }
    QListWidget* List() { return Get<QListWidget>("ItemList"); }
    QStringList Rows() {
        QStringList rows;
        for (int i = 0; i < List()->count(); ++i) rows << List()->item(i)->text();
        return rows;
    }
    // Callers check requests and rows straight after a click, so the work it starts has to be
    // finished before this returns.
    void Click(const char* button) {
        Get<QPushButton>(button)->click();
        Settle();
    }
};

}  // namespace

TEST_F(DoneWindow, ShowsEachFinishedItemWithItsNote) {
    Window().show();
    EXPECT_EQ(Window().windowTitle(), "Crossed off");
    EXPECT_EQ(Window().size(), QSize(520, 520));
    // Each entry is x, y, width and height. The list and the close button end at the same right
    // edge: 16 + 486 and 402 + 100 are both 502.
    ExpectPlaced(Window(), {{"TitleLabel", {16, 14, 300, 28}},
                            {"CountLabel", {16, 44, 300, 16}},
                            {"ItemList", {16, 70, 486, 356}},
                            {"NoteButton", {16, 438, 150, 28}},
                            {"PutBackButton", {174, 438, 160, 28}},
                            {"CloseButton", {402, 438, 100, 28}},
                            {"ErrorLabel", {16, 474, 486, 16}}});
    EXPECT_EQ(ShownText(Window(), "CountLabel"), "2 finished");
    // The escapes around title and note are Unicode's first strong isolate and its closing mark,
    // which keep right-to-left text from reordering the rest of the row. The markup has to appear
    // as typed, not as italics.
    EXPECT_EQ(Rows(), (QStringList{QStringLiteral("#12  \u2068Call the bank\u2069"),
                                   QStringLiteral("#13  \u2068<i>Pay</i> & go\u2069     \u2014 \u2068paid\u2069")}));
    EXPECT_EQ(ShownText(Window(), "ErrorLabel"), "");
    SaveScreenshot(Window(), "crossed-off");
}

TEST_F(DoneWindow, ShowsTheServiceTotalAndOnlyTheFirstHundred) {
    std::string tasks;
    for (int i = 1; i <= 100; ++i)
        tasks += (i > 1 ? "," : "") + std::string(R"({"id":)") + std::to_string(i) + R"(,"ref":1,"title":"t"})";
    Service.Route("GET", kDoneTarget, ScriptedReply::Json(200, DoneAnswer(250, tasks)));
    EXPECT_EQ(ShownText(Window(), "CountLabel"), "250 finished");
    EXPECT_EQ(List()->count(), 100);
    EXPECT_EQ(Service.RequestCount(), 1u) << "one request, no paging";
}

TEST_F(DoneWindow, ButtonsDoNothingWithoutASelection) {
    Window();
    // Drops the opening load, so the zero below speaks of the two clicks alone.
    Service.ClearRequests();
    ModalDriver driver;
    // Closes a prompt that opens against expectation, so the test fails instead of hanging in it.
    driver.WhenModal([](QWidget* w) { w->close(); });
    Click("NoteButton");
    Click("PutBackButton");
    EXPECT_EQ(Service.RequestCount(), 0u);
    EXPECT_FALSE(driver.Ran()) << "no prompt opened";
    QCoreApplication::processEvents();
}

TEST_F(DoneWindow, NoteIsSentAsTypedAndTheListReloads) {
    List()->setCurrentRow(1);
    QString caption, prompt, value;
    ModalDriver driver;
    // One handler for each prompt, in order: the first notes what it sees and cancels, the second
    // empties the text and accepts.
    driver.WhenModals({[&](QWidget* w) {
                           auto* d = qobject_cast<QInputDialog*>(w);
                           caption = d->windowTitle();
                           prompt = d->labelText();
                           value = d->textValue();
                           d->reject();
                       },
                       [](QWidget* w) {
                           qobject_cast<QInputDialog*>(w)->setTextValue("");
                           qobject_cast<QInputDialog*>(w)->accept();
                       }});
    Service.ClearRequests();
    Click("NoteButton");
    EXPECT_EQ(Service.RequestCount(), 0u) << "cancelled: no call";
    EXPECT_EQ(caption, "Note");
    EXPECT_EQ(prompt, "<i>Pay</i> & go");
    EXPECT_EQ(value, "paid");

    Service.Route("GET", kDoneTarget,
                  ScriptedReply::Json(200, DoneAnswer(2, R"({"id":6,"ref":13,"title":"<i>Pay</i> & go"})")));
    // The cancelled prompt caused no reload, so the list still has both rows and row 1 is still id
    // 6.
    List()->setCurrentRow(1);
    Click("NoteButton");
    EXPECT_EQ(driver.Answered(), 2);
    ASSERT_EQ(Count("POST", "/api/v1/tasks/6/update"), 1u);
    // The first click sent nothing, so the first recorded request is the update. An emptied note
    // travels as an empty string; leaving the field out would not tell the service to clear it.
    EXPECT_EQ(Service.Requests()[0].Body, R"({ "notes" : "" })");
    EXPECT_EQ(Count("GET", kDoneTarget), 1u);
    EXPECT_EQ(Rows(), QStringList{QStringLiteral("#13  \u2068<i>Pay</i> & go\u2069")})
        << "no note part once it is empty";
}

TEST_F(DoneWindow, PutBackReopensAndReloads) {
    List()->setCurrentRow(0);
    Service.ClearRequests();
    // Set before the click, so the reload that follows the reopen finds id 5 gone.
    Service.Route("GET", kDoneTarget, ScriptedReply::Json(200, DoneAnswer(1, R"({"id":6,"ref":13,"title":"x"})")));
    Click("PutBackButton");
    EXPECT_EQ(Count("POST", "/api/v1/tasks/5/reopen"), 1u);
    EXPECT_EQ(Rows(), QStringList{QStringLiteral("#13  \u2068x\u2069")});
    EXPECT_EQ(ShownText(Window(), "CountLabel"), "1 finished");
}

TEST_F(DoneWindow, FailuresShowInRedUntilTheNextGoodLoad) {
    Window();
    Service.Route("POST", "/api/v1/tasks/5/reopen", ScriptedReply::Json(500, R"({"message":"Try later."})"));
    List()->setCurrentRow(0);
    Click("PutBackButton");
    // The list route still gives a good answer here, so a reload after the failed reopen would
    // have wiped this message.
    EXPECT_EQ(ShownText(Window(), "ErrorLabel"), "Try later.");
    EXPECT_EQ(TextColour(Window(), "ErrorLabel"), DangerColour);

    Service.Route("GET", kDoneTarget, ScriptedReply::Json(503, R"({"message":"Down."})"));
    Window().LoadItems();
    WaitIdle(Window());
    EXPECT_EQ(ShownText(Window(), "ErrorLabel"), "Down.");
    EXPECT_EQ(List()->count(), 2) << "the rows stay";

    Service.Route("GET", kDoneTarget, ScriptedReply::Json(200, kTwoDone));
    Window().LoadItems();
    WaitIdle(Window());
    EXPECT_EQ(ShownText(Window(), "ErrorLabel"), "");
}

TEST_F(DoneWindow, AFailedFirstLoadOpensEmpty) {
    Service.Route("GET", kDoneTarget, ScriptedReply::Json(500, R"({"message":"Down."})"));
    EXPECT_EQ(ShownText(Window(), "ErrorLabel"), "Down.");
    // After a failed first load the count stays blank, which keeps "not known" apart from "0
    // finished".
    EXPECT_EQ(ShownText(Window(), "CountLabel"), "");
    EXPECT_EQ(List()->count(), 0);
}

TEST_F(ListWindow, CrossedOffOpensModallyAndTheListReloadsAfterClose) {
    Window().show();
    Load();
    Service.Route("GET", "/api/v1/tasks/done?limit=100", ScriptedReply::Json(200, R"({"total":0,"tasks":[]})"));
    // Taken after the first load, so the check at the end counts only what closing the window
    // causes. The finished list has a different target and is not part of it.
    const size_t loads = Count("GET", "/api/v1/tasks");
    ModalDriver driver;
    QString title;
    driver.WhenModal([&](QWidget* w) {
        title = w->windowTitle();
        w->findChild<QPushButton*>("CloseButton")->click();
    });
    Get<QPushButton>("DoneButton")->click();
    EXPECT_TRUE(driver.Ran());  // the window opens without a loop of its own
    Settle();
    EXPECT_EQ(title, "Crossed off");
    EXPECT_EQ(Count("GET", "/api/v1/tasks"), loads + 1);
}

TEST_F(DoneWindow, AnAnswerLongerThanAskedForShowsWhatWasAskedFor) {
    std::string tasks;
    for (int i = 0; i < 150; ++i)
        tasks += std::string(i ? "," : "") + R"({"id":)" + std::to_string(i + 1) + R"(,"ref":1,"title":"t"})";
    Service.Route("GET", kDoneTarget, ScriptedReply::Json(200, DoneAnswer(150, tasks)));
    EXPECT_EQ(List()->count(), 100);
    // The items the window keeps are cut to 100 as well, not just the rows, while the count label
    // still shows the service's total of 150.
    EXPECT_EQ(Window().Items().size(), 100u);
    EXPECT_EQ(ShownText(Window(), "CountLabel"), "150 finished");
}
