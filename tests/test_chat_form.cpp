// The chat window against a fake service; the refresh timer is driven by
// the test.
#include <memory>
#include <string>

#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>

#include <gtest/gtest.h>

#include "chat_form.h"
#include "list_window_fixture.h"
#include "modal_driver.h"
#include "text_utils.h"
#include "tovik_theme.h"
#include "ui_fixture.h"

using namespace tovik;
using namespace tovik::test;

namespace {

// Sam's name carries markup characters, to show that names are not read as HTML. Sam has no
// "online" and so counts as away. This string stands above kOpenRoom because Room() reads it while
// that constant is being initialised.
const std::string kPeople =
    R"("people":[{"name":"Dana","is_you":true,"online":true},{"name":"Sam <S&R>","is_host":true}])";

// The flags go in as bare "name":value pairs and must not be empty, or two commas would meet. The
// messages may be empty, which gives an empty list.
std::string Room(const std::string& flags, const std::string& messages) {
    return R"({"room":"Home chat",)" + flags + "," + kPeople + R"(,"messages":[)" + messages + "]}";
}

// One message of another person and one marked "mine", each with characters that HTML would treat
// specially.
const std::string kMessages =
    R"({"author":"Sam <S&R>","body":"<b>milk</b>?"},{"author":"Dana","body":"yes & eggs","mine":true})";
const std::string kOpenRoom = Room(R"("open":true,"can_post":true,"is_host":false)", kMessages);

// The empty TestBody makes the class concrete, so a test can also create it as a plain object.
// Nobody calls SetUp on such an object, and its test has to set the route itself.
class ChatWindow : public FormTest<TfrmChat> {
public:
    // The window loads the chat while it is being built, on the first Window() or Get(). A test
    // that wants another first answer replaces this route before either call.
    void SetUp() override { Service.Route("GET", "/api/v1/chat", ScriptedReply::Json(200, kOpenRoom)); }
    void TestBody() override {}
    QString Memo() { return Get<QPlainTextEdit>("MessageMemo")->toPlainText(); }
    QString Error() { return ShownText(Window(), "ErrorLabel"); }
    // Fires the refresh by hand, then waits until the busy bar is gone, so the new answer is on
    // screen when this returns. The real interval of five seconds plays no part.
    void Tick() {
        emit Window().RefreshTimer()->timeout({});
        WaitIdle(Window());
    }
};

// The same window, made afresh for each row of a table.
using ChatWindowTest = ChatWindow;

}  // namespace

TEST_F(ChatWindow, ShowsPeopleAndMessages) {
    Window().show();
    EXPECT_EQ(Window().windowTitle(), "Chat");
    EXPECT_EQ(Window().size(), QSize(460, 560));
    ExpectPlaced(Window(), {{"TitleLabel", {16, 14, 200, 28}},
                            {"RoomLabel", {16, 42, 300, 16}},
                            {"CloseButton", {348, 14, 90, 26}},
                            {"PeopleLabel", {16, 66, 422, 34}},
                            {"MessageMemo", {16, 104, 422, 372}},
                            {"ErrorLabel", {16, 480, 422, 16}},
                            {"MessageEdit", {16, 500, 330, 26}},
                            {"SendButton", {354, 500, 84, 26}}});
    // Text that comes from people stands between U+2068 and U+2069, the Unicode isolates, so a
    // right-to-left name cannot reorder what surrounds it. The expected strings contain these
    // invisible marks.
    EXPECT_EQ(ShownText(Window(), "RoomLabel"), QStringLiteral("\u2068Home chat\u2069"));
    // The filled circle marks who is online and the hollow one who is not; the number at the end
    // counts the online ones, here just the user.
    EXPECT_EQ(ShownText(Window(), "PeopleLabel"),
              QStringLiteral("\u25CF You   \u25CB \u2068Sam <S&R>\u2069 (host)      1 here now"));
    EXPECT_EQ(Get<QLabel>("PeopleLabel")->textFormat(), Qt::PlainText);
    // A message takes three lines: the author, the indented body and an empty line. "You" has no
    // isolates, being the program's own word and not a name from the service.
    EXPECT_EQ(
        Memo(),
        QStringLiteral("\u2068Sam <S&R>\u2069\n    \u2068<b>milk</b>?\u2069\n\nYou\n    \u2068yes & eggs\u2069\n\n"));
    EXPECT_EQ(Get<QPlainTextEdit>("MessageMemo")->textCursor().position(), Memo().size()) << "caret at the end";
    // The room says "is_host":false, and the switch for the chat is shown to the host.
    EXPECT_TRUE(Get<QWidget>("ToggleButton")->isHidden());
    EXPECT_EQ(ShownText(Window(), "ErrorLabel"), "");
    EXPECT_EQ(Get<QLineEdit>("MessageEdit")->placeholderText(), "Say something to the others");
    EXPECT_EQ(Window().RefreshTimer()->interval(), 5000);
    EXPECT_TRUE(Window().RefreshTimer()->isActive());
    SaveScreenshot(Window(), "chat");
}

