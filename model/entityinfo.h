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

/// Creation and modification data of a payment, template or debit account.
class EntityInfo : public platform::ManagedObject {
public:
    static constexpr QStringView entityName = u"EntityInfo";
    /// A fetch request for this entity, without predicate or sort.
    static platform::FetchRequest fetchRequest();

    std::optional<QDateTime> creationDate() const;
    void setCreationDate(const std::optional<QDateTime> &value);
    std::optional<QString> creationUser() const;
    void setCreationUser(const std::optional<QString> &value);
    std::optional<QDateTime> modificationDate() const;
    void setModificationDate(const std::optional<QDateTime> &value);
    std::optional<QString> modificationUser() const;
    void setModificationUser(const std::optional<QString> &value);

    /// A new info whose creation and modification data are now and the login name.
    static EntityInfo *create(platform::ObjectContext &context);
    /// A new info created and modified at \a moment by \a user: for a run of objects made
    /// together, which share one moment.
    static EntityInfo *create(platform::ObjectContext &context, const QDateTime &moment,
                              const QString &user);
};

} // namespace tarnwick
