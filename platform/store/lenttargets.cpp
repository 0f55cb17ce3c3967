/*
 * Fills unread to-one links for a while and empties them again later. lendToOnes() collects the
 * links worth filling, reads their rows table by table and records each link it sets in the
 * LentTargets it returns. giveBack() goes through that record to make the links faults again, on
 * demand, on move assignment or on destruction. The record holds plain pointers to the owners, so
 * these must stay alive until then, unless the context itself is gone.
 */
#include "lenttargets.h"

#include "objectcontext.h"
#include "sqliteconnection.h"
#include "storedrow.h"

#include <sqlite3.h>

#include <algorithm>
#include <unordered_map>

using namespace Qt::StringLiterals;

namespace tarnwick::platform {

LentTargets::LentTargets() = default;

LentTargets::LentTargets(LentTargets &&other) noexcept
    : m_context(std::move(other.m_context))
    , m_rows(std::move(other.m_rows))
    , m_objects(std::move(other.m_objects))
    , m_links(std::move(other.m_links))
{
    // The source is left without context, objects and links, so that its own end gives nothing
    // back.
    other.m_context = nullptr;
    other.m_objects.clear();
    other.m_links.clear();
}

LentTargets &LentTargets::operator=(LentTargets &&other) noexcept
{
    if (this != &other) {
        // The loan held so far ends first, since its links point at objects that the assignments
        // below destroy.
        giveBack();
        m_context = std::move(other.m_context);
        m_rows = std::move(other.m_rows);
        m_objects = std::move(other.m_objects);
        m_links = std::move(other.m_links);
        other.m_context = nullptr;
        other.m_objects.clear();
        other.m_links.clear();
    }
    return *this;
}

LentTargets::~LentTargets()
{
    giveBack();
}

// The order counts: the context empties the links while the lent objects still exist, then the
// objects go, and last the arena their rows were read into. A second call finds nothing left to
// do.
void LentTargets::giveBack()
{
    if (m_context)
        m_context->giveBack(*this);
    // Without its context the owners are gone too: nothing links to the objects any more.
    m_links.clear();
    m_objects.clear();
    m_rows.reset();
    m_context = nullptr;
}

LentTargets ObjectContext::lendToOnes(const std::vector<ManagedObject *> &owners,
                                      const QStringList &keys)
{
    Q_ASSERT(isOnContextThread());
    LentTargets lent;
    lent.m_context = this;
    // The links to lend for, by the table of their targets; the properties are found once per
    // entity of the owners.
    struct Wanted {
        ManagedObject *owner;
        const PropertyDescription *property;
    };
    std::unordered_map<const EntityDescription *, std::vector<Wanted>> byDestination;
    std::unordered_map<const EntityDescription *, std::vector<const PropertyDescription *>>
        propertiesOf;
    for (ManagedObject *owner : owners) {
        if (!owner || owner->m_context != this || owner->m_deleted)
            continue;
        auto found = propertiesOf.find(owner->m_entity);
        if (found == propertiesOf.end()) {
            std::vector<const PropertyDescription *> properties;
            for (const QString &key : keys) {
                const PropertyDescription *property = owner->m_entity->property(key);
                // A target with relationships of its own would need them kept in step.
                if (property && property->isToOne() && property->destination &&
                    property->destination->relationshipCount() == 0)
                    properties.push_back(property);
            }
            found = propertiesOf.emplace(owner->m_entity, std::move(properties)).first;
        }
        for (const PropertyDescription *property : found->second) {
            // Left alone are links already loaded, links with key 0, which have no target, and
            // targets the context has registered, which ensureLoaded() finds without reading a
            // row.
            const ManagedObject::Slot &slot = owner->link(*property);
            if (slot.isLoaded() || slot.key() == 0 ||
                registered(*property->destination, slot.key()))
                continue;
            // Grouped by the root entity, whose table layout is used below, so links to different
            // sub-entities of one root are read together.
            byDestination[property->destination->root()].push_back({owner, property});
        }
    }
    if (byDestination.empty())
        return lent;
    lent.m_rows = std::make_unique<RowArena>();
    std::lock_guard lock(m_connection->mutex());
    for (const auto &[root, wanted] : byDestination) {
        std::vector<qint64> primaryKeys;
        primaryKeys.reserve(wanted.size());
        for (const Wanted &each : wanted)
            primaryKeys.push_back(each.owner->link(*each.property).key());
        // Several owners may share a target, so each key is asked for once; the walk over the rows
        // below also needs the keys in ascending order.
        std::sort(primaryKeys.begin(), primaryKeys.end());
        primaryKeys.erase(std::unique(primaryKeys.begin(), primaryKeys.end()), primaryKeys.end());
        const TableLayout &layout = tableLayout(*root);
        sqlite::Statement *statement = rowsWithKeys(layout, primaryKeys);
        if (!statement)
            continue;
        std::unordered_map<qint64, ManagedObject *> byKey;
        byKey.reserve(primaryKeys.size());
        auto next = primaryKeys.cbegin();
        while (statement->step() == SQLITE_ROW) {
            const qint64 key = statement->columnInt(0);
            // Keys and rows advance together, both ascending. With keys 3 and 7 and rows 3, 5 and
            // 7, row 5 moves next on to 7 and is skipped because 7 is not 5.
            while (next != primaryKeys.cend() && *next < key)
                ++next;
            if (next == primaryKeys.cend() || *next != key)
                continue;
            const EntityDescription *entity = model().entityWithId(int(statement->columnInt(1)));
            const auto id = entity ? std::size_t(entity->entityId()) : 0;
            // Rows of an entity outside the table's family (a damaged file) are left to faults.
            if (!entity || entity->relationshipCount() != 0 ||
                id >= layout.columnsByEntity.size() || layout.columnsByEntity[id].empty())
                continue;
            std::unique_ptr<ManagedObject> object = entity->makeObject();
            object->m_entity = entity;
            object->m_primaryKey = key;
            if (entity->attributeCount() > 0)
                object->m_row =
                    StoredRow::read(*statement, *entity, layout.columnsByEntity[id], *lent.m_rows);
            // The map only points at the object; lent owns it, and the address stays the same when
            // the unique_ptr moves.
            byKey.emplace(key, object.get());
            lent.m_objects.push_back(std::move(object));
        }
        statement->reset();
        for (const Wanted &each : wanted) {
            ManagedObject::Slot &slot = each.owner->link(*each.property);
            // An owner asked for twice got its target the first time.
            if (slot.isLoaded())
                continue;
            // Two owners with key 7 get the same object here, and each gets a link record of its
            // own.
            const auto target = byKey.find(slot.key());
            // A key without its row stays a fault, which resolves it as it always did.
            if (target == byKey.end() ||
                !target->second->m_entity->isKindOf(each.property->destination))
                continue;
            slot.target() = target->second;
            slot.setLoaded(true);
            lent.m_links.push_back({each.owner, each.property, target->second});
        }
    }
    return lent;
}

void ObjectContext::giveBack(LentTargets &lent)
{
    for (const LentTargets::Link &link : lent.m_links) {
        ManagedObject::Slot &slot = link.owner->link(*link.property);
        // A link set meanwhile holds its new target, which is the context's own.
        if (slot.isLoaded() && slot.target() == link.target) {
            // The slot's key was not touched by the loan, so the next read can resolve the link
            // from it.
            slot.target() = nullptr;
            slot.setLoaded(false);
        }
    }
    lent.m_links.clear();
}

} // namespace tarnwick::platform
