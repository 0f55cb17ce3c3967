#pragma once

#include "yorvel_export.h"

#include <platform/decimal.h>

#include <QString>
#include <QStringView>

#include <cstdint>
#include <variant>

namespace yorvel {

/// The values of a record that rules may test. Rules name them from this fixed list, never by a
/// method name read from a file; a record answers only those it has.
enum class BKField {
    /// An item made without a field: it tests nothing and accepts nothing.
    undefined,
    active,
    key,
    title,
    status,
    inArchive,
    debitAccountKey,
    payInstructionKey,
};

/// A record's value of a field: nothing, a text, a number, a flag or a 32-bit integer.
using BKFieldValue =
    std::variant<std::monostate, QString, tarnwick::platform::Decimal, bool, std::int32_t>;

/// The name a field has in archived rules ("active"); "" for `undefined`.
YORVEL_EXPORT QString fieldName(BKField field);
/// The field of that name; `undefined` for a name not on the list.
YORVEL_EXPORT BKField fieldFromName(QStringView name);

} // namespace yorvel
