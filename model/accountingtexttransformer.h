#pragma once

#include <QDateTime>
#include <QString>

namespace tarnwick {

/// The date variables of accounting texts ("${MONTH}", "${PREV_QUARTER}", "${NEXT_YEAR}", ...).
class AccountingTextTransformer {
public:
    /// The text with each month, quarter and year variable replaced by its value for `date` in
    /// the current locale and calendar ("01/2024", "Q4/2023", "2025"); other text, including
    /// other variables such as "${DAY}", stays as it is.
    static QString expandWildcards(const QString &text, const QDateTime &date);
};

} // namespace tarnwick
