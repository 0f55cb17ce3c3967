#pragma once

#include "isocoderecord.h"
#include "yorvel_export.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

#include <bitset>

namespace yorvel {

/// The ISO country and currency table, read once per process from a UTF-8 text of lines
/// "name TAB code TAB currency name TAB currency code CR [LF]".
class YORVEL_EXPORT QZIsoCodes {
public:
    /// The table compiled into yorvel.
    static QString defaultResourcePath();
    /// Where the shared table is read from; the application may change it before first use.
    static void setResourcePath(const QString &path);
    static QString resourcePath();
    /// The one table of the process, read from `resourcePath()` on first use.
    static const QZIsoCodes &sharedIsoCodes();

    /// Reads the table at `path`; a missing or unreadable file gives an empty table.
    explicit QZIsoCodes(const QString &path = resourcePath());

    /// Reads the file again, replacing what was read before.
    void loadIsoCodes();

    QHash<QString, IsoCodeRecord> countryCodes() const { return m_countryCodes; }
    QHash<QString, QString> currencyCodes() const { return m_currencyCodes; }
    bool containsCountryCode(QStringView code) const;

    /// The country's name, or "" for a code the table lacks.
    QString countryCodeToCountryName(const QString &code) const;
    /// The code of the first country in file order whose name is exactly `name`, or "".
    QString countryNameToCountryCode(const QString &name) const;

private:
    void addRecord(const IsoCodeRecord &record);

    QString m_path;
    QHash<QString, IsoCodeRecord> m_countryCodes;
    QHash<QString, QString> m_currencyCodes;
    QList<QString> m_countryOrder;
    // Two capital ASCII letters, the shape of nearly every look-up, answered without hashing.
    std::bitset<26 * 26> m_twoLetterCodes;
};

/// `countryCodeToCountryName` of the shared table.
YORVEL_EXPORT QString countryCodeToCountryName(const QString &code);
/// `countryNameToCountryCode` of the shared table.
YORVEL_EXPORT QString countryNameToCountryCode(const QString &name);

} // namespace yorvel
