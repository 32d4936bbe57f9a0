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
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

#include "item_card.h"
#include "main_form.h"
#include "modal_driver.h"
#include "pixels.h"
#include "tovik_theme.h"
#include "ui_fixture.h"

using namespace tovik;
using namespace tovik::test;

namespace {

const char* kTwoItems = R"({"user":{"id":1,"email":"d@x.org","name":"Dana","list_name":"Home","plan":"pro"},
    "open_count":3,"tasks":[{"id":11,"ref":1,"title":"plain"},
    {"id":12,"ref":2,"title":"due","due_label":"Fri 9:00","due_at":"2026-12-18T09:00"}]})";

// Calls a hook whenever the key is asked for, that is during every store write.
class HookedProtector : public TFixedKeyProtector {
public:
    HookedProtector() : TFixedKeyProtector(Key{}) {}
    std::function<void()> Hook;

protected:
    bool GetKey(Key& key) override {
        if (Hook) Hook();
        return TFixedKeyProtector::GetKey(key);
    }
};

class ListWindow : public FormTest<TfrmMain> {
protected:
    void SetUp() override {
        Store->Add("tok", MakeUser(1, "d@x.org"));
        Service.Route("GET", "/api/v1/tasks", ScriptedReply::Json(200, kTwoItems));
    }
    QString Text(const char* name) { return Get<QLabel>(name)->text(); }
    size_t Count(const std::string& method, const std::string& target) {
        size_t n = 0;
        for (const auto& r : Service.Requests()) n += r.Method == method && r.Target == target;
        return n;
    }
    void PressReturn() { QTest::keyClick(Get<QLineEdit>("Input"), Qt::Key_Return); }
    void ChooseDue(const QString& answer) {
        ModalDriver driver;
        driver.WhenModal([answer](QWidget* w) {
            auto* dialog = qobject_cast<QInputDialog*>(w);
            dialog->setTextValue(answer);
            dialog->accept();
        });
        Get<QPushButton>("DueButton")->click();
        EXPECT_TRUE(driver.Ran());
    }
};

TTodoItem Item(std::function<void(TTodoItem&)> change) {
    TTodoItem item;
    item.Id = 7;
    item.Ref = 3;
    item.Title = "A title";
    change(item);
    return item;
}

// Paints one card on its own into an image.
QImage RenderCard(TfrmMain& host, const TTodoItem& item, int width = 400) {
    TItemCard card(&host, item);
    card.resize(width, TItemCard::HeightFor(item));
    QImage image = WhiteImage(card.width(), card.height());
    card.render(&image);
    return image;
}

}  // namespace

TEST_F(ListWindow, PlacesEveryControlAndFollowsResizes) {
    struct Row {
        const char* name;
        QRect at460x720;
        QRect at600x500;
    };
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
    Window().LoadList();
    for (const auto& row : rows) EXPECT_EQ(Get<QWidget>(row.name)->geometry(), row.at460x720) << row.name;
    EXPECT_EQ(Window().windowTitle(), "TovikTodo");
    EXPECT_EQ(Get<QLineEdit>("Input")->placeholderText(), "call the dentist tomorrow 9am");
    EXPECT_EQ(Get<QPushButton>("DueButton")->text(), QStringLiteral("Due\u2026"));

    Window().show();
    Window().resize(600, 500);
    for (const auto& row : rows) EXPECT_EQ(Get<QWidget>(row.name)->geometry(), row.at600x500) << row.name;
    ASSERT_EQ(Window().Cards().size(), 2u);
    EXPECT_EQ(Window().Cards()[0]->width(), 600 - 36) << "cards are rebuilt at the new width";
}

