/*
 * Checks for a newer version of the program by downloading the feed and comparing it with the
 * installed version. The download callback reads the file into memory and queues the bytes to the
 * application object's thread, where receive parses them and picks the newest item. Each result
 * that is still wanted ends in one m_completion call: with an item, with an empty optional, or
 * with an error. The feed address and the skipped version come from the user defaults.
 */
#include "appversionchecker.h"

#include "downloader.h"

#include <masterdata/version.h>
#include <platform/userdefaults.h>

#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

// A download error is passed on unchanged, while a file that cannot be opened is reported as
// notAFeed.
platform::Result<QByteArray> readFeed(const platform::Result<QString> &file)
{
    if (!file)
        return platform::Unexpected(file.error());
    QFile opened(*file);
    if (!opened.open(QIODevice::ReadOnly))
        return platform::Unexpected(AppVersionChecker::toError(Appcast::Error::notAFeed));
    // A feed is small; anything far larger is not read into memory.
    if (opened.size() > Appcast::maximumSize)
        return platform::Unexpected(AppVersionChecker::toError(Appcast::Error::tooLarge));
    return opened.readAll();
}

} // namespace

QString AppVersionChecker::appcastAddressKey()
{
    return u"appcast.url"_s;
}

QString AppVersionChecker::skippedVersionKey()
{
    return u"update_app.skipped_version"_s;
}

QUrl AppVersionChecker::appcastAddress(const platform::UserDefaults &defaults)
{
    if (const auto stored = defaults.value<QString>(appcastAddressKey())) {
        const QUrl address(*stored, QUrl::StrictMode);
        const QString scheme = address.scheme().toLower();
        // The feed names the page users download the program from: it comes over a checked
        // connection, or from this machine.
        const bool loopback = QHostAddress(address.host()).isLoopback() ||
                              address.host().compare(u"localhost"_s, Qt::CaseInsensitive) == 0;
        // A stored address that fails these tests, such as plain http to another machine, is
        // ignored without an error and the built-in address is used.
        if (address.isValid() && !address.host().isEmpty() &&
            (scheme == u"https"_s || (scheme == u"http"_s && loopback)))
            return address;
    }
    return QUrl(u"https://updates.tarnwick.ch/appcast.xml"_s);
}

std::optional<QString> AppVersionChecker::skippedVersion(const platform::UserDefaults &defaults)
{
    return defaults.value<QString>(skippedVersionKey());
}

void AppVersionChecker::setSkippedVersion(platform::UserDefaults &defaults, const QString &version)
{
    // Removing the key makes skippedVersion return none again, so an empty text clears the choice.
    if (version.isEmpty())
        defaults.remove(skippedVersionKey());
    else
        defaults.setValue(skippedVersionKey(), version);
}

QString AppVersionChecker::errorDomain()
{
    return u"Appcast.Error"_s;
}

platform::Error AppVersionChecker::toError(Appcast::Error error)
{
    // The enum's position becomes the code: notAFeed gives 0 and tooLarge gives 1, so 0 is an
    // error here too, and reordering the enum changes the codes.
    return {errorDomain(), static_cast<int>(error), {}};
}

AppVersionChecker::AppVersionChecker(std::shared_ptr<Downloader> downloader,
                                     platform::UserDefaults &defaults, QObject *parent)
    : QObject(parent)
    , m_downloader(std::move(downloader))
    , m_defaults(defaults)
    , m_installedVersion(appVersion())
{}

AppVersionChecker::~AppVersionChecker() = default;

void AppVersionChecker::checkForUpdateInformation()
{
    // Numbers the checks so that only the latest one reports. If a second call raises m_check to
    // 2, the result of check 1 no longer matches and is dropped without a completion call.
    const quint64 check = ++m_check;
    const QPointer<AppVersionChecker> self(this);
    // A feed past its cap is refused while it arrives, not first written out in full.
    m_downloader->download(appcastAddress(m_defaults), Appcast::maximumSize, {},
                           [self, check](platform::Result<QString> file) {
                               // Read here: the file goes once this returns.
                               platform::Result<QByteArray> feed = readFeed(file);
                               // The call is queued to the application object, not to the checker,
                               // which may be gone by the time the download ends; self is
                               // therefore tested inside the queued call, just before use.
                               QMetaObject::invokeMethod(
                                   QCoreApplication::instance(),
                                   [self, check, feed] {
                                       if (self && self->m_check == check)
                                           self->receive(feed);
                                   },
                                   Qt::QueuedConnection);
                           });
}

void AppVersionChecker::receive(const platform::Result<QByteArray> &feed)
{
    if (!feed) {
        didAbort(feed.error());
        return;
    }
    const auto items = Appcast::read(*feed);
    if (!items) {
        didAbort(toError(items.error()));
        return;
    }
    if (const auto newest = Appcast::newestAfter(*items, m_installedVersion))
        didFindValidUpdate(*newest);
    else
        didNotFindUpdate();
}

void AppVersionChecker::didFindValidUpdate(const AppUpdateItem &item)
{
    // Only the newest item is compared, and by its exact text. If 2.3.0 is skipped, an older 2.2.0
    // is not offered in its place, but a later 2.4.0 is. With nothing stored the comparison is
    // false.
    if (skippedVersion(m_defaults) == item.versionString) {
        didNotFindUpdate();
        return;
    }
    // Set before the completion call, so that m_foundItem already agrees with the result while the
    // callback runs.
    m_foundItem = item;
    m_completion(std::optional<AppUpdateItem>(item));
}

void AppVersionChecker::didNotFindUpdate()
{
    m_foundItem.reset();
    m_completion(std::optional<AppUpdateItem>());
}

void AppVersionChecker::didAbort(const platform::Error &error)
{
    // A failed check also forgets the update that an earlier check found.
    m_foundItem.reset();
    m_completion(platform::Unexpected(error));
}

} // namespace tarnwick
