/*
 * Reads a tab-separated text of countries and currencies into hashes and answers look-ups from
 * them. The free functions at the end go through one shared table, built on first use from the
 * path set at that moment, so another path has to be set before the first such look-up. Loading
 * passes each line through addRecord, which keeps the hashes, the file order and a bit set in
 * step; the look-ups rely on these agreeing.
 */
#include "qzisocodes.h"

#include <platform/scanner.h>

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

// Numbers the pairs AA to ZZ from 0 to 675, the range of the bit set: "CH" gives 2 * 26 + 7 = 59.
// Small letters, digits and other lengths give no index.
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

// The static is built once, even with several threads calling; a path set later does not reach it.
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
    // Cleared before the file is opened, so a failed reload leaves an empty table rather than the
    // old one.
    m_countryCodes.clear();
    m_currencyCodes.clear();
    m_countryOrder.clear();
    m_twoLetterCodes.reset();

    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(file.readAll());
    // One malformed byte sequence rejects the whole file; nothing has been added yet.
    if (decoder.hasError())
        return;

    // White space and line breaks in front of a field are skipped, as the table has always been
    // read: a field loses its leading blanks and cannot be empty.
    tarnwick::platform::Scanner scanner(text);
    while (!scanner.isAtEnd()) {
        const std::optional<QString> countryName = scanner.scanUpToString(u"\t");
        scanner.scanString(u"\t");
        const std::optional<QString> countryCode = scanner.scanUpToString(u"\t");
        scanner.scanString(u"\t");
        const std::optional<QString> currencyName = scanner.scanUpToString(u"\t");
        scanner.scanString(u"\t");
        const std::optional<QString> currencyCode = scanner.scanUpToString(u"\r");
        // Only the CR is consumed here; an LF after it is skipped as white space in front of the
        // next country name.
        scanner.scanString(u"\r");
        // A last line that stops short has nothing to file under.
        if (!countryName || !countryCode || !currencyName || !currencyCode)
            break;
        addRecord({*countryCode, *countryName, *currencyCode, *currencyName});
    }
}

void QZIsoCodes::addRecord(const IsoCodeRecord &record)
{
    // A repeated country code keeps its first place in the order, while its record is replaced by
    // the later one.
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