TEST_F(ListWindow, HeaderForAProUserWithAListName) {
    Window().LoadList();
    EXPECT_EQ(Text("TitleLabel"), "Home");
    EXPECT_EQ(Text("SubtitleLabel"), QStringLiteral("Dana \u00B7 d@x.org"));
    EXPECT_EQ(Text("CountLabel"), QStringLiteral("3 open   \u00B7   PRO"));
    EXPECT_EQ(Get<QLabel>("CountLabel")->palette().color(QPalette::WindowText), AccentColour);
    EXPECT_TRUE(Get<QLabel>("CountLabel")->font().bold());
    EXPECT_EQ(Store->Active().ListName, "Home") << "the profile is written back to the store";
    EXPECT_EQ(Service.Last().Target, "/api/v1/chat");
    EXPECT_FALSE(Get<QWidget>("ChatButton")->isHidden());
    EXPECT_EQ(Status(), "");
}

TEST_F(ListWindow, EmptyListOfAUserWithoutAListName) {
    Service.Route("GET", "/api/v1/tasks",
                  ScriptedReply::Json(200, R"({"user":{"id":1,"email":"d@x.org","name":"Dana"},"tasks":[]})"));
    Service.Route("GET", "/api/v1/chat", ScriptedReply::Json(200, R"({"exists":false})"));
    Window().LoadList();
    EXPECT_EQ(Text("TitleLabel"), "Dana");
    EXPECT_EQ(Text("SubtitleLabel"), "d@x.org");
    EXPECT_EQ(Text("CountLabel"), "0 open");
    EXPECT_TRUE(Window().Cards().empty());
    EXPECT_FALSE(Get<QWidget>("EmptyLabel")->isHidden());
    EXPECT_EQ(Text("EmptyLabel"), "Nothing open. Nothing will be emailed until you add something.");
    EXPECT_TRUE(Get<QWidget>("ChatButton")->isHidden());
    EXPECT_TRUE(Get<QWidget>("ListContent")->rect().contains(Get<QWidget>("EmptyLabel")->geometry()));
    SaveScreenshot(Window(), "list-window-empty");
}

TEST_F(ListWindow, CardsStackTenPixelsApart) {
    Window().LoadList();
    const auto& cards = Window().Cards();
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards[0]->geometry(), QRect(16, 8, 424, 58));
    EXPECT_EQ(cards[1]->geometry(), QRect(16, 76, 424, 74));
    EXPECT_EQ(Get<QWidget>("ListContent")->height(), 550) << "the list area's height while the cards fit";
    EXPECT_TRUE(Get<QWidget>("EmptyLabel")->isHidden());
    SaveScreenshot(Window(), "list-window");
}

TEST_F(ListWindow, ManyCardsScroll) {
    std::string tasks;
    for (int i = 1; i <= 12; ++i)
        tasks += std::string(i > 1 ? "," : "") + R"({"id":)" + std::to_string(i) + R"(,"title":"t"})";
    Service.Route("GET", "/api/v1/tasks", ScriptedReply::Json(200, R"({"tasks":[)" + tasks + "]}"));
    Window().LoadList();
    EXPECT_EQ(Get<QWidget>("ListContent")->height(), 8 + 12 * 68) << "as tall as the cards";
}

TEST_F(ListWindow, ReturnWithOnlySpacesDoesNothing) {
    Get<QLineEdit>("Input")->setText("   ");
    PressReturn();
    EXPECT_EQ(Service.RequestCount(), 0u);
    EXPECT_EQ(Get<QLineEdit>("Input")->text(), "   ");
}

TEST_F(ListWindow, SuccessfulAddClearsTheComposer) {
    ChooseDue("  fri 9am ");
    EXPECT_TRUE(Window().HasPendingDue());
    EXPECT_EQ(Get<QPushButton>("DueButton")->text(), "fri 9am");
    Get<QLineEdit>("Input")->setText("\t buy oat milk \n");
    PressReturn();
    EXPECT_EQ(Count("POST", "/api/v1/tasks"), 1u);
    auto add = Service.Requests();
    auto post = std::find_if(add.begin(), add.end(), [](auto& r) { return r.Method == "POST"; });
    EXPECT_EQ(post->Body, R"({ "title" : "buy oat milk", "due" : "fri 9am" })");
    EXPECT_EQ(Get<QLineEdit>("Input")->text(), "");
    EXPECT_FALSE(Window().HasPendingDue());
    EXPECT_EQ(Get<QPushButton>("DueButton")->text(), QStringLiteral("Due\u2026"));
    EXPECT_EQ(Count("GET", "/api/v1/tasks"), 1u) << "the list reloads";
    EXPECT_EQ(Status(), "");
}