TEST_F(ChatWindow, SendTrimsAndShowsTheReturnedRoomAtOnce) {
    Window().show();
    Service.Route("POST", "/api/v1/chat",
                  ScriptedReply::Json(200, Room(R"("open":true,"can_post":true)", R"({"body":"hi","mine":true})")));
    Get<QLineEdit>("MessageEdit")->setText("   ");
    QTest::keyClick(Get<QLineEdit>("MessageEdit"), Qt::Key_Return);
    // The one request is the load made while the window was built.
    EXPECT_EQ(Service.RequestCount(), 1u) << "only spaces sends nothing";
    EXPECT_EQ(Get<QLineEdit>("MessageEdit")->text(), "   ");

    Get<QLineEdit>("MessageEdit")->setText(" \thi \n");
    QTest::keyClick(Get<QLineEdit>("MessageEdit"), Qt::Key_Return);
    WaitIdle(Window());
    // Compared as exact text, so the spacing of the JSON writer counts as well as the trimmed
    // value.
    EXPECT_EQ(Service.Last().Body, R"({ "body" : "hi" })");
    EXPECT_EQ(Get<QLineEdit>("MessageEdit")->text(), "");
    // The GET route still answers with Sam's messages, so this text can only come from the answer
    // to the POST.
    EXPECT_EQ(Memo(), QStringLiteral("You\n    \u2068hi\u2069\n\n"));

    Service.Route("POST", "/api/v1/chat", ScriptedReply::Json(500, R"({"message":"Not now."})"));
    Get<QLineEdit>("MessageEdit")->setText("again");
    Get<QPushButton>("SendButton")->click();
    WaitIdle(Window());
    EXPECT_EQ(ShownText(Window(), "ErrorLabel"), "Not now.");
    EXPECT_EQ(Get<QLineEdit>("MessageEdit")->text(), "again") << "a failure keeps the text";
}

TEST_F(ChatWindow, ChatOffDisablesWritingWithTheNoticeInRed) {
    // Builds the window with the open room first, so that the closed room arrives as a refresh
    // while a draft is there.
    Window();
    Get<QLineEdit>("MessageEdit")->setText("half typed");
    Service.Route("GET", "/api/v1/chat", ScriptedReply::Json(200, Room(R"("open":false,"can_post":false)", kMessages)));
    Tick();
    EXPECT_FALSE(Get<QWidget>("MessageEdit")->isEnabled());
    EXPECT_FALSE(Get<QWidget>("SendButton")->isEnabled());
    EXPECT_EQ(ShownText(Window(), "ErrorLabel"), "The host has turned chat off. What was said stays readable.");
    EXPECT_EQ(TextColour(Window(), "ErrorLabel"), DangerColour);
    // Two messages of three lines each end in six line breaks.
    EXPECT_EQ(Memo().count("\n"), 6) << "the messages stay readable";
    EXPECT_EQ(Get<QLineEdit>("MessageEdit")->text(), "half typed") << "a refresh never touches the text";
}

TEST_F(ChatWindow, AFailureLongerThanItsLineIsCutThereAndWholeInTheTooltip) {
    const std::string message(120, 'x');
    Service.Route("GET", "/api/v1/chat", ScriptedReply::Json(503, R"({"message":")" + message + R"("})"));
    // This first Get() builds the window, so the failing route above has to be set before it.
    auto* line = Get<QLabel>("ErrorLabel");
    EXPECT_TRUE(line->text().endsWith(QStringLiteral("\u2026")));
    // Measured with the label's own font, so the check holds with whichever font the test machine
    // has.
    EXPECT_LE(QFontMetrics(line->font()).horizontalAdvance(line->text()), line->width());
    EXPECT_EQ(line->toolTip(), PlainToolTip(QString::fromStdString(message)));
    // A screen reader gets the whole message, not the one cut to fit the line.
    EXPECT_EQ(line->accessibleName(), QString::fromStdString(message));
}

