/*
 * Turns dotted version texts into numbers, orders them and decides whether the version information
 * page is due. Parsing runs two scanners over one shared position, which moves forward only when a
 * scan succeeds. The decision compares parsed versions, so texts that differ only in white space
 * count as the same version.
 */
#include "version.h"

#include <platform/userdefaults.h>

#include <QFile>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

std::optional<qint64> scanInteger(const QString &text, qsizetype &position)
{
    qsizetype end = position;
    while (end < text.size() && text[end].isSpace())
        ++end;
    const qsizetype start = end;
    if (end < text.size() && (text[end] == u'-' || text[end] == u'+'))
        ++end;
    const qsizetype digits = end;
    // The bound of 128 keeps out digits of other scripts, which isDigit() accepts too.
    while (end < text.size() && text[end].isDigit() && text[end].unicode() < 128)
        ++end;
    if (end == digits)
        return std::nullopt;
    bool ok = false;
    const qint64 value = text.mid(start, end - start).toLongLong(&ok);
    // Digits beyond the range of qint64 end here, with `position` left where it was.
    if (!ok)
        return std::nullopt;
    position = end;
    return value;
}

bool scanDot(const QString &text, qsizetype &position)
{
    qsizetype end = position;
    while (end < text.size() && text[end].isSpace())
        ++end;
    if (end < text.size() && text[end] == u'.') {
        position = end + 1;
        return true;
    }
    return false;
}

} // namespace

std::optional<Version> Version::fromString(const QString &text)
{
    qsizetype position = 0;
    const auto major = scanInteger(text, position);
    if (!major || !scanDot(text, position))
        return std::nullopt;
    const auto minor = scanInteger(text, position);
    if (!minor)
        return std::nullopt;
    Version version{*major, *minor, std::nullopt};
    // The bugfix is optional even after its dot: "1.4.x" gives 1.4 without a bugfix, while "1.x"
    // has already failed above.
    if (scanDot(text, position))
        version.bugfix = scanInteger(text, position);
    return version;
}

std::strong_ordering operator<=>(const Version &left, const Version &right)
{
    if (const auto order = left.major <=> right.major; std::is_neq(order))
        return order;
    if (const auto order = left.minor <=> right.minor; std::is_neq(order))
        return order;
    // Two missing bugfixes are equal as well, so past this point at most one is missing: 1.4 sorts
    // below 1.4.0.
    if (left.bugfix == right.bugfix)
        return std::strong_ordering::equal;
    if (!left.bugfix)
        return std::strong_ordering::less;
    if (!right.bugfix)
        return std::strong_ordering::greater;
    return *left.bugfix <=> *right.bugfix;
}

QString appVersion()
{
    return QStringLiteral(TARNWICK_APP_VERSION);
}

std::optional<QString> appShowInfo()
{
    return std::nullopt;
}

QString shortVersion(const QString &version)
{
    const QStringList parts = version.split(u'.');
    // "2.5" comes back unchanged, "2.5.1" becomes "2.5".
    if (parts.size() < 3)
        return version;
    return parts[0] + u'.' + parts[1];
}

bool hasVersionInfo()
{
    return QFile::exists(u":/pages/info.html"_s);
}

bool isVersionInfoDue(const std::optional<QString> &lastSeen, const QString &current,
                      const std::optional<QString> &showInfo, bool hasInfo)
{
    const std::optional<Version> last = lastSeen ? Version::fromString(*lastSeen) : std::nullopt;
    // Two empty optionals compare equal, so nothing is due when neither text parses; a first start
    // with a readable current version goes on.
    if (last == Version::fromString(current))
        return false;
    if (!showInfo)
        return hasInfo;
    const std::optional<Version> shown = Version::fromString(*showInfo);
    if (!last || !shown)
        return hasInfo;
    // With 1.3 named, a last seen 1.2 makes the page due and 1.3 does not.
    return *last < *shown ? hasInfo : false;
}

bool isVersionInfoDue()
{
    return isVersionInfoDue(
        platform::UserDefaults::standard().value<QString>(u"version_info.last_version"_s),
        appVersion(), appShowInfo(), hasVersionInfo());
}

} // namespace tarnwick
