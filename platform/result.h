#pragma once

#include "expected.h"

#include <QString>
#include <QVariantMap>

namespace tarnwick::platform {

/// A failure that crosses subsystems: where it comes from, its number there and any detail
/// (a recovery text, the SQLite code, the path concerned).
struct Error {
    QString domain;
    int code = 0;
    QVariantMap info;

    friend bool operator==(const Error &, const Error &) = default;
};

/// What asynchronous work hands to its completion function: the value, or the error.
template<typename T>
using Result = Expected<T, Error>;

} // namespace tarnwick::platform
