#pragma once

#include "tarnwick_platform_export.h"

#include <QMutex>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <vector>

namespace tarnwick::platform {

/// A named event, who sent it (an object or any other address, only compared) and what it carries.
struct Notification {
    QString name;
    const void *sender = nullptr;
    QVariantMap info;
};

/// Named notifications from any sender to whoever observes them. `post` calls the matching
/// observers at once, in the order they were added, on the posting thread.
class TARNWICK_PLATFORM_EXPORT NotificationCenter final : public QObject {
    Q_OBJECT
public:
    using Observer = std::function<void(const Notification &)>;

    /// Names one observer for `removeObserver`.
    class Token {
    public:
        Token() = default;
        bool isValid() const { return m_id != 0; }
        friend bool operator==(const Token &, const Token &) = default;

    private:
        friend class NotificationCenter;
        explicit Token(quint64 id)
            : m_id(id)
        {}
        quint64 m_id = 0;
    };

    /// The one centre of the process.
    static NotificationCenter &defaultCenter();

    explicit NotificationCenter(QObject *parent = nullptr);
    ~NotificationCenter() override;

    /// Observes notifications of `name` (every name when empty) from `sender` (every sender when
    /// null). With a `context`, the observer ends when that object is destroyed.
    Token addObserver(const QString &name, const void *sender, QObject *context, Observer observer);
    /// The observer is not called again, not even by a post that is running.
    void removeObserver(Token token);

    void post(const QString &name, const void *sender = nullptr, const QVariantMap &info = {});
    /// Posts from the event loop of the thread the centre lives in (the main thread for
    /// `defaultCenter()`), whatever thread calls this.
    void postQueued(const QString &name, const void *sender = nullptr,
                    const QVariantMap &info = {});

private:
    struct Entry;

    void removeEntry(quint64 id);

    QMutex m_mutex;
    std::vector<std::shared_ptr<Entry>> m_entries;
    quint64 m_lastId = 0;
};

} // namespace tarnwick::platform
