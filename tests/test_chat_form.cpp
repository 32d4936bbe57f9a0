// The chat window against a fake service; the refresh timer is driven by
// the test.
#include <memory>
#include <string>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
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

const std::string kPeople =
    R"("people":[{"name":"Dana","is_you":true,"online":true},{"name":"Sam <S&R>","is_host":true}])";

std::string Room(const std::string& flags, const std::string& messages) {
    return R"({"room":"Home chat",)" + flags + "," + kPeople + R"(,"messages":[)" + messages + "]}";
}

const std::string kMessages =
    R"({"author":"Sam <S&R>","body":"<b>milk</b>?"},{"author":"Dana","body":"yes & eggs","mine":true})";
const std::string kOpenRoom = Room(R"("open":true,"can_post":true,"is_host":false)", kMessages);

class ChatWindow : public ::testing::Test, public WindowFixture {
protected:
    void SetUp() override { Service.Route("GET", "/api/v1/chat", ScriptedReply::Json(200, kOpenRoom)); }
    TfrmChat& Window() {
        if (!Window_) Window_ = std::make_unique<TfrmChat>(nullptr, Api, "tok");
        return *Window_;
    }
    template <class T>
    T* Get(const char* name) {
        return Child<T>(Window(), name);
    }
    QString Memo() { return Get<QPlainTextEdit>("MessageMemo")->toPlainText(); }
    void Tick() { emit Window().RefreshTimer()->timeout({}); }
    std::unique_ptr<TfrmChat> Window_;
};

}  // namespace

TEST_F(ChatWindow, ShowsPeopleAndMessages) {
    Window().show();
    EXPECT_EQ(Window().windowTitle(), "Chat");
    EXPECT_EQ(Window().size(), QSize(460, 560));
    ExpectPlaced(Window(), {{"TitleLabel", {16, 14, 200, 28}},  {"RoomLabel", {16, 42, 300, 16}},
                  {"CloseButton", {348, 14, 90, 26}}, {"PeopleLabel", {16, 66, 422, 34}},
                  {"MessageMemo", {16, 104, 422, 372}}, {"ErrorLabel", {16, 480, 422, 16}},
                  {"MessageEdit", {16, 500, 330, 26}}, {"SendButton", {354, 500, 84, 26}}});
    EXPECT_EQ(ShownText(Window(), "RoomLabel"), "Home chat");
    EXPECT_EQ(ShownText(Window(), "PeopleLabel"),
              QStringLiteral("\u25CF You   \u25CB Sam <S&R> (host)      1 here now"));
    EXPECT_EQ(Get<QLabel>("PeopleLabel")->textFormat(), Qt::PlainText);
    EXPECT_EQ(Memo(), "Sam <S&R>\n    <b>milk</b>?\n\nYou\n    yes & eggs\n\n");
    EXPECT_EQ(Get<QPlainTextEdit>("MessageMemo")->textCursor().position(), Memo().size()) << "caret at the end";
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
    EXPECT_EQ(Service.RequestCount(), 1u) << "only spaces sends nothing";
    EXPECT_EQ(Get<QLineEdit>("MessageEdit")->text(), "   ");

    Get<QLineEdit>("MessageEdit")->setText(" \thi \n");
    QTest::keyClick(Get<QLineEdit>("MessageEdit"), Qt::Key_Return);
    EXPECT_EQ(Service.Last().Body, R"({ "body" : "hi" })");
    EXPECT_EQ(Get<QLineEdit>("MessageEdit")->text(), "");
    EXPECT_EQ(Memo(), "You\n    hi\n\n");

    Service.Route("POST", "/api/v1/chat", ScriptedReply::Json(500, R"({"message":"Not now."})"));
    Get<QLineEdit>("MessageEdit")->setText("again");
    Get<QPushButton>("SendButton")->click();
    EXPECT_EQ(ShownText(Window(), "ErrorLabel"), "Not now.");
    EXPECT_EQ(Get<QLineEdit>("MessageEdit")->text(), "again") << "a failure keeps the text";
}

TEST_F(ChatWindow, ChatOffDisablesWritingWithTheNoticeInRed) {
    Window();
    Get<QLineEdit>("MessageEdit")->setText("half typed");
    Service.Route("GET", "/api/v1/chat", ScriptedReply::Json(200, Room(R"("open":false,"can_post":false)", kMessages)));
    Tick();
    EXPECT_FALSE(Get<QWidget>("MessageEdit")->isEnabled());
    EXPECT_FALSE(Get<QWidget>("SendButton")->isEnabled());
    EXPECT_EQ(ShownText(Window(), "ErrorLabel"), "The host has turned chat off. What was said stays readable.");
    EXPECT_EQ(TextColour(Window(), "ErrorLabel"), DangerColour);
    EXPECT_EQ(Memo().count("\n"), 6) << "the messages stay readable";
    EXPECT_EQ(Get<QLineEdit>("MessageEdit")->text(), "half typed") << "a refresh never touches the text";
}

