#pragma once

#include "archivedvalues.h"
#include "tarnwick_platform_export.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <any>
#include <cstdint>

namespace tarnwick::platform {

namespace detail {
struct Archiver;
}

/// Writes the keys of one archived object (or of the archive's top level).
class TARNWICK_PLATFORM_EXPORT KeyedEncoder {
public:
    KeyedEncoder(const KeyedEncoder &) = delete;
    KeyedEncoder &operator=(const KeyedEncoder &) = delete;

    /// The class the archive names for this object, and the classes it derives from, nearest
    /// first; "NSObject" is added at the end.
    void setClassName(const QString &className, const QStringList &superclasses = {});

    /// Writes the object as its own entry and the key as a reference to it; an empty value is
    /// written as no object.
    void encodeObject(QStringView key, const std::any &object);
    void encodeBool(QStringView key, bool value);
    void encodeInteger(QStringView key, std::int64_t value);
    void encodeInt64(QStringView key, std::int64_t value);
    void encodeInt32(QStringView key, std::int32_t value);
    void encodeDouble(QStringView key, double value);
    void encodeBytes(QStringView key, const QByteArray &value);
    /// Writes each object as its own entry and the key as the list of references.
    void encodeObjectList(QStringView key, const ArchivedArray &objects);

private:
    friend struct detail::Archiver;
    friend class KeyedArchive;

    KeyedEncoder(detail::Archiver &archiver, void *dictionary);

    detail::Archiver &m_archiver;
    void *m_dictionary;
};

} // namespace tarnwick::platform
