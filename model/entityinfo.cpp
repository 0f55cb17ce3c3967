/*
 * Gives typed access to the creation and modification data of an object and creates such records
 * already stamped. The getters read through keys shared by all infos, the setters write by name,
 * and both leave the conversion to the functions in `values`. Of the two create functions, the
 * short one only supplies the clock's time and the login name to the other.
 */
#include "entityinfo.h"

#include <model/entityvalues.h>
#include <platform/clock.h>
#include <platform/store/objectcontext.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

// The accessors read these of many objects: each key remembers its property per entity.
namespace infoKey {
const platform::PropertyKey creationDate{u"creationDate"_s};
const platform::PropertyKey creationUser{u"creationUser"_s};
const platform::PropertyKey modificationDate{u"modificationDate"_s};
const platform::PropertyKey modificationUser{u"modificationUser"_s};
} // namespace infoKey

} // namespace

platform::FetchRequest EntityInfo::fetchRequest()
{
    platform::FetchRequest request;
    request.entityName = entityName.toString();
    return request;
}

std::optional<QDateTime> EntityInfo::creationDate() const
{
    return values::date(*this, infoKey::creationDate);
}

// Passing nullopt clears the date. Creation and modification are separate values, and setting one
// does not touch the other.
void EntityInfo::setCreationDate(const std::optional<QDateTime> &value)
{
    values::setDate(*this, u"creationDate"_s, value);
}

std::optional<QString> EntityInfo::creationUser() const
{
    return values::text(*this, infoKey::creationUser);
}

void EntityInfo::setCreationUser(const std::optional<QString> &value)
{
    values::setText(*this, u"creationUser"_s, value);
}

std::optional<QDateTime> EntityInfo::modificationDate() const
{
    return values::date(*this, infoKey::modificationDate);
}

void EntityInfo::setModificationDate(const std::optional<QDateTime> &value)
{
    values::setDate(*this, u"modificationDate"_s, value);
}

std::optional<QString> EntityInfo::modificationUser() const
{
    return values::text(*this, infoKey::modificationUser);
}

void EntityInfo::setModificationUser(const std::optional<QString> &value)
{
    values::setText(*this, u"modificationUser"_s, value);
}

EntityInfo *EntityInfo::create(platform::ObjectContext &context)
{
    // The clock is read once, so both dates of the new info are the same moment.
    return create(context, platform::Clock::now(), platform::Clock::loginName());
}

EntityInfo *EntityInfo::create(platform::ObjectContext &context, const QDateTime &moment,
                               const QString &user)
{
    // The info is inserted into the context but not yet tied to an owner; the caller has to do
    // that.
    auto *info = context.insert<EntityInfo>(entityName.toString());
    Q_ASSERT(info);
    // The store keeps moments in UTC: given so, neither date is converted from the local zone
    // again, which costs more than the rest of the info.
    const QDateTime utc = moment.timeSpec() == Qt::UTC ? moment : moment.toUTC();
    // Creation and modification get equal values, so a fresh info reads as unmodified. For
    // example, 14:00 at two hours ahead of UTC is set as 12:00 UTC in both.
    info->setCreationDate(utc);
    info->setCreationUser(user);
    info->setModificationUser(user);
    info->setModificationDate(utc);
    return info;
}

} // namespace tarnwick
