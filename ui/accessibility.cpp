/*
 * Gives the painted cards, the card list and the effort blocks accessible interfaces. Qt passes an
 * object to the installed factory, which picks an interface by the object's type. The list's
 * interface counts rows rather than widgets, and hands out a card's own interface where a row has
 * a card and a RowAccessible where it has none. Both share their action names, keys and handler,
 * so a row acts alike in and out of view. Interfaces for rows without cards are tied to the list's
 * generation and dropped once it changes.
 */
#include "accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QPointer>
#include <map>
#include <utility>

#include "card_list.h"

#include "item_card.h"
#include "progress_form.h"
#include "text_utils.h"

namespace tovik {

namespace {

// Finishing the item is the card's press; its menu holds the rest.
QStringList CardActionNames() {
    return {QAccessibleActionInterface::pressAction(), QAccessibleActionInterface::showMenuAction()};
}

// RowAccessible passes on whatever ShowRow returns, hence the null test. An unknown name does
// nothing.
void DoCardAction(TItemCard* card, const QString& name) {
    if (!card) return;
    if (name == QAccessibleActionInterface::pressAction()) card->Finish();
    if (name == QAccessibleActionInterface::showMenuAction()) card->OpenMenuBelow();
}

// These strings only report the keys and bind nothing, so a change to the card's keys has to be
// repeated here.
QStringList CardActionKeys(const QString& name) {
    if (name == QAccessibleActionInterface::pressAction()) return {QStringLiteral("Space")};
    if (name == QAccessibleActionInterface::showMenuAction()) return {QStringLiteral("Shift+F10")};
    return {};
}

class CardAccessible : public QAccessibleWidget {
public:
    explicit CardAccessible(TItemCard* card) : QAccessibleWidget(card, QAccessible::ListItem) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) return FromUtf8(Card()->Item().Title);
        if (kind == QAccessible::Description) return Card()->SpokenDetails();
        return QAccessibleWidget::text(kind);
    }
    QStringList actionNames() const override { return CardActionNames(); }
    void doAction(const QString& name) override { DoCardAction(Card(), name); }
    QStringList keyBindingsForAction(const QString& name) const override { return CardActionKeys(name); }

private:
    // The cast holds because the constructor takes only a TItemCard.
    TItemCard* Card() const { return static_cast<TItemCard*>(widget()); }
};

// A row of the list that has no card now (scrolled out of view): told as
// its card would be; an action scrolls to it and acts through its card.
class RowAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    RowAccessible(TCardList* list, int row) : List_(list), Row_(row), Generation_(list->Generation()) {}

    // A row number has meaning only while the rows stay as they were: an object made at generation
    // 4 is invalid once the list reports 5. List_ turns null when the list is destroyed, so it is
    // tested first.
    bool isValid() const override { return List_ && List_->Generation() == Generation_ && Row_ < List_->RowCount(); }
    // No QObject stands behind the row. CardListAccessible::indexOfChild relies on this null: its
    // cast to a card fails and it goes on to test for a row.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return List_ ? List_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(List_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.invisible = true;
        state.offscreen = true;
        state.focusable = true;
        return state;
    }
    QRect rect() const override {
        if (!isValid()) return {};
        const QRect place = List_->RowRect(Row_);
        // Accessible rectangles are in screen coordinates, so the corner is mapped from the list's
        // own and the size carries over.
        return QRect(List_->mapToGlobal(place.topLeft()), place.size());
    }
    QString text(QAccessible::Text kind) const override {
        if (!isValid()) return {};
        if (kind == QAccessible::Name) return FromUtf8(List_->ItemAt(Row_).Title);
        if (kind == QAccessible::Description) return TItemCard::SpokenDetailsOf(List_->ItemAt(Row_));
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast matters: the action base sits at another address than the object's start, and
        // void* would lose that difference.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    int Row() const { return Row_; }

    QStringList actionNames() const override { return CardActionNames(); }
    void doAction(const QString& name) override {
        // A stale row is refused, because its number may now belong to another item, and the press
        // would finish that one.
        if (isValid()) DoCardAction(List_->ShowRow(Row_), name);
    }
    QStringList keyBindingsForAction(const QString& name) const override { return CardActionKeys(name); }

private:
    QPointer<TCardList> List_;
    int Row_;
    int Generation_;
};

