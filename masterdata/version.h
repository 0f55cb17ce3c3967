#pragma once

#include <QString>

#include <compare>
#include <optional>

namespace tarnwick {

/// A program version of two or three numbers, as the version texts carry it.
struct Version {
    qint64 major = 0;
    qint64 minor = 0;
    std::optional<qint64> bugfix;

    /// "a.b" or "a.b.c"; anything else after "a.b" is not looked at, and less than "a.b" gives
    /// none. White space may stand before each number, and each may carry a sign.
    static std::optional<Version> fromString(const QString &text);

    friend bool operator==(const Version &, const Version &) = default;
    /// Major, then minor, then bugfix; a missing bugfix sorts below any.
    friend std::strong_ordering operator<=>(const Version &left, const Version &right);
};

/// The version of this build.
QString appVersion();
/// The version up to which a newer build shows its version information; none in this build.
std::optional<QString> appShowInfo();
/// The version with its bugfix left out, as the welcome list and short lines show it.
QString shortVersion(const QString &version);

/// Whether the program carries a page of version information.
bool hasVersionInfo();
/// Whether the version information is due once more, given the version seen at the last start,
/// this build's version, the version named for showing it and whether the page exists.
bool isVersionInfoDue(const std::optional<QString> &lastSeen, const QString &current,
                      const std::optional<QString> &showInfo, bool hasInfo);
/// The same with this build and the stored last seen version.
bool isVersionInfoDue();

} // namespace tarnwick
