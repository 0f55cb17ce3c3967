/*
 * Answers IBAN format queries from a hash, filled from a fixed list, a registry file or single
 * inserts.
 */
#include "ibanformats.h"

#include <QFile>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace tarnwick::test {

// The keys are taken as given and must already be in upper case, because format() looks up the
// upper-cased code.
MapIBANFormats::MapIBANFormats(QHash<QString, QString> formats)
    : m_formats(std::move(formats))
{}

std::shared_ptr<MapIBANFormats> MapIBANFormats::common()
{
    return std::make_shared<MapIBANFormats>(QHash<QString, QString>{
        {u"CH"_s, u"CH2!n5!n12!c"_s},
        {u"LI"_s, u"LI2!n5!n12!c"_s},
        {u"DE"_s, u"DE2!n8!n10!n"_s},
        {u"GB"_s, u"GB2!n4!a6!n8!n"_s},
    });
}

std::shared_ptr<MapIBANFormats> MapIBANFormats::fromRegistry(const QString &path)
{
    auto formats = std::make_shared<MapIBANFormats>();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return formats;
    // Lines that do not match are skipped; a country that comes twice keeps its later format.
    static const QRegularExpression line(u"^([A-Z]{2}) .*bban=\"([^\"]*)\""_s);
    while (!file.atEnd()) {
        const QRegularExpressionMatch match = line.match(QString::fromUtf8(file.readLine()));
        // The file gives only the part after the check digits: CH with bban="5!n12!c" becomes
        // "CH2!n5!n12!c".
        if (match.hasMatch())
            formats->insert(match.captured(1), match.captured(1) + u"2!n"_s + match.captured(2));
    }
    return formats;
}

void MapIBANFormats::insert(const QString &country, const QString &format)
{
    m_formats.insert(country.toUpper(), format);
}

std::optional<QString> MapIBANFormats::format(const QString &countryCode) const
{
    const auto found = m_formats.constFind(countryCode.toUpper());
    if (found == m_formats.cend())
        return std::nullopt;
    return *found;
}

} // namespace tarnwick::test
