/*
 * Translates between fields and their archived names through one shared table, so that both
 * directions agree.
 */
#include "bkfield.h"

using namespace Qt::StringLiterals;

namespace yorvel {

namespace {

// `undefined` has no row, so it falls through both searches. A new field needs a row here.
constexpr struct {
    BKField field;
    const char16_t *name;
} fieldNames[] = {
    {BKField::active, u"active"},
    {BKField::key, u"key"},
    {BKField::title, u"title"},
    {BKField::status, u"status"},
    {BKField::inArchive, u"inArchive"},
    {BKField::debitAccountKey, u"debitAccountKey"},
    {BKField::payInstructionKey, u"payInstructionKey"},
};

} // namespace

QString fieldName(BKField field)
{
    for (const auto &entry : fieldNames) {
        if (entry.field == field)
            return QString::fromUtf16(entry.name);
    }
    return {};
}

BKField fieldFromName(QStringView name)
{
    for (const auto &entry : fieldNames) {
        // Case matters: "Active" matches no row and gives `undefined`.
        if (name == QStringView(entry.name))
            return entry.field;
    }
    return BKField::undefined;
}

} // namespace yorvel
