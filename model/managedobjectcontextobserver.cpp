#include "managedobjectcontextobserver.h"

#include "entityroles.h"
#include "sharedsearchtexts.h"

#include <model/basepayment.h>
#include <model/entityinfo.h>
#include <platform/clock.h>
#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>
#include <platform/undomanager.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tarnwick {

ManagedObjectContextObserver::ManagedObjectContextObserver(ObserverType type,
                                                           SearchTexts searchTexts)
    : m_type(std::move(type))
    , m_searchTexts(searchTexts)
{
    auto hook = [this](platform::ObjectContext &context) { willSaveContext(context); };
    if (auto *const *context = std::get_if<platform::ObjectContext *>(&m_type)) {
        m_context = *context;
        if (m_context)
            m_hook = m_context->addWillSaveHook(hook);
    } else if (const auto &store = std::get<std::shared_ptr<platform::PersistentStore>>(m_type)) {
        m_hook = store->addWillSaveHook(hook);
    }
}

ManagedObjectContextObserver::~ManagedObjectContextObserver()
{
    if (std::holds_alternative<platform::ObjectContext *>(m_type)) {
        if (m_context)
            m_context->removeWillSaveHook(m_hook);
    } else if (const auto &store = std::get<std::shared_ptr<platform::PersistentStore>>(m_type)) {
        store->removeWillSaveHook(m_hook);
    }
}

void ManagedObjectContextObserver::willSaveContext(platform::ObjectContext &context) const
{
    if (std::holds_alternative<platform::ObjectContext *>(m_type)) {
        if (&context != m_context.data())
            return;
    } else {
        const auto &store = std::get<std::shared_ptr<platform::PersistentStore>>(m_type);
        if (!store || &context.store() != store.get())
            return;
    }
    stampBeforeSave(context, m_searchTexts);
}

namespace {

/// Whether the changes of \a object since the last save may change what its
/// `generateSearchString` makes. A payment's search texts are made of the keys below, and of
/// today when it has no execution date; working them out anew formats dates and amounts, for
/// every changed payment of a save.
bool searchTextsMayHaveChanged(const platform::ManagedObject &object)
{
    const auto *payment = dynamic_cast<const Payment *>(&object);
    if (!payment || !payment->executionDate())
        return true;
    static const QStringList sources = {
        u"executionDate"_s,   u"accountingText"_s,         u"invoiceID"_s, u"creditorAccountID"_s,
        u"creditorAgentID"_s, u"creditorAgentAccountID"_s, u"currency"_s,  u"amount"_s,
        u"searchString"_s,    u"searchDateString"_s};
    const QVariantMap changed = object.changedValues();
    return std::any_of(sources.cbegin(), sources.cend(),
                       [&changed](const QString &key) { return changed.contains(key); });
}

} // namespace

void ManagedObjectContextObserver::stampBeforeSave(platform::ObjectContext &context,
                                                   SearchTexts searchTexts)
{
    const bool refreshing = searchTexts == SearchTexts::Refreshed;
    // One moment and one user for the whole save.
    const QDateTime now = platform::Clock::now();
    const QString user = platform::Clock::loginName();
    // Writing the file is no step of the user's: undone, the stamps would change nothing to be
    // seen, and recorded, they would throw away what the user could redo.
    platform::UndoManager *undo = context.undoManager();
    if (undo)
        undo->disableUndoRegistration();
    SharedSearchTexts shared;
    for (platform::ManagedObject *object : context.updatedObjects()) {
        if (const auto *informed = dynamic_cast<HasInformation *>(object)) {
            if (EntityInfo *info = informed->info()) {
                info->setModificationDate(now);
                info->setModificationUser(user);
            }
        }
        if (!refreshing)
            continue;
        if (auto *searchable = dynamic_cast<Searchable *>(object);
            searchable && searchTextsMayHaveChanged(*object))
            searchable->generateSearchString(shared);
    }
    // Inserted objects got their creation data when they were made.
    if (refreshing) {
        for (platform::ManagedObject *object : context.insertedObjects()) {
            if (auto *searchable = dynamic_cast<Searchable *>(object))
                searchable->generateSearchString(shared);
        }
    }
    if (undo)
        undo->enableUndoRegistration();
}

} // namespace tarnwick
