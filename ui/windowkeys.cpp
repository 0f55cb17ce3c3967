#include "windowkeys.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QWidget>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

bool canClick(const QAbstractButton *button)
{
    return button && button->isVisible() && button->isEnabled();
}

// Takes the keys that delete from a list before the list sees them.
class DeleteKeys final : public QObject {
public:
    DeleteKeys(QWidget *list, std::function<void()> deleteSelection)
        : QObject(list)
        , m_deleteSelection(std::move(deleteSelection))
    {
        list->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
            if ((key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace) &&
                modifiers == Qt::NoModifier) {
                m_deleteSelection();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_deleteSelection;
};

} // namespace

void deleteOnKey(QWidget *list, std::function<void()> deleteSelection)
{
    if (list)
        new DeleteKeys(list, std::move(deleteSelection));
}

QList<QWidget *> keyViewsOfLayout(const QLayout *layout)
{
    QList<QWidget *> views;
    if (!layout)
        return views;
    QList<int> order;
    for (int index = 0; index < layout->count(); ++index)
        order.append(index);
    if (const auto *grid = qobject_cast<const QGridLayout *>(layout)) {
        const auto cell = [grid](int index) {
            int row = 0;
            int column = 0;
            int rowSpan = 0;
            int columnSpan = 0;
            grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
            return std::pair(row, column);
        };
        std::ranges::stable_sort(order, {}, cell);
    }
    for (const int index : order) {
        QLayoutItem *item = layout->itemAt(index);
        if (QWidget *widget = item->widget()) {
            if (widget->focusPolicy() & Qt::TabFocus)
                views.append(widget);
            else
                views.append(keyViewsOfLayout(widget->layout()));
        } else if (const QLayout *inner = item->layout()) {
            views.append(keyViewsOfLayout(inner));
        }
    }
    return views;
}

void chainTabOrder(const QList<QWidget *> &widgets)
{
    QWidget *previous = nullptr;
    for (QWidget *widget : widgets) {
        if (!widget)
            continue;
        if (previous)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

WindowKeys::WindowKeys(QWidget *window)
    : QObject(window)
    , m_window(window)
{
    setObjectName(u"windowKeys"_s);
    window->installEventFilter(this);
}

WindowKeys *WindowKeys::install(QWidget *window, QPushButton *defaultButton,
                                QAbstractButton *cancelButton)
{
    WindowKeys *keys = of(window);
    if (!keys)
        keys = new WindowKeys(window);
    keys->setDefaultButton(defaultButton);
    keys->setCancelButton(cancelButton);
    return keys;
}

WindowKeys *WindowKeys::of(const QWidget *window)
{
    return window ? window->findChild<WindowKeys *>(u"windowKeys"_s, Qt::FindDirectChildrenOnly)
                  : nullptr;
}

void WindowKeys::setDefaultButton(QPushButton *button)
{
    if (m_defaultButton && m_defaultButton != button)
        m_defaultButton->setDefault(false);
    m_defaultButton = button;
    if (button)
        button->setDefault(true);
}

bool WindowKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window || event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if (modifiers != Qt::NoModifier)
        return QObject::eventFilter(watched, event);
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return returnPressed();
    case Qt::Key_Escape:
        escapePressed();
        return true;
    default:
        return QObject::eventFilter(watched, event);
    }
}

bool WindowKeys::returnPressed()
{
    // A button with the focus is what Return means, as in a dialog.
    auto *focused = qobject_cast<QPushButton *>(QApplication::focusWidget());
    if (focused && focused->window() == m_window && canClick(focused)) {
        focused->click();
        return true;
    }
    QPushButton *button = m_defaultButton;
    if (!canClick(button)) {
        button = nullptr;
        for (QPushButton *candidate : m_window->findChildren<QPushButton *>()) {
            if (candidate->isDefault() && candidate->window() == m_window && canClick(candidate))
                button = candidate;
        }
    }
    if (!button)
        return false;
    button->click();
    return true;
}

void WindowKeys::escapePressed()
{
    if (canClick(m_cancelButton)) {
        m_cancelButton->click();
        return;
    }
    m_window->close();
}

} // namespace tarnwick
