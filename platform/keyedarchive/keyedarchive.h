#pragma once

#include "tarnwick_platform_export.h"

#include <QByteArray>
#include <QString>

#include <platform/expected.h>

#include <any>
#include <functional>
#include <map>
#include <typeindex>

namespace tarnwick::platform {

class KeyedDecoder;
class KeyedEncoder;

/// The classes a keyed archive may make, each with the function that makes it, and the functions
/// that write our own types back. Decoding makes nothing that the table does not name, so a file
/// cannot choose what gets built.
class TARNWICK_PLATFORM_EXPORT KeyedClassTable {
public:
    /// Makes one object from its keys; a value it cannot use is reported with `fail`.
    using Factory = std::function<std::any(KeyedDecoder &)>;
    /// Writes one object: its class name, then its keys.
    using Writer = std::function<void(const std::any &, KeyedEncoder &)>;

    /// Allows the value classes: strings, arrays, dictionaries, dates, URLs, data, decimal
    /// numbers and images (accepted, not decoded).
    KeyedClassTable &addFoundationValues();
    KeyedClassTable &add(const QString &className, Factory factory);
    /// Writes values of type `T` held in an archived `std::any`.
    template<typename T>
    KeyedClassTable &addWriter(std::function<void(const T &, KeyedEncoder &)> writer)
    {
        m_writers[std::type_index(typeid(T))] = [writer](const std::any &value,
                                                         KeyedEncoder &encoder) {
            writer(*std::any_cast<T>(&value), encoder);
        };
        return *this;
    }

    const Factory *factory(const QString &className) const;
    const Writer *writer(const std::type_info &type) const;

private:
    std::map<QString, Factory> m_factories;
    std::map<std::type_index, Writer> m_writers;
};

/// Reads and writes keyed archives: binary property lists whose objects name their classes and
/// refer to each other by index.
class TARNWICK_PLATFORM_EXPORT KeyedArchive {
public:
    enum class Code {
        /// Not a binary property list, or a damaged one.
        notAPropertyList,
        /// A property list without the keys of a keyed archive.
        notAKeyedArchive,
        /// An object of a class that the reader was not given; `Error::className` names it.
        unknownClass,
        /// A reference to no object, or to something that is no object.
        badReference,
        /// An object that holds itself.
        cycle,
        /// Objects nested deeper than `maxDepth`.
        tooDeep,
        /// A file past `maxBytes`, or one whose shared parts would expand past `maxNodes`.
        tooLarge,
        /// A value of the wrong kind for its key, or one out of range.
        badValue,
    };
    struct Error {
        Code code = Code::notAPropertyList;
        QString className;

        friend bool operator==(const Error &, const Error &) = default;
    };

    static constexpr qsizetype maxBytes = 16 * 1024 * 1024;
    /// The property-list library copies a part each time it is referenced; this caps the total.
    static constexpr quint64 maxNodes = 2'000'000;
    static constexpr int maxDepth = 64;

    /// Checks the archive and hands `readTop` a decoder over its top-level keys. An error that
    /// `readTop` or a factory reports ends the reading.
    static Expected<void, Error> decode(const QByteArray &data, const KeyedClassTable &classes,
                                        const std::function<void(KeyedDecoder &)> &readTop);
    /// A binary keyed archive whose top-level keys `writeTop` writes.
    static QByteArray encode(const KeyedClassTable &classes,
                             const std::function<void(KeyedEncoder &)> &writeTop);
};

TARNWICK_PLATFORM_EXPORT QString describe(KeyedArchive::Code code);

} // namespace tarnwick::platform
