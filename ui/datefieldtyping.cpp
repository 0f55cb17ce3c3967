#include "datefieldtyping.h"

#include "errordisplayable.h"

#include <resources/localizedstrings.h>

#include <QDateEdit>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

// How many digits a part takes at most, and whether \a typed can take no further digit.
bool isSectionComplete(QDateTimeEdit::Section section, const QString &typed, int yearDigits)
{
    const int value = typed.toInt();
    switch (section) {
    case QDateTimeEdit::DaySection:
        return typed.size() >= 2 || value * 10 > 31;
    case QDateTimeEdit::MonthSection:
        return typed.size() >= 2 || value * 10 > 12;
    case QDateTimeEdit::YearSection:
        return typed.size() >= yearDigits;
    default:
        return true;
    }
}

bool isTypedDateSection(QDateTimeEdit::Section section)
{
    return section == QDateTimeEdit::DaySection || section == QDateTimeEdit::MonthSection ||
           section == QDateTimeEdit::YearSection;
}

/// The day, month and year parts of \a field in the order it shows them.
QList<QDateTimeEdit::Section> partsInOrder(const QDateEdit &field)
{
    QList<QDateTimeEdit::Section> order;
    for (int index = 0; index < field.sectionCount(); ++index) {
        const QDateTimeEdit::Section section = field.sectionAt(index);
        if (isTypedDateSection(section) && !order.contains(section))
            order.append(section);
    }
    return order;
}

/// What a run of typed keys says as a whole date.
struct WholeDate {
    /// Whether the keys have the shape of a whole date at all.
    bool shaped = false;
    /// The date they name; invalid when there is no such day.
    QDate date;
};

/// Reads \a typed as a whole date with its parts in \a order: eight digits, or three numbers
/// apart with a four-digit year; once \a ending, also six digits or a two-digit year, which is
/// a year of this century as a year typed part by part is.
WholeDate wholeDate(const QString &typed, const QList<QDateTimeEdit::Section> &order, bool ending)
{
    if (order.size() != 3)
        return {};
    static const QRegularExpression apart(u"\\D+"_s);
    QStringList numbers = typed.split(apart, Qt::SkipEmptyParts);
    const auto widths = [&order](int yearWidth) {
        QList<int> made;
        for (const QDateTimeEdit::Section section : order)
            made.append(section == QDateTimeEdit::YearSection ? yearWidth : 2);
        return made;
    };
    if (numbers.size() == 1) {
        const QString digits = numbers.first();
        const int yearWidth = digits.size() == 8 ? 4 : digits.size() == 6 && ending ? 2 : 0;
        if (yearWidth == 0)
            return {};
        numbers.clear();
        qsizetype at = 0;
        for (const int width : widths(yearWidth)) {
            numbers.append(digits.mid(at, width));
            at += width;
        }
    }
    if (numbers.size() != 3)
        return {};
    int day = 0;
    int month = 0;
    int year = 0;
    for (qsizetype index = 0; index < 3; ++index) {
        const QString &number = numbers.at(index);
        switch (order.at(index)) {
        case QDateTimeEdit::YearSection:
            if (number.size() == 4)
                year = number.toInt();
            else if (number.size() == 2 && ending)
                year = 2000 + number.toInt();
            else
                return {};
            break;
        case QDateTimeEdit::MonthSection:
            if (number.size() > 2)
                return {};
            month = number.toInt();
            break;
        default:
            if (number.size() > 2)
                return {};
            day = number.toInt();
            break;
        }
    }
    return {true, QDate(year, month, day)};
}

} // namespace

DateFieldTyping *DateFieldTyping::attach(QDateEdit *field)
{
    return new DateFieldTyping(field);
}

DateFieldTyping::DateFieldTyping(QDateEdit *field)
    : QObject(field)
    , m_field(field)
{
    field->installEventFilter(this);
    if (QLineEdit *editor = field->findChild<QLineEdit *>())
        editor->installEventFilter(this);
    // Another date, by whatever means (typed anew, chosen, undone), takes a refusal back.
    connect(field, &QDateEdit::dateChanged, this, &DateFieldTyping::clearRefusal);
}

QDateEdit *DateFieldTyping::refusedField(QObject *root)
{
    if (!root)
        return nullptr;
    const auto typings = root->findChildren<DateFieldTyping *>();
    for (const DateFieldTyping *typing : typings) {
        if (typing->m_refusal)
            return typing->m_field;
    }
    return nullptr;
}

void DateFieldTyping::markRefusals(QObject *root)
{
    if (!root)
        return;
    const auto typings = root->findChildren<DateFieldTyping *>();
    for (const DateFieldTyping *typing : typings)
        typing->markRefusal();
}