TEST_F(ChatWindow, HostTurnsChatOffAndOn) {
    Service.Route("GET", "/api/v1/chat", ScriptedReply::Json(200, Room(R"("open":true,"is_host":true)", "")));
    Window();
    ASSERT_FALSE(Get<QWidget>("ToggleButton")->isHidden());
    EXPECT_EQ(Get<QPushButton>("ToggleButton")->text(), "Turn chat off");
    // Set before the click, so that the window finds the chat closed when it loads the room again.
    Service.Route("GET", "/api/v1/chat", ScriptedReply::Json(200, Room(R"("open":false,"is_host":true)", "")));
    Get<QPushButton>("ToggleButton")->click();
    WaitIdle(Window());
    // Request 0 is the load during building and request 1 the one sent by the click.
    EXPECT_EQ(Service.Requests()[1].Body, R"({ "enabled" : false })");
    EXPECT_EQ(Get<QPushButton>("ToggleButton")->text(), "Turn chat on");
    Get<QPushButton>("ToggleButton")->click();
    WaitIdle(Window());
    // The button sends the opposite of the state on screen. The room was last shown closed, so
    // this click asks for true; index 3 allows for the one request between the two clicks.
    EXPECT_EQ(Service.Requests()[3].Body, R"({ "enabled" : true })");
}

TEST_F(ChatWindow, AFailedFirstLoadShowsItsMessageUntilAGoodTick) {
    Service.Route("GET", "/api/v1/chat", ScriptedReply::Json(503, R"({"message":"Chat is resting."})"));
    Window();
    // With no messages on screen yet, the service's message stands alone, without the warning that
    // messages may be old.
    EXPECT_EQ(ShownText(Window(), "ErrorLabel"), "Chat is resting.");
    EXPECT_TRUE(Get<QWidget>("MessageEdit")->isEnabled()) << "nothing has disabled writing yet";
    Service.Route("GET", "/api/v1/chat", ScriptedReply::Json(200, kOpenRoom));
    Tick();
    EXPECT_EQ(ShownText(Window(), "ErrorLabel"), "");
    EXPECT_FALSE(Memo().isEmpty());
}

// One failed refresh with messages on screen changes nothing; the second in
// a row says the messages may be old, and the first good one takes it back.
TEST(ChatWindowFailures, FromTheSecondFailedRefreshTheMessagesMayBeOutOfDate) {
    struct Row {
        const char* name;
        ScriptedReply failure;
        QString notice;
    };
    const Row rows[] = {
        {"an error answer", ScriptedReply::Json(500, R"({"message":"Oops."})"),
         "The messages may be out of date: Oops."},
        {"the answer lost", ScriptedReply::Failing(ScriptedReply::Fault::CloseBeforeAnswer),
         "The messages may be out of date: Tovik did not answer."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new window for each row, because the count of failures in a row must start at zero.
        // SetUp does not run for it, hence the route on the next line.
        ChatWindowTest test;
        test.Service.Route("GET", "/api/v1/chat", ScriptedReply::Json(200, kOpenRoom));
        // Reading the memo builds the window and completes the good first load; only then may the
        // route turn to failure.
        const QString before = test.Memo();
        test.Service.Route("GET", "/api/v1/chat", row.failure);
        test.Tick();
        EXPECT_EQ(test.Memo(), before);
        EXPECT_EQ(test.Error(), "") << "one failure goes unsaid";
        test.Tick();
        EXPECT_EQ(test.Error(), row.notice);
        EXPECT_EQ(test.Memo(), before) << "the messages stay readable";
        test.Tick();
        // A third failure leaves the notice as it was and does not put its opening words in front
        // a second time.
        EXPECT_EQ(test.Error(), row.notice);
        test.Service.Route("GET", "/api/v1/chat", ScriptedReply::Json(200, kOpenRoom));
        test.Tick();
        EXPECT_EQ(test.Error(), "") << "a good refresh takes it back";
        test.Service.Route("GET", "/api/v1/chat", row.failure);
        test.Tick();
        // Traced through the row: failures one, two and three show nothing, the notice and the
        // notice; the good answer clears it; the next failure is number one again and shows
        // nothing.
        EXPECT_EQ(test.Error(), "") << "the count starts again";
    }
}

TEST_F(ChatWindow, ARejectedTokenInARefreshSignsTheAccountOut) {
    Window();
    // The spy has to be connected before the refresh, or it would miss the signal.
    QSignalSpy signedOut(&Session(), &TAccountSession::SignedOut);
    Service.Route("GET", "/api/v1/chat", ScriptedReply::Json(401, R"({"message":"Signed out."})"));
    // Fired directly and not through Tick(), so the second timeout comes without waiting for the
    // first answer. Even so, exactly one sign-out is expected.
    for (int tick = 0; tick < 2; ++tick) emit Window().RefreshTimer()->timeout({});
    EXPECT_TRUE(WaitFor([&] { return signedOut.count() == 1; }));
    EXPECT_EQ(Error(), "") << "the session tells it, not the chat";
}

TEST_F(ChatWindow, ARefreshKeepsAReaderWhoScrolledUp) {
    std::string many;
    // Sixty messages of three lines overflow the box, so there is something to scroll. A comma
    // goes before each message but the first.
    for (int i = 0; i < 60; ++i)
        many += std::string(i ? "," : "") + R"({"author":"Sam","body":"line )" + std::to_string(i) + "\"}";
    Service.Route("GET", "/api/v1/chat", ScriptedReply::Json(200, Room(R"("open":true)", many)));
    Window().show();
    QScrollBar* bar = Get<QPlainTextEdit>("MessageMemo")->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 10);
    EXPECT_EQ(bar->value(), bar->maximum()) << "the newest message in view";

    bar->setValue(3);
    Service.Route("GET", "/api/v1/chat",
                  ScriptedReply::Json(200, Room(R"("open":true)", many + R"(,{"author":"Sam","body":"new"})")));
    Tick();
    EXPECT_EQ(bar->value(), 3) << "a reader who scrolled up stays put";
    // Without this the kept position would prove little: the refresh did add the message, below
    // what the reader sees.
    EXPECT_TRUE(Memo().endsWith(QStringLiteral("    \u2068new\u2069\n\n")));

    // Back at the bottom. The next answer has "newer" in the place of "new", so it does not
    // continue the shown room, and the box still has to end at its last line.
    bar->setValue(bar->maximum());
    Service.Route("GET", "/api/v1/chat",
                  ScriptedReply::Json(200, Room(R"("open":true)", many + R"(,{"author":"Sam","body":"newer"})")));
    Tick();
    EXPECT_EQ(bar->value(), bar->maximum()) << "at the end, the box follows new messages";
}

