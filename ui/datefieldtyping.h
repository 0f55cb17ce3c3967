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
///
/// A whole date typed in one go (eight digits, or three numbers apart with a four-digit year;
/// once the editing ends also six digits or a two-digit year) is that date in the field's order
/// of parts, wherever the cursor stood when the typing began. A whole date that is no day, or
/// one the field cannot take, is refused: the field keeps the reason as its error hint until
/// its date changes, and the window that saves asks `refusedField()` first.
class DateFieldTyping final : public QObject {
    Q_OBJECT
public:
    /// Owned by \a field.
    static DateFieldTyping *attach(QDateEdit *field);

    /// The reason the last whole date typed was refused; none once the date changed since.
    const std::optional<QString> &refusal() const { return m_refusal; }

    /// The first date field under \a root whose typed date was refused; none when there is none.
    static QDateEdit *refusedField(QObject *root);
    /// Marks every date field under \a root whose typed date was refused with its reason again,
    /// after a check of the whole form took the marks away.
    static void markRefusals(QObject *root);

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
    /// Takes the keys typed since the cursor was put as one whole date, when they are one.
    void judgeWholeDate(bool ending);
    void refuse(const QString &typed);
    void markRefusal() const;
    void clearRefusal();

    QDateEdit *m_field;
    QDateTimeEdit::Section m_typedSection = QDateTimeEdit::NoSection;
    QString m_typed;
    // The day as typed, kept while a shorter month or a leap year is typed after it.
    std::optional<int> m_typedDay;
    bool m_justMoved = false;
    // The part a month name was typed into, to tell whether Qt moved on from it.
    std::optional<int> m_nameSection;
    // Every digit and separator typed since the cursor was put, to be read as a whole date.
    QString m_run;
    std::optional<QString> m_refusal;
};

} // namespace tarnwick