// Every row of the list, in order, whether it has a card now or not.
class CardListAccessible : public QAccessibleWidget {
public:
    explicit CardListAccessible(TCardList* list) : QAccessibleWidget(list, QAccessible::List) {}
    // No QObject's destruction would clear the row interfaces from Qt's registry, so they are
    // removed here.
    ~CardListAccessible() override { ForgetRows(); }

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) return QCoreApplication::translate("Accessibility", "Open items");
        if (kind == QAccessible::Description)
            return QCoreApplication::translate("Accessibility", "%n items", nullptr, childCount());
        return QAccessibleWidget::text(kind);
    }
    int childCount() const override { return List()->RowCount(); }
    // With 50 rows and cards for rows 10 to 19, child(12) gives that card's interface and
    // child(30) a RowAccessible.
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) return nullptr;
        for (size_t i = 0; i < List()->Cards().size(); ++i)
            if (List()->RowOf(List()->Cards()[i]) == index)
                return QAccessible::queryAccessibleInterface(List()->Cards()[i]);
        return RowInterface(index);
    }
    // The inverse of child(). Null, an unrelated interface and a row from an older generation all
    // give -1.
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child) return -1;
        if (auto* card = dynamic_cast<TItemCard*>(child->object())) return List()->RowOf(card);
        const auto* row = dynamic_cast<const RowAccessible*>(child);
        return row && row->isValid() ? row->Row() : -1;
    }

private:
    TCardList* List() const { return static_cast<TCardList*>(widget()); }

    // One interface per row without a card, made when first asked for and
    // kept until the rows change.
    QAccessibleInterface* RowInterface(int index) const {
        // Rows made for an older generation are dropped before a new one is stored, so the map
        // never mixes the two.
        if (Generation_ != List()->Generation()) {
            ForgetRows();
            Generation_ = List()->Generation();
        }
        // A new entry starts as id 0, which stands for not registered yet; the reference stores
        // the new id in the map. Registering hands the object to Qt, so it is deleted through its
        // id, not directly.
        auto& id = Rows_[index];
        if (!id) id = QAccessible::registerAccessibleInterface(new RowAccessible(List(), index));
        return QAccessible::accessibleInterface(id);
    }
    void ForgetRows() const {
        // The exchange empties the map before the first deletion, so no id of a deleted interface
        // stays in it.
        for (const auto& [row, id] : std::exchange(Rows_, {})) QAccessible::deleteAccessibleInterface(id);
    }

    // Mutable because the const child() fills this cache on demand.
    mutable std::map<int, QAccessible::Id> Rows_;
    mutable int Generation_ = -1;
};

class BlockAccessible : public QAccessibleWidget {
public:
    explicit BlockAccessible(TBlock* block) : QAccessibleWidget(block, QAccessible::CheckBox) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) return TfrmProgress::HintFor(Block()->Level());
        return QAccessibleWidget::text(kind);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = Block()->Filled();
        return state;
    }
    QStringList actionNames() const override { return {QAccessibleActionInterface::toggleAction()}; }
    void doAction(const QString& name) override {
        // Runs the block's own click handler instead of setting a state here; state() then reads
        // Filled() afresh. A block without a handler ignores the toggle.
        if (name == QAccessibleActionInterface::toggleAction() && Block()->OnClick) Block()->OnClick(Block());
    }

private:
    TBlock* Block() const { return static_cast<TBlock*>(widget()); }
};

// Each painted control is recognised by its type, whatever its object name.
QAccessibleInterface* Factory(const QString&, QObject* object) {
    if (auto* card = dynamic_cast<TItemCard*>(object)) return new CardAccessible(card);
    if (auto* block = dynamic_cast<TBlock*>(object)) return new BlockAccessible(block);
    if (auto* list = dynamic_cast<TCardList*>(object)) return new CardListAccessible(list);
    // Null tells Qt that this factory does not handle the object, so it tries the others.
    return nullptr;
}

}  // namespace

// Qt caches an object's interface, so the factory has to be in place before one of these widgets
// is first queried.
void InstallAccessibility() {
    QAccessible::installFactory(&Factory);
}

}  // namespace tovik
