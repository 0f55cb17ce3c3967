#pragma once

#include <QDate>
#include <QDateTimeEdit>
#include <QObject>

#include <optional>

class QDateEdit;
class QKeyEvent;

namespace tarnwick {

/// Lets a date field take a date typed digit by digit, whatever its display format: a click
/// selects the part under it, digits fill that part (a month as a number too, where the format
/// shows its name) and move on once the part is complete, and a separator moves on after a part
/// ended early. Qt's own editor takes a digit only into a part with room left, and none into a
/// month shown by name.
class DateFieldTyping final : public QObject {
    Q_OBJECT
public:
    /// Owned by \a field.
    static DateFieldTyping *attach(QDateEdit *field);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit DateFieldTyping(QDateEdit *field);

    bool typeDigit(int digit);
    bool typeSeparator();
    /// Puts the digits typed so far into the date; a year only once it has two or four digits.
    void applyTyped(bool ending);
    void moveToNextSection();
    void selectCurrentSection();
    void forgetTyped();

    QDateEdit *m_field;
    QDateTimeEdit::Section m_typedSection = QDateTimeEdit::NoSection;
    QString m_typed;
    // The day as typed, kept while a shorter month or a leap year is typed after it.
    std::optional<int> m_typedDay;
    bool m_justMoved = false;
    // The part a month name was typed into, to tell whether Qt moved on from it.
    std::optional<int> m_nameSection;
};

} // namespace tarnwick
