#pragma once

#include <platform/decimal.h>
#include <platform/store/fetchrequest.h>
#include <platform/store/managedobject.h>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace tarnwick::platform {
class ObjectContext;
class Predicate;
} // namespace tarnwick::platform

namespace tarnwick {

class BasePayment;
class DebitAccount;
class SmartFolderConditionObject;
class TableLayout;

/// A label the user puts on payments and templates.
class Tag : public platform::ManagedObject {
public:
    static constexpr QStringView entityName = u"Tag";
    /// A fetch request for this entity, without predicate or sort.
    static platform::FetchRequest fetchRequest();

    std::optional<QString> stringValue() const;
    void setStringValue(const std::optional<QString> &value);
    QList<BasePayment *> payments() const;
    TableLayout *layout() const;
    void setLayout(TableLayout *value);

    static Tag *insertNew(platform::ObjectContext &context);
};

/// A saved search of the payments list.
class SmartFolder : public platform::ManagedObject {
public:
    static constexpr QStringView entityName = u"SmartFolder";
    /// A fetch request for this entity, without predicate or sort.
    static platform::FetchRequest fetchRequest();

    std::optional<QString> name() const;
    void setName(const std::optional<QString> &value);
    qint32 type() const;
    void setType(qint32 value);
    bool fromArchive() const;
    void setFromArchive(bool value);
    bool fromTrash() const;
    void setFromTrash(bool value);
    QList<SmartFolderConditionObject *> conditions() const;
    TableLayout *layout() const;
    void setLayout(TableLayout *value);

    static SmartFolder *insertNew(platform::ObjectContext &context);
};

/// One condition of a smart folder.
class SmartFolderConditionObject : public platform::ManagedObject {
public:
    static constexpr QStringView entityName = u"SmartFolderConditionObject";
    /// A fetch request for this entity, without predicate or sort.
    static platform::FetchRequest fetchRequest();

    qint32 type() const;
    void setType(qint32 value);
    qint32 valueType() const;
    void setValueType(qint32 value);
    std::optional<QString> value1() const;
    void setValue1(const std::optional<QString> &value);
    std::optional<QString> value2() const;
    void setValue2(const std::optional<QString> &value);
    DebitAccount *debitAccount() const;
    void setDebitAccount(DebitAccount *value);
    Tag *tag() const;
    void setTag(Tag *value);

    static SmartFolderConditionObject *insertNew(platform::ObjectContext &context);
};

/// What a debit account converted from the former desktop edition kept from there.
class OldVersionDebitData : public platform::ManagedObject {
public:
    static constexpr QStringView entityName = u"OldVersionDebitData";
    /// A fetch request for this entity, without predicate or sort.
    static platform::FetchRequest fetchRequest();

    std::optional<QString> accountID() const;
    void setAccountID(const std::optional<QString> &value);
    std::optional<QString> clearingID() const;
    void setClearingID(const std::optional<QString> &value);
    qint32 rawFormat() const;
    void setRawFormat(qint32 value);
    /// The attribute "template": the former export file-name pattern.
    std::optional<QString> exportTemplate() const;
    void setExportTemplate(const std::optional<QString> &value);

    static OldVersionDebitData *create(platform::ObjectContext &context);
};

} // namespace tarnwick
