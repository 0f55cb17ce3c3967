/*
 * Parses a downloaded update feed and picks the release to offer. The read method walks down from
 * rss through channel to item and has readItem fill an AppUpdateItem from the child elements it
 * knows; newestAfter then compares the versions in that list with the installed one. Elements that
 * are not used are skipped whole, so that the reader stays at the right depth.
 */
#include "appcast.h"

#include <masterdata/version.h>

#include <QXmlStreamReader>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

// Only web pages may be opened from a downloaded feed.
QUrl webAddress(const QString &text)
{
    // Strict parsing refuses malformed addresses, and a relative one fails the host test below.
    // The link is then left empty, but its item is kept.
    const QUrl address(text.trimmed(), QUrl::StrictMode);
    if (!address.isValid() || address.host().isEmpty())
        return {};
    const QString scheme = address.scheme().toLower();
    return scheme == u"https"_s || scheme == u"http"_s ? address : QUrl();
}

bool isYes(const QString &text)
{
    const QString value = text.trimmed().toLower();
    // The element alone says yes; so does a text that says it.
    return value.isEmpty() || value == u"true"_s || value == u"yes"_s || value == u"1"_s;
}

AppUpdateItem readItem(QXmlStreamReader &reader)
{
    AppUpdateItem item;
    while (reader.readNextStartElement()) {
        // The name comes without its namespace prefix, so any prefix will do. A child element
        // inside a text read below is a reader error, so HTML in a description has to be escaped
        // or in CDATA, or the whole feed is refused.
        const QStringView name = reader.name();
        if (name == u"version") {
            item.versionString = reader.readElementText().trimmed();
        } else if (name == u"shortVersionString") {
            item.displayVersionString = reader.readElementText().trimmed();
        } else if (name == u"description") {
            item.itemDescription = reader.readElementText();
        } else if (name == u"releaseNotesLink") {
            item.releaseNotesURL = webAddress(reader.readElementText());
        } else if (name == u"link") {
            item.infoURL = webAddress(reader.readElementText());
        } else if (name == u"informationalUpdate") {
            item.isInformationOnlyUpdate = isYes(reader.readElementText());
        } else if (name == u"criticalUpdate") {
            item.isCriticalUpdate = isYes(reader.readElementText());
        } else {
            reader.skipCurrentElement();
        }
    }
    return item;
}

} // namespace

platform::Expected<std::vector<AppUpdateItem>, Appcast::Error> Appcast::read(const QByteArray &feed)
{
    if (feed.size() > maximumSize)
        return platform::Unexpected(Error::tooLarge);
    QXmlStreamReader reader(feed);
    if (!reader.readNextStartElement() || reader.name() != u"rss")
        return platform::Unexpected(Error::notAFeed);
    std::vector<AppUpdateItem> items;
    while (reader.readNextStartElement()) {
        if (reader.name() != u"channel") {
            reader.skipCurrentElement();
            continue;
        }
        while (reader.readNextStartElement()) {
            if (reader.name() != u"item") {
                reader.skipCurrentElement();
                continue;
            }
            AppUpdateItem item = readItem(reader);
            if (Version::fromString(item.versionString))
                items.push_back(std::move(item));
        }
    }
    // A parse error ends the loops just as an end tag does, so it is told apart only here; items
    // read before it are dropped.
    if (reader.hasError())
        return platform::Unexpected(Error::notAFeed);
    return items;
}

std::optional<AppUpdateItem> Appcast::newestAfter(const std::vector<AppUpdateItem> &items,
                                                  const QString &installed)
{
    // An installed version that cannot be parsed counts as a default Version instead of failing
    // the check.
    const Version current = Version::fromString(installed).value_or(Version{});
    std::optional<AppUpdateItem> newest;
    std::optional<Version> newestVersion;
    for (const AppUpdateItem &item : items) {
        const auto version = Version::fromString(item.versionString);
        if (!version || *version <= current)
            continue;
        // Of two equal versions the first stays. With 2.1.0 installed, a feed of 2.1.0, 2.3.0 and
        // 2.2.0 gives 2.3.0.
        if (!newestVersion || *newestVersion < *version) {
            newest = item;
            newestVersion = version;
        }
    }
    return newest;
}

} // namespace tarnwick
