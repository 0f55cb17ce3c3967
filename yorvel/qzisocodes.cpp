#include "qzisocodes.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QStringDecoder>

#include <optional>

using namespace Qt::StringLiterals;

namespace yorvel {

namespace {

struct PathSetting {
    QMutex mutex;
    QString path = QZIsoCodes::defaultResourcePath();
};

PathSetting &pathSetting()
{
    static PathSetting setting;
    return setting;
}

std::optional<int> twoLetterIndex(QStringView code)
{
    if (code.size() != 2)
        return std::nullopt;
    const char16_t first = code[0].unicode();
    const char16_t second = code[1].unicode();
    if (first < u'A' || first > u'Z' || second < u'A' || second > u'Z')
        return std::nullopt;
    return (first - u'A') * 26 + (second - u'A');
}

// Reads fields the way the table has always been read: white space and line breaks in front of
// a field are skipped, so a field loses its leading blanks and cannot be empty.
class FieldReader {
public:
    explicit FieldReader(QStringView text)
        : m_text(text)
    {}

    bool isAtEnd()
    {
        skipSpace();
        return m_position >= m_text.size();
    }

    std::optional<QString> readUpTo(QChar delimiter)
    {
        skipSpace();
        const qsizetype start = m_position;
        qsizetype end = m_text.indexOf(delimiter, start);
        if (end < 0)
            end = m_text.size();
        if (end == start)
            return std::nullopt;
        m_position = end;
        return m_text.mid(start, end - start).toString();
    }

    void skip(QChar delimiter)
    {
        if (m_position < m_text.size() && m_text[m_position] == delimiter)
            ++m_position;
    }

private:
    void skipSpace()
    {
        while (m_position < m_text.size() && m_text[m_position].isSpace())
            ++m_position;
    }

    QStringView m_text;
    qsizetype m_position = 0;
};

} // namespace

QString QZIsoCodes::defaultResourcePath()
{
    return u":/isocodes.txt"_s;
}

void QZIsoCodes::setResourcePath(const QString &path)
{
    PathSetting &setting = pathSetting();
    const QMutexLocker locker(&setting.mutex);
    setting.path = path;
}

QString QZIsoCodes::resourcePath()
{
    PathSetting &setting = pathSetting();
    const QMutexLocker locker(&setting.mutex);
    return setting.path;
}

const QZIsoCodes &QZIsoCodes::sharedIsoCodes()
{
    static const QZIsoCodes shared(resourcePath());
    return shared;
}

QZIsoCodes::QZIsoCodes(const QString &path)
    : m_path(path)
{
    loadIsoCodes();
}

void QZIsoCodes::loadIsoCodes()
{
    m_countryCodes.clear();
    m_currencyCodes.clear();
    m_countryOrder.clear();
    m_twoLetterCodes.reset();

    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(file.readAll());
    if (decoder.hasError())
        return;

    FieldReader reader(text);
    while (!reader.isAtEnd()) {
        const std::optional<QString> countryName = reader.readUpTo(u'\t');
        reader.skip(u'\t');
        const std::optional<QString> countryCode = reader.readUpTo(u'\t');
        reader.skip(u'\t');
        const std::optional<QString> currencyName = reader.readUpTo(u'\t');
        reader.skip(u'\t');
        const std::optional<QString> currencyCode = reader.readUpTo(u'\r');
        reader.skip(u'\r');
        // A last line that stops short has nothing to file under.
        if (!countryName || !countryCode || !currencyName || !currencyCode)
            break;
        addRecord({*countryCode, *countryName, *currencyCode, *currencyName});
    }
}

void QZIsoCodes::addRecord(const IsoCodeRecord &record)
{
    if (!m_countryCodes.contains(record.countryCode))
        m_countryOrder.append(record.countryCode);
    m_countryCodes.insert(record.countryCode, record);
    m_currencyCodes.insert(record.currencyCode, record.currencyName);
    if (const std::optional<int> index = twoLetterIndex(record.countryCode))
        m_twoLetterCodes.set(std::size_t(*index));
}

bool QZIsoCodes::containsCountryCode(QStringView code) const
{
    if (const std::optional<int> index = twoLetterIndex(code))
        return m_twoLetterCodes.test(std::size_t(*index));
    return m_countryCodes.contains(code.toString());
}

QString QZIsoCodes::countryCodeToCountryName(const QString &code) const
{
    const auto found = m_countryCodes.constFind(code);
    return found == m_countryCodes.cend() ? QString() : found->countryName;
}

QString QZIsoCodes::countryNameToCountryCode(const QString &name) const
{
    for (const QString &code : m_countryOrder) {
        if (m_countryCodes.value(code).countryName == name)
            return code;
    }
    return QString();
}

QString countryCodeToCountryName(const QString &code)
{
    return QZIsoCodes::sharedIsoCodes().countryCodeToCountryName(code);
}

QString countryNameToCountryCode(const QString &name)
{
    return QZIsoCodes::sharedIsoCodes().countryNameToCountryCode(name);
}

} // namespace yorvel
