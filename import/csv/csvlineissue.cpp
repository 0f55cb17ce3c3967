#include "csvlineissue.h"

#include <resources/localizedstrings.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

QString CSVLineIssue::rowText() const
{
    // The closing row of a cut list is about no one line.
    if (line < 0)
        return text;
    const QString reason =
        isWarning() ? LocalizedStrings::formatValue(u"import_csv.issue.warning"_s, text) : text;
    return LocalizedStrings::formatInt(u"import_csv.error_list.line"_s, line + 1) + u": "_s +
           reason;
}

} // namespace tarnwick
