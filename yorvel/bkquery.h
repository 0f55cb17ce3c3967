#pragma once

#include "bkrecord.h"
#include "bkrule.h"
#include "yorvel_export.h"

#include <QString>

namespace yorvel {

/// A table of a document by its default name, a rule, and an ordering or none.
class YORVEL_EXPORT BKQuery {
public:
    BKQuery() = default;
    BKQuery(const QString &tableName, const BKRule &rule, BKComparison ordering = nullptr)
        : m_tableName(tableName)
        , m_rule(rule)
        , m_orderedBy(ordering)
    {}

    QString tableName() const { return m_tableName; }
    void setTableName(const QString &tableName) { m_tableName = tableName; }
    const BKRule &rule() const { return m_rule; }
    void setRule(const BKRule &rule) { m_rule = rule; }
    BKComparison orderedBy() const { return m_orderedBy; }
    void setOrderedBy(BKComparison ordering) { m_orderedBy = ordering; }

private:
    QString m_tableName;
    BKRule m_rule;
    BKComparison m_orderedBy = nullptr;
};

} // namespace yorvel
