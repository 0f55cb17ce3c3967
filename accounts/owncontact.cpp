#include "owncontact.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace tarnwick {

std::optional<OwnContact> loginOwnContact()
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    if (size <= 0)
        size = 16384;
    std::vector<char> buffer(static_cast<size_t>(size));
    passwd entry{};
    passwd *found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_gecos)
        return std::nullopt;
    // The comment field holds the full name, then office, phones and more, separated by commas.
    const QString name =
        QString::fromLocal8Bit(found->pw_gecos).section(QLatin1Char(','), 0, 0).trimmed();
    if (name.isEmpty())
        return std::nullopt;
    return OwnContact{name, std::nullopt};
}

} // namespace tarnwick
