#include "accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include "item_card.h"
#include "progress_form.h"
#include "text_utils.h"

namespace tovik {

namespace {

const QString kListName = QStringLiteral("ListContent");

// Finishing the item is the card's press; its menu holds the rest.
class CardAccessible : public QAccessibleWidget {
public:
    explicit CardAccessible(TItemCard* card) : QAccessibleWidget(card, QAccessible::ListItem) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) return FromUtf8(Card()->Item().Title);
        if (kind == QAccessible::Description) return Card()->SpokenDetails();
        return QAccessibleWidget::text(kind);
    }
    QStringList actionNames() const override {
        return {QAccessibleActionInterface::pressAction(), QAccessibleActionInterface::showMenuAction()};
    }
    void doAction(const QString& name) override {
        if (name == QAccessibleActionInterface::pressAction()) Card()->Finish();
        if (name == QAccessibleActionInterface::showMenuAction()) Card()->OpenMenuBelow();
    }
    QStringList keyBindingsForAction(const QString& name) const override {
        if (name == QAccessibleActionInterface::pressAction()) return {QStringLiteral("Space")};
        if (name == QAccessibleActionInterface::showMenuAction()) return {QStringLiteral("Shift+F10")};
        return {};
    }

private:
    TItemCard* Card() const { return static_cast<TItemCard*>(widget()); }
};

// The cards of the list, in order: the cards of an earlier rendering that
// wait to be deleted are hidden and not counted.
class CardListAccessible : public QAccessibleWidget {
public:
    explicit CardListAccessible(QWidget* list) : QAccessibleWidget(list, QAccessible::List) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) return QStringLiteral("Open items");
        if (kind == QAccessible::Description) return QString::number(childCount()) + QStringLiteral(" items");
        return QAccessibleWidget::text(kind);
    }
    int childCount() const override { return static_cast<int>(Cards().size()); }
    QAccessibleInterface* child(int index) const override {
        const auto cards = Cards();
        return index >= 0 && index < cards.size() ? QAccessible::queryAccessibleInterface(cards[index]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child ? static_cast<int>(Cards().indexOf(static_cast<TItemCard*>(child->object()))) : -1;
    }

private:
    QList<TItemCard*> Cards() const {
        QList<TItemCard*> shown;
        for (TItemCard* card : widget()->findChildren<TItemCard*>(Qt::FindDirectChildrenOnly))
            if (!card->isHidden()) shown << card;
        return shown;
    }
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
        if (name == QAccessibleActionInterface::toggleAction() && Block()->OnClick) Block()->OnClick(Block());
    }

private:
    TBlock* Block() const { return static_cast<TBlock*>(widget()); }
};

QAccessibleInterface* Factory(const QString&, QObject* object) {
    if (auto* card = dynamic_cast<TItemCard*>(object)) return new CardAccessible(card);
    if (auto* block = dynamic_cast<TBlock*>(object)) return new BlockAccessible(block);
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget && widget->objectName() == kListName) return new CardListAccessible(widget);
    return nullptr;
}

}  // namespace

void InstallAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(&Factory);
        return true;
    }();
    (void)installed;
}

}  // namespace tovik
