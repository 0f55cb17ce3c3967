/*
 * Turns the address columns of one database row into a ConvertWinAddress. addressColumns asks the
 * table which prefixed columns it has, so that a caller selects just those; fromRow then reads
 * them by name, either as separate fields or as four free lines. Free lines go through
 * parseUnstructured, which works from the last line upwards: country, town, street. Both ways fill
 * addr1 to addr4, from which stringValue builds the text that other classes use to find the
 * address again, and createAddress copies the fields into a document object.
 */
#include "convertwinaddress.h"

#include <model/address.h>
#include <rules/streetparser.h>
#include <rules/swisscitylineparser.h>

#include <unicode/uloc.h>
#include <unicode/ustring.h>

#include <array>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

// The suffixes a query can select; a suffix that fromRow reads but that is absent here would come
// back as empty text, without an error.
const std::array<QString, 13> &suffixes()
{
    static const std::array<QString, 13> list = {
        u"AddressType"_s, u"Name"_s,  u"StrtNm"_s,   u"BldgNb"_s,   u"PstCd"_s,
        u"TwnNm"_s,       u"Ctry"_s,  u"AdrLine1"_s, u"AdrLine2"_s, u"Addr1"_s,
        u"Addr2"_s,       u"Addr3"_s, u"Addr4"_s};
    return list;
}

QString joinedNonEmpty(const QStringList &parts, const QString &separator)
{
    QStringList kept;
    for (const QString &part : parts)
        if (!part.isEmpty())
            kept.append(part);
    return kept.join(separator);
}

QStringList trimmedLines(const QStringList &lines)
{
    QStringList kept;
    for (const QString &line : lines) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            kept.append(trimmed);
    }
    return kept;
}

// A provider that owns nothing: the parser wants shared ownership of what it is lent.
std::shared_ptr<const CountryFromPostalCodeProvider>
borrowed(const CountryFromPostalCodeProvider &provider)
{
    // The empty deleter leaves the provider alive when the last pointer goes, so the provider must
    // outlive whatever holds the result.
    return std::shared_ptr<const CountryFromPostalCodeProvider>(
        &provider, [](const CountryFromPostalCodeProvider *) {});
}

/// Whether \a name stands in \a line as whole words: "8590 Romanshorn" holds the letters of
/// "oman", but not the word.
bool containsWords(const QString &line, const QString &name)
{
    for (qsizetype at = line.indexOf(name); at >= 0; at = line.indexOf(name, at + 1)) {
        const qsizetype end = at + name.size();
        const bool startsWord = at == 0 || !line.at(at - 1).isLetterOrNumber();
        const bool endsWord = end == line.size() || !line.at(end).isLetterOrNumber();
        if (startsWord && endsWord)
            return true;
    }
    return false;
}

/// The country that a line names, by the longest name that stands in it as whole words, so
/// that "Papua New Guinea" is not Guinea.
std::optional<QString> countryNamedIn(const QString &line)
{
    std::optional<QString> found;
    qsizetype longest = 0;
    for (const auto &[code, regionName] : countryNames()) {
        // The names are lower-cased, so the caller must lower-case the line. The strict comparison
        // passes over names cleared to empty, and of two equally long names keeps the one listed
        // first.
        if (regionName.size() > longest && containsWords(line, regionName)) {
            found = code.toUpper();
            longest = regionName.size();
        }
    }
    return found;
}

} // namespace

QString columnPrefix(WindowsAddressType type)
{
    switch (type) {
    case WindowsAddressType::holder:
        return u"Holder"_s;
    case WindowsAddressType::ben:
        return u"Ben"_s;
    case WindowsAddressType::bank:
        return u"Bank"_s;
    }
    return {};
}

// A statement that fails counts as a missing column, so the caller selects fewer columns instead
// of stopping.
bool columnExists(const QString &column, WindowsDatabase &sql, WindowsTable table)
{
    // The table name comes from a fixed list; the column name is bound.
    auto query = sql.prepare(u"SELECT count(*) from pragma_table_info('"_s +
                             windowsTableName(table) + u"') WHERE NAME = ?"_s);
    if (!query)
        return false;
    (*query)->bindText(1, column);
    auto row = (*query)->next();
    return row && *row && (*query)->integer(u"count(*)"_s) == 1;
}

QString addressColumns(WindowsDatabase &sql, WindowsTable table, WindowsAddressType type)
{
    QStringList columns;
    const QString prefix = columnPrefix(type);
    for (const QString &suffix : suffixes())
        if (columnExists(prefix + suffix, sql, table))
            columns.append(prefix + suffix);
    return columns.join(u", "_s);
}

