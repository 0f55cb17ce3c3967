#pragma once

#include <QDate>
#include <QFrame>

#include <functional>
#include <optional>

class QCalendarWidget;
class QDateEdit;
class QToolButton;

namespace tarnwick {

/// A popup calendar that reports the date the user picks and closes: a click on a day, or Return
/// after moving with the arrow keys. Dismissing it (a click outside, Escape) reports nothing. It
/// deletes itself when it closes.
class DatePickerPopover final : public QFrame {
    Q_OBJECT
public:
    using DidSelectDate = std::function<void(const QDate &)>;

    explicit DatePickerPopover(QWidget *parent);

    /// Set before `show()`.
    void setDidSelectDate(DidSelectDate handler) { m_didSelectDate = std::move(handler); }
    QCalendarWidget *picker() const { return m_picker; }

    /// Shows the calendar below \a anchor on \a date, or on today when there is none.
    void show(QWidget *anchor, std::optional<QDate> date);
    /// Reports the picker's date and closes.
    void commitSelection();

    /// A calendar button for \a field: it opens the popover on the field's date, and the date
    /// picked goes into the field as if typed.
    static QToolButton *makeCalendarButton(QDateEdit *field, QWidget *parent);

private:
    DidSelectDate m_didSelectDate = [](const QDate &) {};
    QCalendarWidget *m_picker = nullptr;
};

} // namespace tarnwick
