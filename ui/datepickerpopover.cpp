/*
 * Offers a popup calendar whose chosen day goes to a handler. The button made here builds a new
 * popover for each click, gives it a handler that writes into the field, and then shows it.
 * Picking a day ends in `commitSelection()`, which closes the popup before it calls the handler.
 */
#include "datepickerpopover.h"

#include "screenfit.h"

#include <platform/clock.h>

#include <QCalendarWidget>
#include <QDateEdit>
#include <QPointer>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarnwick {

DatePickerPopover::DatePickerPopover(QWidget *parent)
    : QFrame(parent, Qt::Popup)
    , m_picker(new QCalendarWidget(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_picker);
    m_picker->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_picker->setGridVisible(false);
    // A click picks at once; the arrow keys only move, and Return picks.
    connect(m_picker, &QCalendarWidget::clicked, this, [this] { commitSelection(); });
    connect(m_picker, &QCalendarWidget::activated, this, [this] { commitSelection(); });
}

void DatePickerPopover::show(QWidget *anchor, std::optional<QDate> date)
{
    m_picker->setSelectedDate(date && date->isValid() ? *date : platform::Clock::now().date());
    adjustSize();
    placePopup(this, anchor);
    QFrame::show();
    m_picker->setFocus(Qt::PopupFocusReason);
}

void DatePickerPopover::commitSelection()
{
    // Swapping in an empty handler makes the report happen once: a double click has the calendar
    // emit both `clicked` and `activated`, and the second call finds nothing to do. Handler and
    // date are locals, since `close()` also sets off this popover's deletion.
    const DidSelectDate handler = std::exchange(m_didSelectDate, [](const QDate &) {});
    const QDate date = m_picker->selectedDate();
    close();
    handler(date);
}

QToolButton *DatePickerPopover::makeCalendarButton(QDateEdit *field, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(QStringLiteral("\u2026"));
    button->setToolTip(field->toolTip());
    QObject::connect(button, &QToolButton::clicked, field, [field, button] {
        auto *popover = new DatePickerPopover(button);
        // The popover is a child of the button, not of the field, so the pointer is checked in
        // case the field went first.
        popover->setDidSelectDate([target = QPointer(field)](const QDate &date) {
            if (target)
                target->setDate(date);
        });
        popover->show(button, field->date());
    });
    return button;
}

} // namespace tarnwick