TEST_F(ChatWindow, AFailureLongerThanItsLineIsCutThereAndWholeInTheTooltip) {
    const std::string message(120, 'x');
    Service.Route("GET", "/api/v1/chat", ScriptedReply::Json(503, R"({"message":")" + message + R"("})"));
    auto* line = Get<QLabel>("ErrorLabel");
    EXPECT_TRUE(line->text().endsWith(QStringLiteral("\u2026")));
    EXPECT_LE(QFontMetrics(line->font()).horizontalAdvance(line->text()), line->width());
    EXPECT_EQ(line->toolTip(), PlainToolTip(QString::fromStdString(message)));
    EXPECT_EQ(line->accessibleName(), QString::fromStdString(message));
}

TEST_F(ChatWindow, HostTurnsChatOffAndOn) {
    Service.Route("GET", "/api/v1/chat", ScriptedReply::Json(200, Room(R"("open":true,"is_host":true)", "")));
    Window();
    ASSERT_FALSE(Get<QWidget>("ToggleButton")->isHidden());
    EXPECT_EQ(Get<QPushButton>("ToggleButton")->text(), "Turn chat off");
    Service.Route("GET", "/api/v1/chat", ScriptedReply::Json(200, Room(R"("open":false,"is_host":true)", "")));
    Get<QPushButton>("ToggleButton")->click();
    EXPECT_EQ(Service.Requests()[1].Body, R"({ "enabled" : false })");
    EXPECT_EQ(Get<QPushButton>("ToggleButton")->text(), "Turn chat on");
    Get<QPushButton>("ToggleButton")->click();
    EXPECT_EQ(Service.Requests()[3].Body, R"({ "enabled" : true })");
}

TEST_F(ChatWindow, AFailedFirstLoadShowsItsMessageUntilAGoodTick) {
    Service.Route("GET", "/api/v1/chat", ScriptedReply::Json(503, R"({"message":"Chat is resting."})"));
    Window();
    EXPECT_EQ(ShownText(Window(), "ErrorLabel"), "Chat is resting.");
    EXPECT_TRUE(Get<QWidget>("MessageEdit")->isEnabled()) << "nothing has disabled writing yet";
    Service.Route("GET", "/api/v1/chat", ScriptedReply::Json(200, kOpenRoom));
    Tick();
    EXPECT_EQ(ShownText(Window(), "ErrorLabel"), "");
    EXPECT_FALSE(Memo().isEmpty());
}

TEST_F(ChatWindow, AFailedRefreshWithMessagesOnScreenChangesNothing) {
    Window();
    const QString before = Memo();
    Service.Route("GET", "/api/v1/chat", ScriptedReply::Json(500, R"({"message":"Oops."})"));
    Tick();
    EXPECT_EQ(Memo(), before);
    EXPECT_EQ(ShownText(Window(), "ErrorLabel"), "");
}

TEST_F(ChatWindow, ARefreshKeepsAReaderWhoScrolledUp) {
    std::string many;
    for (int i = 0; i < 60; ++i) many += std::string(i ? "," : "") + R"({"author":"Sam","body":"line )" + std::to_string(i) + "\"}";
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
    EXPECT_TRUE(Memo().endsWith("    new\n\n"));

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
    driver.WhenModal([&](QWidget* w) {
        timer = w->findChild<QTimer*>("RefreshTimer");
        activeWhileOpen = timer->isActive();
        w->findChild<QPushButton*>("CloseButton")->click();
        EXPECT_FALSE(timer->isActive());
    });
    QString draft;
    TfrmChat::Show(nullptr, Api, "tok", draft);
    EXPECT_TRUE(driver.Ran());
    EXPECT_TRUE(activeWhileOpen);
}

TEST_F(ListWindow, ChatButtonOpensTheChatWindow) {
    Service.Route("GET", "/api/v1/chat", ScriptedReply::Json(200, R"({"exists":true,"room":"Home chat"})"));
    Window().show();
    Window().LoadList();
    const size_t loads = Count("GET", "/api/v1/tasks");
    ModalDriver driver;
    QString title;
    driver.WhenModal([&](QWidget* w) {
        title = w->windowTitle();
        w->close();
    });
    Get<QPushButton>("ChatButton")->click();
    EXPECT_EQ(title, "Chat");
    EXPECT_EQ(Count("GET", "/api/v1/tasks"), loads) << "the list is not reloaded after chat";
}
