// The list window against a fake service holding two open items, with
// the helpers its tests share.
#pragma once

#include <string>

#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "main_form.h"
#include "modal_driver.h"
#include "ui_fixture.h"

namespace tovik::test {

inline const char* kTwoItems = R"({"user":{"id":1,"email":"d@x.org","name":"Dana","list_name":"Home","plan":"pro"},
    "open_count":3,"tasks":[{"id":11,"ref":1,"title":"plain"},
    {"id":12,"ref":2,"title":"due","due_label":"Fri 9:00","due_at":"2026-12-18T09:00"}]})";

class ListWindow : public FormTest<TfrmMain> {
protected:
    void SetUp() override {
        Store->Add("tok", MakeUser(1, "d@x.org"));
        Service.Route("GET", "/api/v1/tasks", ScriptedReply::Json(200, kTwoItems));
    }
    QString Text(const char* name) { return Get<QLabel>(name)->text(); }
    // Asks for the list and waits until the answer is on screen.
    void Load() {
        Window().LoadList();
        Settle();
    }
    size_t Count(const std::string& method, const std::string& target) {
        size_t n = 0;
        for (const auto& r : Service.Requests()) n += r.Method == method && r.Target == target;
        return n;
    }
    void PressReturn() {
        QTest::keyClick(Get<QLineEdit>("Input"), Qt::Key_Return);
        Settle();
    }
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

}  // namespace tovik::test