TEST_F(ChatWindow, TheTimerStopsWhenTheWindowCloses) {
    ModalDriver driver;
    bool activeWhileOpen = false;
    QTimer* timer = nullptr;
    // Registered before Open(), which does not return until the dialog has closed. The callback
    // then runs while the dialog is up.
    driver.WhenModal([&](QWidget* w) {
        timer = w->findChild<QTimer*>("RefreshTimer");
        activeWhileOpen = timer->isActive();
        w->findChild<QPushButton*>("CloseButton")->click();
        // Checked inside the callback, right after the click, while the window and its timer still
        // exist.
        EXPECT_FALSE(timer->isActive());
    });
    QString draft;
    TfrmChat::Open(nullptr, Session(), draft);
    // Had the callback not run, the expectations inside it would have been skipped in silence.
    EXPECT_TRUE(driver.Ran());
    EXPECT_TRUE(activeWhileOpen);
}

TEST_F(ListWindow, ChatButtonOpensTheChatWindow) {
    Service.Route("GET", "/api/v1/chat", ScriptedReply::Json(200, R"({"exists":true,"room":"Home chat"})"));
    Window().show();
    Load();
    // Taken after the list has loaded, so that any further request for tasks must come from
    // opening or closing the chat.
    const size_t loads = Count("GET", "/api/v1/tasks");
    ModalDriver driver;
    QString title;
    driver.WhenModal([&](QWidget* w) {
        // Copied while the dialog exists, for use after it has closed.
        title = w->windowTitle();
        w->close();
    });
    Get<QPushButton>("ChatButton")->click();
    EXPECT_TRUE(driver.Ran());
    EXPECT_EQ(title, "Chat");
    EXPECT_EQ(Count("GET", "/api/v1/tasks"), loads) << "the list is not reloaded after chat";
}

namespace {

// Numbers the bodies from first to first + count − 1: Messages(0, 3) gives m0, m1 and m2. The
// number is appended to a given body too.
std::string Messages(int first, int count, const std::string& body = "m") {
    std::string list;
    for (int i = first; i < first + count; ++i)
        list += std::string(i > first ? "," : "") + R"({"author":"Sam","body":")" + body + std::to_string(i) + "\"}";
    return list;
}

// The whole line has to match, with its indentation and isolate marks. If there is no such line
// the block returned is invalid, so callers check isValid() before they change it.
QTextBlock BlockWithText(QPlainTextEdit* memo, const QString& text) {
    for (QTextBlock block = memo->document()->begin(); block.isValid(); block = block.next())
        if (block.text() == text) return block;
    return {};
}

}  // namespace

