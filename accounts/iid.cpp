#include "iid.h"

namespace tarnwick {

std::optional<QString> iid(const QString &iban)
{
    QString compact = iban;
    compact.remove(u' ');
    if (compact.size() < 10)
        return std::nullopt;
    return compact.mid(4, 5);
}

} // namespace tarnwick
