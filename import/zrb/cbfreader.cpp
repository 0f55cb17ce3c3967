#include "cbfreader.h"

#include <platform/text.h>

#include <QLocale>
#include <QTimeZone>

#include <clocale>
#include <cmath>
#include <cstdlib>

#include <locale.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

/// The shortest text that reads back as the same number: whole numbers keep ".0", and very
/// large or very small ones take an exponent.
QString shortestText(double number)
{
    if (!std::isfinite(number))
        return std::isnan(number) ? u"nan"_s : (number < 0 ? u"-inf"_s : u"inf"_s);
    const double magnitude = std::fabs(number);
    if (magnitude != 0 && (magnitude >= 9007199254740992.0 || magnitude < 1e-4))
        return QString::number(number, 'e', QLocale::FloatingPointShortest);
    QString text = QString::number(number, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(u'.'))
        text += u".0"_s;
    return text;
}

/// `strtod` over the whole text in the C locale, whatever the process's locale is.
std::optional<double> wholeNumber(const QString &text)
{
    if (text.isEmpty() || text.front().isSpace())
        return std::nullopt;
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", locale_t(nullptr));
    const QByteArray bytes = text.toUtf8();
    char *end = nullptr;
    const double number = strtod_l(bytes.constData(), &end, cLocale);
    if (end == bytes.constData() || end != bytes.constData() + bytes.size())
        return std::nullopt;
    return number;
}

} // namespace

QString CBFReader::Row::Item::stringValue() const
{
    if (const auto *text = std::get_if<QString>(&m_value))
        return *text;
    if (const auto *number = std::get_if<double>(&m_value))
        return shortestText(*number);
    return std::get<QDateTime>(m_value).toUTC().toString(u"yyyy-MM-dd HH:mm:ss"_s) + u" +0000"_s;
}

std::optional<double> CBFReader::Row::Item::numberValue() const
{
    if (const auto *number = std::get_if<double>(&m_value))
        return *number;
    if (const auto *text = std::get_if<QString>(&m_value))
        return wholeNumber(*text);
    return std::nullopt;
}

bool CBFReader::Row::Item::flagValue() const
{
    // Logical columns hold "T"/"F" or "Y"/"N", in either case.
    if (const auto *text = std::get_if<QString>(&m_value))
        return text->compare(u"t"_s, Qt::CaseInsensitive) == 0 ||
               text->compare(u"y"_s, Qt::CaseInsensitive) == 0;
    if (const auto *number = std::get_if<double>(&m_value))
        return *number != 0;
    return false;
}

std::optional<QDateTime> CBFReader::Row::Item::dateValue() const
{
    if (const auto *date = std::get_if<QDateTime>(&m_value))
        return *date;
    return std::nullopt;
}

CBFReader::CBFReader(platform::DbaseTable table, QStringList keyNames)
    : m_table(std::move(table))
    , m_keyNames(std::move(keyNames))
{
    for (int column = 0; column < m_table.fieldCount(); ++column) {
        QString name = m_table.fieldName(column).value_or(QString());
        if (name.isEmpty())
            name = u"-"_s;
        for (int key = 0; key < m_keyNames.size(); ++key) {
            if (name.compare(m_keyNames[key], Qt::CaseInsensitive) == 0) {
                m_fields[key] = column;
                break;
            }
        }
    }
}

platform::Expected<CBFReader, CBFReader::Error> CBFReader::open(const QString &path,
                                                                const QStringList &keyNames)
{
    auto table = platform::DbaseTable::open(path);
    if (!table)
        return platform::Unexpected(Error::cantLoadFile);
    return CBFReader(std::move(table).value(), keyNames);
}

void CBFReader::readItem(int key, int record, std::map<int, Row::Item> &into) const
{
    const auto found = m_fields.find(key);
    if (found == m_fields.end())
        return;
    const int column = found->second;
    if (m_table.isDateField(column)) {
        if (const auto date = m_table.dateTime(record, column)) {
            into.insert_or_assign(key, Row::Item(*date));
            return;
        }
    }
    if (m_table.isNumericField(column)) {
        // A blank number is no value; it does not fall back to its text.
        if (const auto number = m_table.value(record, column))
            into.insert_or_assign(key, Row::Item(*number));
        return;
    }
    const auto text = m_table.string(record, column);
    if (!text)
        return;
    const QString trimmed = platform::trimWhiteSpaceAndLineBreaks(*text);
    if (!trimmed.isEmpty())
        into.insert_or_assign(key, Row::Item(trimmed));
}

CBFReader::Row CBFReader::row(int recordIndex) const
{
    Row row;
    for (int key = 0; key < m_keyNames.size(); ++key)
        readItem(key, recordIndex, row.dic);
    return row;
}

void CBFReader::readRecords(const std::function<void(int, const Row &)> &handle) const
{
    for (int record = 0; record < m_table.recordCount(); ++record) {
        if (m_table.isDeleted(record))
            continue;
        handle(record, row(record));
    }
}

} // namespace tarnwick