TEST_F(ListWindow, FailedAddKeepsTextAndDue) {
    ChooseDue("tomorrow");
    Service.Route("POST", "/api/v1/tasks", ScriptedReply::Json(422, R"({"message":"Could not read that."})"));
    Get<QLineEdit>("Input")->setText("call mum");
    Get<QPushButton>("AddButton")->click();
    EXPECT_EQ(Get<QLineEdit>("Input")->text(), "call mum");
    EXPECT_TRUE(Window().HasPendingDue());
    EXPECT_EQ(Window().PendingDue(), "tomorrow");
    EXPECT_EQ(Status(), "Could not read that.");
    EXPECT_EQ(StatusColour(), DangerColour);
}

TEST_F(ListWindow, DuePromptStartsFromTomorrowAndCancelKeepsTheChoice) {
    ChooseDue("friday");
    const QString before = QDateTime::currentDateTime().addDays(1).toString("yyyy-MM-dd HH:mm");
    ModalDriver driver;
    QString title, label, value;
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

    ChooseDue("mon & tue");
    EXPECT_EQ(Window().PendingDue(), "mon & tue");
    EXPECT_EQ(Get<QPushButton>("DueButton")->text(), "mon && tue") << "shown as typed, not as a mnemonic";

    ChooseDue("   ");
    EXPECT_FALSE(Window().HasPendingDue());
    EXPECT_EQ(Get<QPushButton>("DueButton")->text(), QStringLiteral("Due\u2026"));
}

TEST_F(ListWindow, RejectedTokenSignsOutAndCloses) {
    Store->Add("other", MakeUser(2, "o@x.org"));
    Store->SwitchTo(0);
    Window().LoadList();
    Window().show();
    Service.Route("GET", "/api/v1/tasks", ScriptedReply::Json(401, R"({"message":"nope"})"));
    Window().LoadList();
    EXPECT_EQ(Store->Count(), 1);
    EXPECT_EQ(Store->Active().UserId, 2);
    EXPECT_EQ(Status(), "This device was signed out. Sign in again.");
    EXPECT_EQ(StatusColour(), DangerColour);
    EXPECT_FALSE(Window().isVisible());
    EXPECT_EQ(Window().Cards().size(), 2u) << "the last list stays";
    EXPECT_EQ(Text("TitleLabel"), "Home");
}

TEST_F(ListWindow, FailingChatProbeOnlyHidesTheChatButton) {
    Window().LoadList();
    EXPECT_FALSE(Get<QWidget>("ChatButton")->isHidden());
    Service.Route("GET", "/api/v1/chat", ScriptedReply::Json(500, ""));
    Window().LoadList();
    EXPECT_TRUE(Get<QWidget>("ChatButton")->isHidden());
    EXPECT_EQ(Window().Cards().size(), 2u);
    EXPECT_EQ(Status(), "");
}

TEST_F(ListWindow, FailedLoadKeepsWhatWasShown) {
    Window().LoadList();
    Service.Route("GET", "/api/v1/tasks", ScriptedReply::Json(200, "[]"));
    Window().LoadList();
    EXPECT_EQ(Status(), "The server sent something unexpected.");
    EXPECT_EQ(Window().Items().size(), 2u);
    EXPECT_EQ(Text("CountLabel"), QStringLiteral("3 open   \u00B7   PRO"));
}

TEST_F(ListWindow, LoadAskedForDuringALoadIsDropped) {
    auto protector = std::make_shared<HookedProtector>();
    Store = std::make_unique<TAccountStore>(protector);
    Store->Add("tok", MakeUser(1, "d@x.org"));
    int nested = 0;
    protector->Hook = [&] {
        ++nested;
        Window().LoadList();
    };
    Window().LoadList();
    EXPECT_GE(nested, 1);
    EXPECT_EQ(Count("GET", "/api/v1/tasks"), 1u);
}