// Writing switched off by a refresh while the user types: the focus goes
// where Space and Return press nothing, the draft stays, and the line gets
// the focus back when writing is allowed again.
TEST_F(ChatWindow, WritingSwitchedOffMidDraftKeepsTheDraftAndPressesNothing) {
    Service.Route("GET", "/api/v1/chat",
                  ScriptedReply::Json(200, Room(R"("open":true,"can_post":true,"is_host":true)", kMessages)));
    Window().show();
    // Focus goes to a control only in an active window, so the test activates it and waits before
    // it asserts who has the focus.
    QApplication::setActiveWindow(&Window());
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Window()));
    auto* edit = Get<QLineEdit>("MessageEdit");
    ASSERT_TRUE(edit->hasFocus());
    QTest::keyClicks(edit, "half typed");
    Service.Route("GET", "/api/v1/chat",
                  ScriptedReply::Json(200, Room(R"("open":false,"can_post":false,"is_host":true)", kMessages)));
    Tick();
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    // Space presses a focused button, so the focus must not land on one when the line is disabled.
    EXPECT_FALSE(qobject_cast<QAbstractButton*>(focused)) << focused->objectName().toStdString();
    // Drops the loads so far, so that the count of zero below speaks for the three keys alone.
    Service.ClearRequests();
    // The focus is asked for anew at each key, as an earlier key could have moved it.
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Space})
        QTest::keyClick(QApplication::focusWidget(), key);
    EXPECT_TRUE(Window().isVisible()) << "no key closed the window";
    EXPECT_EQ(Service.RequestCount(), 0u) << "no key pressed a button";
    EXPECT_EQ(edit->text(), "half typed");

    Service.Route("GET", "/api/v1/chat",
                  ScriptedReply::Json(200, Room(R"("open":true,"can_post":true,"is_host":true)", kMessages)));
    Tick();
    EXPECT_TRUE(edit->hasFocus()) << "back to the draft";
    // The typed text has to land behind the draft. If the returning focus selected the whole line,
    // these keys would replace it.
    QTest::keyClicks(edit, " on");
    EXPECT_EQ(edit->text(), "half typed on");
}

// A room of many messages: the newest thousand on screen, a refresh appends
// only what is new, and a word longer than the line breaks anywhere.
TEST_F(ChatWindow, ManyMessagesShowTheNewestThousandAndAppendOnlyWhatIsNew) {
    Service.Route("GET", "/api/v1/chat", ScriptedReply::Json(200, Room(R"("open":true)", Messages(0, 1500))));
    Window().show();
    auto* memo = Get<QPlainTextEdit>("MessageMemo");
    // 1000 messages × 3 lines + 1 = 3001. Of 1500 messages the first 500 are left out, so the box
    // starts at m500.
    EXPECT_EQ(memo->blockCount(), 3001) << "a thousand messages of three lines, and the last empty line";
    EXPECT_TRUE(Memo().startsWith(QStringLiteral("\u2068Sam\u2069\n    \u2068m500\u2069\n")));

    // m900 is among the newest thousand both before and after the refresh, so its block can
    // survive.
    QTextBlock kept = BlockWithText(memo, QStringLiteral("    \u2068m900\u2069"));
    ASSERT_TRUE(kept.isValid());
    kept.setUserState(7);  // a rebuilt box would lose this mark
    Service.Route("GET", "/api/v1/chat", ScriptedReply::Json(200, Room(R"("open":true)", Messages(0, 1502))));
    Tick();
    EXPECT_EQ(BlockWithText(memo, QStringLiteral("    \u2068m900\u2069")).userState(), 7) << "not rebuilt";
    EXPECT_EQ(memo->blockCount(), 3001);
    // With 1502 messages the newest thousand are m502 to m1501: two were appended at the end and
    // two dropped at the top, and the number of lines stays the same.
    EXPECT_TRUE(Memo().startsWith(QStringLiteral("\u2068Sam\u2069\n    \u2068m502\u2069\n")));
    EXPECT_TRUE(Memo().endsWith(QStringLiteral("    \u2068m1501\u2069\n\n")));

    Service.Route("GET", "/api/v1/chat",
                  ScriptedReply::Json(200, Room(R"("open":true)", Messages(0, 1, std::string(20000, 'w')))));
    Tick();
    // One message makes 3 + 1 = 4 lines.
    EXPECT_EQ(memo->blockCount(), 4) << "a room that does not continue the shown one is shown anew";
    // Blocks count from 0: the author is block 0 and the long body block 1.
    QTextBlock word = memo->document()->findBlockByNumber(1);
    // Called for its effect: asking for the rectangle makes the layout of this block happen, and
    // without it the line count could still be empty.
    memo->document()->documentLayout()->blockBoundingRect(word);
    EXPECT_GT(word.layout()->lineCount(), 10) << "the long word breaks";
    EXPECT_EQ(memo->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
}
