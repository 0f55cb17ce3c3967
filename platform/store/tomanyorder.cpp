/*
 * Chooses the sort terms by where the order is kept: in the join table, or in the target rows
 * themselves.
 */
#include "tomanyorder.h"

#include "sqliteconnection.h"

using namespace Qt::StringLiterals;

namespace tarnwick::platform {

QString toManyOrderTerms(const PropertyDescription &property)
{
    if (property.storage != PropertyDescription::Storage::ChildForeignKey)
        return u"j.Z_POS, j.rowid"_s;
    const PropertyDescription &inverse = *property.inverse;
    QString terms;
    if (!inverse.orderColumn.isEmpty())
        terms += u"t."_s + sqlite::quoted(inverse.orderColumn) + u", "_s;
    // Comes last, to decide between rows whose order values are equal.
    return terms + u"t.Z_PK"_s;
}

} // namespace tarnwick::platform
