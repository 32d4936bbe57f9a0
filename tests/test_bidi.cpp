// Service text with a right-to-left override (U+202E) in every place that
// sets it beside other text: the override ends with the service's text, and
// the words around it keep their order.
#include <functional>
#include <memory>
#include <string>

#include <QAccessible>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include "chat_form.h"
#include "done_form.h"
#include "item_card.h"
#include "list_window_fixture.h"
#include "sign_in_form.h"

using namespace tovik;
using namespace tovik::test;

namespace {

// As the service sends it (JSON), and as the window must hold it.
const char* kHostileJson = R"(Ann\u202Ebo)";
// U+2068 opens an isolate and U+2069 closes it. By the Unicode bidirectional algorithm the close
// also ends an override begun inside, even one the text itself never closes.
const QString kIsolated = QStringLiteral("\u2068Ann\u202Ebo\u2069");

// The one name is used for the room, a person and a message's author, so a single reply reaches
// three places of the chat window. It is pasted into the JSON as it stands, so it must be escaped
// already.
std::string ChatRoom(const std::string& name) {
    return R"({"room":")" + name + R"(","open":true,"can_post":true,"people":[{"name":")" + name +
           R"(","online":true}],"messages":[{"author":")" + name + R"(","body":"hi"}]})";
}

class Bidi : public ListWindow {};

}  // namespace

TEST_F(Bidi, ServiceTextCannotReorderWhatIsAroundIt) {
    const std::string hostile = kHostileJson;
    Service.Route(
        "GET", "/api/v1/tasks",
        ScriptedReply::Json(200, R"({"user":{"id":1,"email":"d@x.org","name":")" + hostile +
                                     R"(","list_name":"Home"},"open_count":1,"tasks":[{"id":3,"ref":4,"title":")" +
                                     hostile + R"(","code":")" + hostile + R"(","notes":")" + hostile + R"("}]})"));
    Service.Route("GET", "/api/v1/chat", ScriptedReply::Json(200, ChatRoom(hostile)));
    Service.Route("GET", "/api/v1/tasks/done?limit=100",
                  ScriptedReply::Json(200, R"({"total":1,"tasks":[{"id":3,"ref":4,"title":")" + hostile +
                                               R"(","notes":")" + hostile + R"("}]})"));
    Load();
    TfrmChat chat(nullptr, Session());
    TfrmDone done(nullptr, Session());
    // The texts are read further down, so the calls of both windows have to be over first.
    WaitIdle(chat);
    WaitIdle(done);
    // Here the literal holds the override character itself, not the JSON escape, as the account is
    // written straight to the store. It comes before the accounts window is made, which lists that
    // account.
    Store->Update(0, MakeUser(1, "d@x.org", "Ann\u202Ebo", "Ann\u202Ebo"));
    TfrmSignIn accounts(nullptr, *Store, Api);

    struct Place {
        const char* name;
        // Called in the loop below, so that a failure while reading is reported under the row's
        // name.
        std::function<QString()> shown;
        QString expected;  // "%" stands for the isolated service text
    };
    const Place places[] = {
        {"list header: name beside the address", [&] { return Text("SubtitleLabel"); },
         QStringLiteral("% \u00B7 \u2068d@x.org\u2069")},
        {"card for a screen reader: code and note beside words",
         [&] { return QAccessible::queryAccessibleInterface(Window().Cards()[0])->text(QAccessible::Description); },
         QStringLiteral("number 4, %, note: %")},
        {"chat: a person beside the count", [&] { return Child<QLabel>(chat, "PeopleLabel")->text(); },
         QStringLiteral("\u25CF %      1 here now")},
        {"chat: the room", [&] { return Child<QLabel>(chat, "RoomLabel")->text(); }, QStringLiteral("%")},
        {"chat: a message's author", [&] { return Child<QPlainTextEdit>(chat, "MessageMemo")->toPlainText(); },
         QStringLiteral("%\n    \u2068hi\u2069\n\n")},
        {"crossed off: title and note in one row",
         [&] { return Child<QListWidget>(done, "ItemList")->item(0)->text(); }, QStringLiteral("#4  %     \u2014 %")},
        {"accounts: the list's name beside the address",
         [&] { return Child<QListWidget>(accounts, "AccountList")->item(0)->text(); },
         QStringLiteral("%  \u00B7  \u2068d@x.org\u2069")},
    };
    for (const Place& place : places) {
        SCOPED_TRACE(place.name);
        // Works on a copy and fills each "%": "number 4, %, note: %" gets the isolated name twice,
        // for the code and for the note.
        EXPECT_EQ(place.shown(), QString(place.expected).replace(QLatin1Char('%'), kIsolated));
    }
}

// What the person sees: a name ending in an override paints the people line
// exactly as the same name without it.
TEST_F(Bidi, AnOverrideInANameLeavesTheLinePaintedAsWithout) {
    // Sets the chat reply before it makes the window, and each name gets a window of its own; the
    // image returned outlives it.
    const auto peopleLine = [this](const std::string& name) {
        Service.Route("GET", "/api/v1/chat", ScriptedReply::Json(200, ChatRoom(name)));
        TfrmChat chat(nullptr, Session());
        chat.show();
        auto* label = Child<QLabel>(chat, "PeopleLabel");
        // The length is that of the JSON text, where the escape counts six characters, so the two
        // pictures are numbered 9 and 3 and do not overwrite each other.
        SaveScreenshot(*label, QString::fromStdString("bidi-people-" + std::to_string(name.size())));
        return label->grab().toImage();
    };
    EXPECT_EQ(peopleLine(R"(Ann\u202E)"), peopleLine("Ann"));
}
