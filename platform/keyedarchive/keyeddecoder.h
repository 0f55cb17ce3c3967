#pragma once

#include "archivedvalues.h"
#include "keyedarchive.h"
#include "tarnwick_platform_export.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <any>
#include <cstdint>
#include <optional>

namespace tarnwick::platform {

namespace detail {
struct Unarchiver;
}

/// The keys of one archived object (or of the archive's top level) while it is decoded. A key that
/// is absent gives no object, 0 or false; a value of the wrong kind gives the same and marks the
/// whole decoding as failed.
class TARNWICK_PLATFORM_EXPORT KeyedDecoder {
public:
    KeyedDecoder(const KeyedDecoder &) = delete;
    KeyedDecoder &operator=(const KeyedDecoder &) = delete;

    /// The class the archive names for this object; empty at the top level.
    QString className() const { return m_className; }
    bool containsValue(QStringView key) const;

    /// The object a key refers to, decoded once per archive and shared by every reference.
    std::any decodeObject(QStringView key);
    /// The object as a `T`; another type marks the decoding as failed.
    template<typename T>
    std::optional<T> decodeObjectOf(QStringView key)
    {
        const std::any object = decodeObject(key);
        if (!object.has_value())
            return std::nullopt;
        if (const T *value = std::any_cast<T>(&object))
            return *value;
        fail(KeyedArchive::Code::badValue);
        return std::nullopt;
    }
    /// A string, referred to or stored under the key itself.
    std::optional<QString> decodeString(QStringView key);

    bool decodeBool(QStringView key);
    std::int64_t decodeInteger(QStringView key);
    std::int64_t decodeInt64(QStringView key);
    std::int32_t decodeInt32(QStringView key);
    double decodeDouble(QStringView key);
    /// Data stored under the key itself.
    QByteArray decodeBytes(QStringView key);
    /// A list of references stored under the key itself, each decoded.
    ArchivedArray decodeObjectList(QStringView key);

    /// Ends the decoding with an error.
    void fail(KeyedArchive::Code code, const QString &className = {});
    bool failed() const;

private:
    friend struct detail::Unarchiver;
    friend class KeyedArchive;

    KeyedDecoder(detail::Unarchiver &unarchiver, void *dictionary, QString className);
    /// The value under the key, or null.
    void *value(QStringView key) const;

    detail::Unarchiver &m_unarchiver;
    void *m_dictionary;
    QString m_className;
};

} // namespace tarnwick::platform
