#pragma once

#include "bkfield.h"
#include "yorvel_export.h"

#include <platform/expected.h>

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <compare>
#include <cstdint>
#include <memory>
#include <optional>

namespace tarnwick::platform {
class KeyedDecoder;
class KeyedEncoder;
} // namespace tarnwick::platform

namespace yorvel {

class BKRecord;
class QZDocument;

/// An ordering of records, chosen in code (for example a record class's `orderByTitle`), never
/// by a name read from a file.
using BKComparison = std::weak_ordering (*)(const BKRecord &, const BKRecord &);
/// A condition of `BKTable::selectWhere`, given the one value of the selection.
using BKCondition = bool (*)(const BKRecord &, const QVariant &);

/// The base of every record kept in a former-edition table: its key, whether it is active, and
/// who made and last changed it when.
class YORVEL_EXPORT BKRecord {
public:
    enum class Error { isValidNotImplemented };

    /// No key, active, no dates or users, no document.
    BKRecord() = default;
    /// Takes key, active flag, dates, users and document of the other record; the error text
    /// starts empty.
    BKRecord(const BKRecord &other);
    BKRecord &operator=(const BKRecord &) = delete;
    virtual ~BKRecord();

    /// A new record of the same class with the same values.
    virtual std::shared_ptr<BKRecord> copy() const;
    /// The name the former edition archived the class under.
    virtual QString className() const;
    /// The classes it derives from, nearest first, as archives list them.
    virtual QStringList superclassNames() const;

    /// Whether the record may be stored; classes that are validated answer it themselves.
    virtual tarnwick::platform::Expected<bool, Error> isValid() const;
    /// The value a rule tests; nothing for a field the record does not have.
    virtual BKFieldValue valueForField(BKField field) const;

    /// Reads the archived keys of the class and of its base classes, bases first.
    virtual void decode(tarnwick::platform::KeyedDecoder &decoder);
    virtual void encode(tarnwick::platform::KeyedEncoder &encoder) const;

    /// The messages of the last validation without white space and line breaks at either end.
    QString errorDescription() const;
    QString errorText() const { return m_errorText; }
    /// Validation writes here; the text is bookkeeping beside the values, so a const record
    /// may still record why it is invalid.
    void setErrorText(const QString &text) const { m_errorText = text; }

    /// A condition for `BKTable::selectWhere`: `active` equals the integer value of the number.
    static bool compareActive(const BKRecord &record, const QVariant &number);

    bool active() const { return m_active; }
    void setActive(bool active) { m_active = active; }
    std::optional<std::int64_t> key() const { return m_key; }
    void setKey(std::optional<std::int64_t> key) { m_key = key; }
    std::optional<QDateTime> creationDate() const { return m_creationDate; }
    void setCreationDate(const std::optional<QDateTime> &date) { m_creationDate = date; }
    std::optional<QString> creationUser() const { return m_creationUser; }
    void setCreationUser(const std::optional<QString> &user) { m_creationUser = user; }
    std::optional<QDateTime> modificationDate() const { return m_modificationDate; }
    void setModificationDate(const std::optional<QDateTime> &date) { m_modificationDate = date; }
    std::optional<QString> modificationUser() const { return m_modificationUser; }
    void setModificationUser(const std::optional<QString> &user) { m_modificationUser = user; }
    /// The document whose table holds the record; it is not owned.
    QZDocument *document() const;
    void setDocument(QZDocument *document);

    virtual QString description() const;

private:
    mutable QString m_errorText;
    bool m_active = true;
    std::optional<std::int64_t> m_key;
    std::optional<QDateTime> m_creationDate;
    std::optional<QString> m_creationUser;
    std::optional<QDateTime> m_modificationDate;
    std::optional<QString> m_modificationUser;
    QPointer<QZDocument> m_document;
};

/// "-isValid not implemented."
YORVEL_EXPORT QString describe(BKRecord::Error error);

} // namespace yorvel
