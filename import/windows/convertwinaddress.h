#pragma once

#include "windowsdatabase.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace tarnwick {

namespace platform {
class ObjectContext;
}

class Address;
class CountryFromPostalCodeProvider;

/// The three address groups of the Windows edition's tables, by their column prefix.
enum class WindowsAddressType { holder, ben, bank };

QString columnPrefix(WindowsAddressType type);

/// Whether the table has the column.
bool columnExists(const QString &column, WindowsDatabase &sql, WindowsTable table);
/// The address columns of the type that the table has, joined with ", "; empty when none.
QString addressColumns(WindowsDatabase &sql, WindowsTable table, WindowsAddressType type);

/// Region codes with their names in English, German, Italian and French, lower-cased, all
/// English names first; built once per process.
const QList<std::pair<QString, QString>> &countryNames();

/// The address of one group of a Windows row, ready for the new document: fields, four display
/// lines, and whether it can be taken over without review.
class ConvertWinAddress {
public:
    /// The address of the row's group; none when the group holds no text at all. Free lines
    /// are split into fields with `postalCodes`; without it only the display lines are made,
    /// which is all a reader needs that only looks the address up by its display text.
    static std::optional<ConvertWinAddress>
    fromRow(const WindowsQuery &row, WindowsAddressType type,
            const CountryFromPostalCodeProvider *postalCodes);

    QString name;
    QString street;
    QString buildingNo;
    QString postalCode;
    QString city;
    QString countryCode;
    QString addr1;
    QString addr2;
    QString addr3;
    QString addr4;
    Address *newAddress = nullptr;
    bool isValid = false;

    /// The non-empty display lines, trimmed, joined with ", ": the key of the address.
    QString stringValue() const;
    /// A new document address with the six fields, kept in `newAddress`.
    Address *createAddress(platform::ObjectContext &context);

private:
    void parseUnstructured(const CountryFromPostalCodeProvider &postalCodes);
};

} // namespace tarnwick