bool DateFieldTyping::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        if (watched != m_field)
            break;
        const auto *key = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers held = key->modifiers() & ~Qt::KeypadModifier;
        const QString text = key->text();
        if (held & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier) || text.size() != 1 ||
            !text.at(0).isPrint()) {
            // Tab, Return, the arrows: what was typed ends there.
            if (key->key() != Qt::Key_Shift) {
                applyTyped(true);
                forgetTyped();
                judgeWholeDate(true);
                m_run.clear();
                m_justMoved = false;
            }
            break;
        }
        const QChar character = text.at(0);
        if (character.isDigit() || !character.isLetter()) {
            m_run += character;
            const bool taken =
                character.isDigit() ? typeDigit(character.digitValue()) : typeSeparator();
            judgeWholeDate(false);
            return taken;
        }
        // A month typed by its name is Qt's, which moves on by itself once the name is clear.
        forgetTyped();
        m_run.clear();
        m_justMoved = false;
        m_nameSection = m_field->currentSectionIndex();
        break;
    }
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        if (event->type() == QEvent::FocusOut && watched == m_field) {
            applyTyped(true);
            forgetTyped();
            judgeWholeDate(true);
        }
        forgetTyped();
        m_run.clear();
        m_typedDay.reset();
        m_nameSection.reset();
        break;
    case QEvent::MouseButtonRelease:
        // Qt has put the cursor where the click was; the part there is what the user types.
        if (auto *editor = qobject_cast<QLineEdit *>(watched);
            editor && !editor->hasSelectedText()) {
            forgetTyped();
            m_run.clear();
            m_justMoved = false;
            selectCurrentSection();
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

bool DateFieldTyping::typeDigit(int digit)
{
    const QDateTimeEdit::Section section = m_field->currentSection();
    if (!isTypedDateSection(section))
        return false;
    if (section != m_typedSection)
        forgetTyped();
    m_typedSection = section;
    m_typed += QString::number(digit);
    m_nameSection.reset();
    m_justMoved = false;
    const int yearDigits = m_field->displayFormat().contains(QLatin1String("yyyy")) ? 4 : 2;
    const bool complete = isSectionComplete(section, m_typed, yearDigits);
    applyTyped(complete);
    if (complete) {
        forgetTyped();
        moveToNextSection();
    } else {
        selectCurrentSection();
    }
    return true;
}

bool DateFieldTyping::typeSeparator()
{
    if (!m_typed.isEmpty()) {
        applyTyped(true);
        forgetTyped();
        moveToNextSection();
        return true;
    }
    // Right after a complete part moved on, the separator the user types is the one passed.
    const bool movedOnFromName = m_nameSection && *m_nameSection != m_field->currentSectionIndex();
    m_nameSection.reset();
    if (m_justMoved || movedOnFromName) {
        m_justMoved = false;
        return true;
    }
    moveToNextSection();
    return true;
}

void DateFieldTyping::applyTyped(bool ending)
{
    if (m_typed.isEmpty())
        return;
    const QDate current = m_field->date();
    const int value = m_typed.toInt();
    int year = current.year();
    int month = current.month();
    int day = m_typedDay.value_or(current.day());
    switch (m_typedSection) {
    case QDateTimeEdit::DaySection:
        if (value < 1 || value > 31)
            return;
        day = value;
        m_typedDay = value;
        break;
    case QDateTimeEdit::MonthSection:
        if (value < 1 || value > 12)
            return;
        month = value;
        break;
    case QDateTimeEdit::YearSection:
        // Two digits are a year of this century once the part ends; fewer are no year yet.
        if (m_typed.size() == 2 && ending)
            year = 2000 + value;
        else if (m_typed.size() == 4)
            year = value;
        else
            return;
        break;
    default:
        return;
    }
    const QDate date(year, month, std::min(day, QDate(year, month, 1).daysInMonth()));
    if (date.isValid() && date >= m_field->minimumDate() && date <= m_field->maximumDate())
        m_field->setDate(date);
}

void DateFieldTyping::moveToNextSection()
{
    const int next = m_field->currentSectionIndex() + 1;
    if (next < m_field->sectionCount())
        m_field->setCurrentSectionIndex(next);
    m_justMoved = true;
    selectCurrentSection();
}

void DateFieldTyping::selectCurrentSection()
{
    m_field->setSelectedSection(m_field->currentSection());
}

void DateFieldTyping::forgetTyped()
{
    m_typed.clear();
    m_typedSection = QDateTimeEdit::NoSection;
}

void DateFieldTyping::judgeWholeDate(bool ending)
{
    const WholeDate whole = wholeDate(m_run, partsInOrder(*m_field), ending);
    if (!whole.shaped)
        return;
    const QString typed = std::exchange(m_run, QString());
    forgetTyped();
    m_typedDay.reset();
    // The parts typed before reached the date one by one, each where the cursor stood; the
    // whole date is what was meant.
    if (whole.date.isValid() && whole.date >= m_field->minimumDate() &&
        whole.date <= m_field->maximumDate()) {
        m_field->setDate(whole.date);
        clearRefusal();
        return;
    }
    refuse(typed);
}

void DateFieldTyping::refuse(const QString &typed)
{
    m_refusal = LocalizedStrings::formatValue(u"date_field.no_such_date"_s, typed.trimmed());
    markRefusal();
}

void DateFieldTyping::markRefusal() const
{
    if (!m_refusal)
        return;
    if (auto *displayable = dynamic_cast<ErrorDisplayable *>(m_field))
        displayable->setHint(Hint{Hint::State::error, *m_refusal});
}

void DateFieldTyping::clearRefusal()
{
    const std::optional<QString> refusal = std::exchange(m_refusal, std::nullopt);
    auto *displayable = dynamic_cast<ErrorDisplayable *>(m_field);
    if (!refusal || !displayable)
        return;
    // Only the refusal's own hint goes: a warning put since stays.
    if (const std::optional<Hint> hint = displayable->hint(); hint && hint->text == *refusal)
        displayable->setHint(std::nullopt);
}

} // namespace tarnwick
