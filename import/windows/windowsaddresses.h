#pragma once

#include "convertwinaddress.h"

#include <QHash>

namespace tarnwick {

/// Reads the addresses that one client's accounts and payments use, keyed by display text:
/// equal display texts are one address, the last one read winning.
class WindowsAddresses {
public:
    WindowsAddresses(WindowsDatabase &sql, qint64 clientID,
                     const CountryFromPostalCodeProvider *postalCodes);

    platform::Expected<QHash<QString, ConvertWinAddress>, WindowsDatabaseError> read();

    /// The identifiers of the client's accounts ("AccountPerMandator"), NULLs left out.
    static platform::Expected<QStringList, WindowsDatabaseError>
    clientAccounts(WindowsDatabase &sql, qint64 clientID);

private:
    WindowsDatabase &m_sql;
    qint64 m_clientID;
    const CountryFromPostalCodeProvider *m_postalCodes;
};

} // namespace tarnwick