const QList<std::pair<QString, QString>> &countryNames()
{
    static const QList<std::pair<QString, QString>> names = [] {
        QList<std::pair<QString, QString>> list;
        for (const char *language : {"en", "de", "it", "fr"}) {
            for (const char *const *code = uloc_getISOCountries(); *code; ++code) {
                const QByteArray locale = QByteArray("und_") + *code;
                std::array<UChar, 256> buffer{};
                UErrorCode status = U_ZERO_ERROR;
                const int32_t length = uloc_getDisplayCountry(
                    locale.constData(), language, buffer.data(), int32_t(buffer.size()), &status);
                QString name;
                // ICU answers the code itself where it has no name: that is no name.
                if (U_SUCCESS(status) && status != U_USING_DEFAULT_WARNING && length > 0)
                    name = QString::fromUtf16(buffer.data(), length).toLower();
                if (name == QString::fromLatin1(*code).toLower())
                    name.clear();
                list.append({QString::fromLatin1(*code), name});
            }
        }
        return list;
    }();
    return names;
}

std::optional<ConvertWinAddress>
ConvertWinAddress::fromRow(const WindowsQuery &row, WindowsAddressType type,
                           const CountryFromPostalCodeProvider *postalCodes)
{
    ConvertWinAddress address;
    const QString prefix = columnPrefix(type);
    auto text = [&](const QString &suffix) {
        return row.text(prefix + suffix).value_or(QString());
    };
    // A row without the AddressType column, or with NULL in it, reads as false and takes the
    // free-line path below.
    if (row.flag(prefix + u"AddressType"_s)) {
        address.name = text(u"Name"_s);
        address.street = text(u"StrtNm"_s);
        address.buildingNo = text(u"BldgNb"_s);
        address.postalCode = text(u"PstCd"_s);
        // A postal code kept in a number column reads "8001.0" in the database's text form.
        if (row.isNumber(prefix + u"PstCd"_s) && address.postalCode.endsWith(u".0"_s))
            address.postalCode.chop(2);
        address.city = text(u"TwnNm"_s);
        address.countryCode = text(u"Ctry"_s);
        address.addr1 = address.name;
        address.addr2 = joinedNonEmpty({address.street, address.buildingNo}, u" "_s);
        address.addr3 = joinedNonEmpty({address.postalCode, address.city}, u" "_s);
        // The display lines are copied before the default country is set below. Otherwise a group
        // without text would get "CH" as its fourth line and pass for an address, and the key
        // would name a country the row does not hold.
        address.addr4 = address.countryCode;
        if (address.stringValue().isEmpty())
            return std::nullopt;
        if (address.countryCode.isEmpty())
            address.countryCode = u"CH"_s;
        // A missing postal code is accepted for a foreign address only: name, city and "DE"
        // suffice, while "CH" needs the code too.
        address.isValid =
            !address.name.isEmpty() && !address.city.isEmpty() &&
            (!address.postalCode.isEmpty() || address.countryCode.toLower() != u"ch"_s);
        return address;
    }
    // isValid keeps its default of false on this path, so an address split from free lines is not
    // marked as valid, however well the split went.
    address.addr1 = text(u"Addr1"_s);
    address.addr2 = text(u"Addr2"_s);
    address.addr3 = text(u"Addr3"_s);
    address.addr4 = text(u"Addr4"_s);
    if (address.stringValue().isEmpty())
        return std::nullopt;
    if (postalCodes)
        address.parseUnstructured(*postalCodes);
    return address;
}

QString ConvertWinAddress::stringValue() const
{
    // Empty lines vanish, so the same two texts in Addr1 and Addr2 or in Addr1 and Addr4 give the
    // same key.
    return trimmedLines({addr1, addr2, addr3, addr4}).join(u", "_s);
}

void ConvertWinAddress::parseUnstructured(const CountryFromPostalCodeProvider &postalCodes)
{
    const QStringList lines = trimmedLines({addr1, addr2, addr3, addr4});
    const qsizetype count = lines.size();
    countryCode = u"CH"_s;
    if (count == 0)
        return;
    name = lines[0];
    if (count == 1)
        return;
    qsizetype last = count - 1;
    const std::optional<QString> namedCountry = countryNamedIn(lines[last].toLower());
    if (namedCountry) {
        countryCode = *namedCountry;
        last = count - 2;
    }
    // With a name and a country only, last is 0 here: the name must not be read as the town as
    // well.
    if (last < 1)
        return;
    const SwissCityLineParser parser(borrowed(postalCodes));
    if (const auto town = parser.parse(lines[last])) {
        postalCode = town->postalCode;
        city = town->town;
        // A line that names a foreign country is the address's own word on it: Vienna's
        // "1010" is also a Swiss postal code.
        if (!namedCountry || *namedCountry == u"CH"_s || *namedCountry == u"LI"_s)
            countryCode = town->countryCode;
    } else {
        city = lines[last];
    }
    if (last < 2)
        return;
    const StreetParser streetLine(lines[last - 1]);
    street = streetLine.street();
    buildingNo = streetLine.buildingNo().value_or(QString());
}

// A second call makes another object, and newAddress then points to that one.
Address *ConvertWinAddress::createAddress(platform::ObjectContext &context)
{
    Address *address = Address::insertNew(context);
    address->setName(name);
    address->setStreet(street);
    address->setBuildingNo(buildingNo);
    address->setPostalCode(postalCode);
    address->setCity(city);
    address->setCountryCode(countryCode);
    newAddress = address;
    return address;
}

} // namespace tarnwick
