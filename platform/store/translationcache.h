#pragma once

#include "predicate.h"
#include "predicatesql.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace tarnwick::platform {

class EntityDescription;
class ObjectContext;

namespace sqlite {
class Statement;
} // namespace sqlite

/// What fetching needs of a predicate before it reads rows (its unknown key, its SQL form and
/// the statement text around it), kept for the predicates one context fetched with lately, so
/// that a repeated fetch (a look-up by key, a controller fetching again) is not translated again.
///
/// Entries are found by the predicate's identity: an entry holds a copy of its predicate, which
/// keeps the tree alive, so no other predicate can be at that address while the entry lives.
/// A translation depends on the context only through the objects the predicate holds (its own
/// objects become keys, others match nothing), and an object's context, entity and key never
/// change: an entry cannot go stale while the context's unsaved objects come and go.
class TranslationCache {
public:
    struct Entry {
        Predicate predicate;
        const EntityDescription *entity = nullptr;
        std::optional<QString> unknownKey;
        std::optional<predicatesql::Selection> selection;
        /// The statement last made from the selection, and what it was made for.
        QString statement;
        bool statementIncludesSubentities = false;
        qsizetype statementLimit = -1;
        /// `statement` prepared, kept so that a repeated fetch neither prepares it again nor
        /// looks it up by its text; shared with a fetch stepping it, which may outlive the entry.
        std::shared_ptr<sqlite::Statement> prepared;
    };

    /// The entry of `predicate` on `entity`, made now unless it was kept.
    Entry &entry(const EntityDescription &entity, const Predicate &predicate,
                 const ObjectContext *context);

private:
    static constexpr std::size_t capacity = 32;
    /// The most recently used last.
    std::vector<Entry> m_entries;
};

} // namespace tarnwick::platform
