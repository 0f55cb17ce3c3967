#pragma once

#include "expected.h"
#include "tarnwick_platform_export.h"

#include <QByteArray>
#include <QDateTime>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <concepts>
#include <optional>

class QSettings;

namespace tarnwick::platform {

/// The kinds of value the defaults keep; each comes back as the kind it was stored as.
template<typename T>
concept UserDefaultsValue =
    std::same_as<T, bool> || std::same_as<T, qint32> || std::same_as<T, qint64> ||
    std::same_as<T, double> || std::same_as<T, QString> || std::same_as<T, QDateTime> ||
    std::same_as<T, QUrl> || std::same_as<T, QByteArray> || std::same_as<T, QStringList>;

/// The user's preferences: typed values under keys taken verbatim ("QZ_scanner.bundle_path",
/// "a/b"), kept in one file. A value read as another kind than it was stored as is none; a file
/// that cannot be read is moved aside and kept, never written over.
class TARNWICK_PLATFORM_EXPORT UserDefaults final : public QObject {
    Q_OBJECT
public:
    enum class Error { NotWritable, Unreadable };

    /// The defaults of this user and program.
    static UserDefaults &standard();

    explicit UserDefaults(const QString &fileName, QObject *parent = nullptr);
    ~UserDefaults() override;

    QString fileName() const;

    /// The stored value when it was stored as a T. A 32-bit integer also reads as a 64-bit one.
    template<UserDefaultsValue T>
    std::optional<T> value(const QString &key) const
    {
        const QVariant stored = variant(key);
        if (stored.metaType() == QMetaType::fromType<T>())
            return stored.value<T>();
        if constexpr (std::same_as<T, qint64>) {
            if (stored.metaType() == QMetaType::fromType<qint32>())
                return stored.value<qint32>();
        }
        return std::nullopt;
    }

    template<UserDefaultsValue T>
    void setValue(const QString &key, const T &value)
    {
        setVariant(key, QVariant::fromValue(value));
    }

    bool contains(const QString &key) const;
    void remove(const QString &key);

    /// Writes pending changes to the file now (they are also written soon after each change).
    Expected<void, Error> synchronize();

Q_SIGNALS:
    /// A value was set or removed through this object.
    void changed(const QString &key);

private:
    QVariant variant(const QString &key) const;
    void setVariant(const QString &key, const QVariant &value);

    mutable QMutex m_mutex;
    QSettings *m_settings = nullptr;
};

} // namespace tarnwick::platform
