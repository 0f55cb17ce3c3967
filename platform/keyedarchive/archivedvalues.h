#pragma once

#include <QList>

#include <any>
#include <utility>

namespace tarnwick::platform {

// What the value classes of a keyed archive decode into, inside a `std::any`: a string is a
// QString, a number a qint64, double or bool, a date a QDateTime (UTC), a URL a QUrl, data a
// QByteArray and a decimal number a Decimal. Nothing at all is an empty `std::any`.

// Both containers are implicitly shared: an object is decoded once however often it is referred
// to, and handing it to each reference must not copy its elements, or a small archive could
// make the reader copy a large list millions of times.

/// An array of archived objects.
using ArchivedArray = QList<std::any>;
/// A dictionary of archived objects, in the archive's order; keys may be numbers.
using ArchivedDictionary = QList<std::pair<std::any, std::any>>;

/// An image: accepted where an archive holds one, never decoded.
struct ArchivedImage {
    friend bool operator==(const ArchivedImage &, const ArchivedImage &) = default;
};

} // namespace tarnwick::platform
