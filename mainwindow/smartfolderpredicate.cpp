/*
 * Turns a stored smart folder into one predicate over payments. Each stored condition yields a
 * predicate or nothing; those that exist are joined, and the result is narrowed to two sidebar
 * groups when no condition is of the status kind.
 */
#include "smartfolderpredicate.h"

#include <model/basepayment.h>
#include <model/organisingentities.h>
#include <organise/smartfoldercondition.h>

namespace tarnwick {

platform::Predicate smartFolderPredicate(const SmartFolder &folder)
{
    using platform::Predicate;
    QList<Predicate> conditions;
    bool asksForStatus = false;
    for (const SmartFolderConditionObject *object : folder.conditions()) {
        // A kind the program does not know reads as an amount condition.
        SmartFolderCondition condition(SmartFolderCondition::kindFromRaw(object->type())
                                           .value_or(SmartFolderCondition::Kind::amount));
        condition.value = condition.makeValue(object);
        // Noted before the predicate is asked for, so a status condition that yields none still
        // lifts the group limit below.
        asksForStatus = asksForStatus || condition.type == SmartFolderCondition::Kind::status;
        if (const std::optional<Predicate> predicate = condition.predicate())
            conditions.append(*predicate);
    }
    const bool any = folder.type() == rawValue(SmartFolderMatching::any);
    // The joined conditions form a single part, so "any" gives (A or B) and (payments or sent).
    QList<Predicate> parts = {any ? Predicate::orPredicate(conditions)
                                  : Predicate::andPredicate(conditions)};
    if (!asksForStatus)
        parts.append(Predicate::orPredicate(
            {Payment::predicate(SidebarGroup::payments), Payment::predicate(SidebarGroup::sent)}));
    return Predicate::andPredicate(parts);
}

} // namespace tarnwick
