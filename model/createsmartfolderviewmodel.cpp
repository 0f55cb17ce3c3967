/*
 * Holds the editable state of a smart folder and turns it into a stored folder or a payment
 * predicate. Loading replaces the name, the joining kind, the two flags and the conditions with
 * those of the model. Predicate building and saving then work from these members, so edits reach
 * the store only through a save.
 */
#include "createsmartfolderviewmodel.h"

#include "basepayment.h"
#include "organisingentities.h"

#include <platform/store/objectcontext.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

using platform::Predicate;

const QList<CreateSmartFolderViewModel::Kind> &CreateSmartFolderViewModel::allKinds()
{
    static const QList<Kind> kinds = {Kind::any, Kind::all};
    return kinds;
}

// Stricter than loading a folder: 2 gives no kind here, while a stored 2 loads as all.
std::optional<CreateSmartFolderViewModel::Kind> CreateSmartFolderViewModel::kindFromRaw(qint64 raw)
{
    if (raw == 0)
        return Kind::any;
    if (raw == 1)
        return Kind::all;
    return std::nullopt;
}

CreateSmartFolderViewModel::CreateSmartFolderViewModel(QObject *parent)
    : QObject(parent)
{
    // Editing starts with one debtor account condition; loading a model replaces the whole list,
    // this entry included.
    m_conditions.append(
        std::make_shared<SmartFolderCondition>(SmartFolderCondition::Kind::debtorAccount));
}

void CreateSmartFolderViewModel::load()
{
    // Without a model the current state stays as it is.
    if (!m_model)
        return;
    setName(m_model->name().value_or(QString()));
    // Any number but 0 reads as all.
    m_type = m_model->type() == 0 ? Kind::any : Kind::all;
    m_fromTrash = m_model->fromTrash();
    m_fromArchive = m_model->fromArchive();
    Conditions loaded;
    for (const SmartFolderConditionObject *object : m_model->conditions()) {
        // A kind the program does not know reads as an amount condition.
        auto condition = std::make_shared<SmartFolderCondition>(
            SmartFolderCondition::kindFromRaw(object->type())
                .value_or(SmartFolderCondition::Kind::amount));
        condition->value = condition->makeValue(object);
        loaded.append(condition);
    }
    m_conditions = loaded;
}

Predicate CreateSmartFolderViewModel::predicate() const
{
    QList<Predicate> parts;
    bool asksForStatus = false;
    for (const std::shared_ptr<SmartFolderCondition> &condition : m_conditions) {
        // The flag follows the condition's kind, not its predicate, so a status condition that
        // yields no predicate still lifts the trash restriction below.
        asksForStatus = asksForStatus || condition->type == SmartFolderCondition::Kind::status;
        if (const std::optional<Predicate> part = condition->predicate())
            parts.append(*part);
    }
    QList<Predicate> joined = {m_type == Kind::all ? Predicate::andPredicate(parts)
                                                   : Predicate::orPredicate(parts)};
    // Without a status condition the trash stays out: open payments, or sent and archived ones.
    if (!asksForStatus)
        joined.append(Predicate::orPredicate(
            {Payment::predicate(SidebarGroup::payments),
             Predicate::format(u"paymentGroup != nil || inArchive = true"_s)}));
    // The restriction is joined by "and" outside the user's own conditions. With kind any and
    // conditions A and B, the result is (A or B) and (open, grouped or archived), so a match on A
    // alone cannot bring in the trash.
    return Predicate::andPredicate(joined);
}

SmartFolder *CreateSmartFolderViewModel::save(platform::ObjectContext &context)
{
    // The stored folder is replaced, not updated. Its conditions and the folder itself are deleted
    // in the context that owns them, which need not be the one passed in for the new folder. A
    // model that is already deleted or has no context is left alone.
    if (m_model && m_model->context() && !m_model->isDeleted()) {
        platform::ObjectContext *owner = m_model->context();
        for (SmartFolderConditionObject *object : m_model->conditions())
            owner->deleteObject(object);
        owner->deleteObject(m_model);
    }
    SmartFolder *folder = SmartFolder::insertNew(context);
    folder->setName(name());
    folder->setType(static_cast<qint32>(m_type));
    folder->setFromTrash(m_fromTrash);
    folder->setFromArchive(m_fromArchive);
    QList<platform::ManagedObject *> objects;
    for (const std::shared_ptr<SmartFolderCondition> &condition : m_conditions) {
        SmartFolderConditionObject *object =
            condition->value ? condition->value->makeObject(context) : nullptr;
        // A condition without a value, or whose value makes no object, still gets a blank one, so
        // its kind is saved and the condition is not lost.
        if (!object)
            object = SmartFolderConditionObject::insertNew(context);
        // Set after both branches, so the stored kind comes from the condition however the object
        // was made.
        object->setType(static_cast<qint32>(condition->type));
        objects.append(object);
    }
    folder->setObjects(u"conditions"_s, objects);
    return folder;
}

} // namespace tarnwick
