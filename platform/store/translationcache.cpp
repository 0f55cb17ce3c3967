/*
 * Looks up a predicate's translation in a short vector sorted by use, and makes it on a miss.
 */
#include "translationcache.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace tarnwick::platform {

// The reference holds until the next call, which may shift, erase or reallocate the entries.
TranslationCache::Entry &TranslationCache::entry(const EntityDescription &entity,
                                                 const Predicate &predicate,
                                                 const ObjectContext *context)
{
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        if (&it->predicate.node() != &predicate.node() || it->entity != &entity)
            continue;
        const auto found = std::prev(it.base());
        // Moves the hit to the back and keeps the rest in order: a, b, c with a hit on b becomes
        // a, c, b.
        std::rotate(found, std::next(found), m_entries.end());
        return m_entries.back();
    }
    if (m_entries.size() >= capacity)
        m_entries.erase(m_entries.begin());
    Entry made;
    made.predicate = predicate;
    made.entity = &entity;
    made.unknownKey = predicatesql::unknownKey(entity, predicate);
    // With an unknown key, selection stays empty.
    if (!made.unknownKey)
        made.selection = predicatesql::translate(entity, predicate, context);
    m_entries.push_back(std::move(made));
    return m_entries.back();
}

} // namespace tarnwick::platform