TEST_F(ListWindow, UntrustedTextShowsLiterally) {
    const std::string hostile = "<img src=x>&amp;";
    Service.Route("GET", "/api/v1/tasks", ScriptedReply::Json(200, R"({"user":{"name":"&Pay","list_name":"<b>list</b>"},
                      "tasks":[{"id":1,"title":"<img src=x>&amp;"}]})"));
    Window().LoadList();
    EXPECT_EQ(Text("TitleLabel"), "<b>list</b>");
    for (const char* name : {"TitleLabel", "SubtitleLabel", "CountLabel", "StatusLabel"})
        EXPECT_EQ(Get<QLabel>(name)->textFormat(), Qt::PlainText) << name;

    ASSERT_EQ(Window().Cards().size(), 1u);
    EXPECT_EQ(Window().Cards()[0]->Item().Title, hostile);
    // The title's ink ends where the literal text would end.
    QImage image = RenderCard(Window(), Window().Cards()[0]->Item(), 600);
    QFont font(QStringLiteral("Segoe UI"), 10);
    const int expectedEnd = 46 + QFontMetrics(font).horizontalAdvance(QString::fromStdString(hostile));
    int lastInk = 0;
    for (int x = 46; x < 500; ++x)
        for (int y = 14; y < 32; ++y)
            if (image.pixelColor(x, y).lightness() < 128) lastInk = x;
    EXPECT_NEAR(lastInk, expectedEnd, 3);
}

TEST(ItemCard, HeightForEveryCombination) {
    struct Row {
        bool due, urgent, calendar, notes, progress;
        int height;
    };
    const Row rows[] = {
        {false, false, false, false, false, 58}, {true, false, false, false, false, 74},
        {false, true, false, false, false, 74},  {false, false, true, false, false, 74},
        {false, false, false, true, false, 76},  {false, false, false, false, true, 78},
        {true, false, false, true, false, 92},   {false, false, false, true, true, 96},
        {true, false, false, false, true, 94},   {true, true, true, true, true, 112},
    };
    for (const auto& row : rows) {
        TTodoItem item;
        if (row.due) item.DueLabel = "Fri 9:00";
        item.Urgent = row.urgent;
        item.InCalendar = row.calendar;
        if (row.notes) item.Notes = "n";
        if (row.progress) item.ProgressCount = 1;
        EXPECT_EQ(TItemCard::HeightFor(item), row.height);
    }
    TTodoItem longTerm;
    longTerm.LongTerm = true;
    EXPECT_EQ(TItemCard::HeightFor(longTerm), 58) << "a long-term badge adds no height";
}

TEST_F(ListWindow, CardPaintsFaceBadgesAndEffort) {
    TTodoItem overdue = Item([](TTodoItem& i) {
        i.Overdue = true;
        i.DueLabel = "Fri 9:00";
    });
    QImage image = RenderCard(Window(), overdue);
    EXPECT_EQ(image.pixelColor(200, 60).name(), "#faf2f1") << "overdue face";
    EXPECT_EQ(image.pixelColor(200, 0).name(), "#eac1be") << "overdue border";

    TTodoItem due = Item([](TTodoItem& i) { i.DueLabel = "Fri 9:00"; });
    image = RenderCard(Window(), due);
    QFont bold7(QStringLiteral("Segoe UI"), 7);
    bold7.setBold(true);
    const int pillLeft = 46 + QFontMetrics(bold7).horizontalAdvance("#3") + 8;
    EXPECT_EQ(image.pixelColor(pillLeft + 3, 42).name(), "#e5e1db") << "muted badge tint";
    EXPECT_EQ(image.pixelColor(200, 60).name(), "#ffffff") << "plain face";

    TTodoItem effort = Item([](TTodoItem& i) {
        i.ProgressCount = 1;
        i.ProgressBlocksTotal = 14;
        i.ProgressNote = "note";
    });
    image = RenderCard(Window(), effort);
    const int y = TItemCard::HeightFor(effort) - 22;
    for (int block = 0; block < 10; ++block)
        EXPECT_EQ(image.pixelColor(46 + 12 * block + 5, y + 7).name(), "#c96618") << "block " << block;
    EXPECT_EQ(image.pixelColor(46 + 12 * 10 - 1, y + 7).name(), "#ffffff") << "gap after the tenth block";
    bool plusDrawn = false;
    for (int x = 166; x < 190; ++x)
        for (int yy = y + 1; yy < y + 14; ++yy) plusDrawn |= Near(image.pixelColor(x, yy), AccentColour, 40);
    EXPECT_TRUE(plusDrawn) << "+4 follows the blocks";
}

