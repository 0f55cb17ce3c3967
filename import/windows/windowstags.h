#pragma once

#include "windowsdatabase.h"

#include <QHash>

namespace tarnwick {

namespace platform {
class ObjectContext;
}

class Tag;

/// Makes one tag per payment category of one client, with names unique within the import.
class WindowsTags {
public:
    WindowsTags(WindowsDatabase &sql, qint64 clientID);

    /// The tags by category identifier; they are made in `context`, which is not saved.
    platform::Expected<QHash<QString, Tag *>, WindowsDatabaseError>
    read(platform::ObjectContext &context);

private:
    WindowsDatabase &m_sql;
    qint64 m_clientID;
};

} // namespace tarnwick