TEST_F(ListWindow, MenuEntriesDependOnTheDueTime) {
    TItemCard withDue(&Window(), Item([](TTodoItem& i) { i.DueAt = "2026-12-18T09:00"; }));
    TItemCard without(&Window(), Item([](TTodoItem&) {}));
    QStringList entries;
    for (QAction* a : withDue.Menu()->actions()) entries << (a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(entries,
              (QStringList{"Done", "Snooze a day", QStringLiteral("Add Effort\u2026"), QStringLiteral("Edit\u2026"),
                           "Add to calendar", QStringLiteral("Email a copy to\u2026"), "-", "Delete"}));
    EXPECT_EQ(without.Menu()->actions().size(), 7);
}

TEST_F(ListWindow, CircleClickCompletesAndTheCardSurvivesItsReload) {
    Window().show();
    Window().LoadList();
    QPointer<TItemCard> card = Window().Cards()[0];
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(40, 20));
    EXPECT_EQ(Count("POST", "/api/v1/tasks/11/complete"), 0u) << "x 40 lies outside the circle";

    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(39, 20));
    EXPECT_EQ(Count("POST", "/api/v1/tasks/11/complete"), 1u);
    EXPECT_EQ(Count("GET", "/api/v1/tasks"), 2u);
    EXPECT_FALSE(card.isNull()) << "still alive while its handler runs";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(card.isNull());
    EXPECT_EQ(Window().Cards().size(), 2u);

    QTest::mouseClick(Window().Cards()[1], Qt::LeftButton, {}, QPoint(8, 10));
    EXPECT_EQ(Count("POST", "/api/v1/tasks/12/complete"), 1u) << "the circle's top-left corner is inside";
}

TEST_F(ListWindow, PointerOverTheCircleOrDotsIsAHand) {
    Window().show();
    Window().LoadList();
    TItemCard* card = Window().Cards()[0];
    struct Row {
        QPoint at;
        Qt::CursorShape shape;
    };
    for (const Row& row : {Row{{20, 20}, Qt::PointingHandCursor}, Row{{200, 30}, Qt::ArrowCursor},
                           Row{{card->width() - 10, 30}, Qt::PointingHandCursor}, Row{{39, 41}, Qt::PointingHandCursor},
                           Row{{40, 41}, Qt::ArrowCursor}}) {
        QMouseEvent move(QEvent::MouseMove, row.at, card->mapToGlobal(row.at), Qt::NoButton, Qt::NoButton, {});
        QCoreApplication::sendEvent(card, &move);
        EXPECT_EQ(card->cursor().shape(), row.shape) << row.at.x() << "," << row.at.y();
    }
}

TEST_F(ListWindow, RightClickOpensTheMenuAtThePointer) {
    Window().show();
    Window().LoadList();
    TItemCard* card = Window().Cards()[1];
    const QPoint at(150, 30);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, card->mapToGlobal(at));
    QCoreApplication::sendEvent(card, &event);
    ASSERT_TRUE(card->Menu()->isVisible());
    EXPECT_EQ(card->Menu()->pos(), card->mapToGlobal(at));
    card->Menu()->close();
}

TEST_F(ListWindow, DotsOpenTheMenuBelowThem) {
    Window().show();
    Window().LoadList();
    TItemCard* card = Window().Cards()[0];
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() - 20, 20));
    ASSERT_TRUE(card->Menu()->isVisible());
    EXPECT_EQ(card->Menu()->pos(), card->mapToGlobal(QPoint(card->width() - 36, 40)));
    card->Menu()->close();
    EXPECT_EQ(Service.RequestCount(), 2u) << "no service call";
}
