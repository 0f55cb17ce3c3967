#include <support/platform/testserver.h>

#include <masterdata/appcast.h>
#include <masterdata/appversionchecker.h>
#include <masterdata/urldownloader.h>
#include <platform/userdefaults.h>

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

const QByteArray feed = R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:tw="https://tarnwick.ch/xml/appcast">
  <channel>
    <title>Tarnwick</title>
    <item>
      <title>Tarnwick 2.3</title>
      <tw:version>2.3.0</tw:version>
      <tw:shortVersionString>2.3</tw:shortVersionString>
      <description><![CDATA[<p>Faster <a href="https://tarnwick.ch/n">lists</a></p>]]></description>
      <link>https://tarnwick.ch/download/2.3</link>
      <tw:criticalUpdate/>
    </item>
    <item>
      <title>Tarnwick 2.4</title>
      <tw:version>2.4.1</tw:version>
      <tw:shortVersionString>2.4.1</tw:shortVersionString>
      <tw:releaseNotesLink>https://tarnwick.ch/notes/2.4.1.html</tw:releaseNotesLink>
      <link>file:///etc/passwd</link>
      <tw:informationalUpdate>true</tw:informationalUpdate>
    </item>
    <item>
      <title>Old</title>
      <tw:version>1.9</tw:version>
    </item>
    <item>
      <title>No version at all</title>
      <link>https://tarnwick.ch/</link>
    </item>
  </channel>
</rss>
)";

TEST(Appcast, ReadsTheItemsAndDropsWhatCannotBeUsed)
{
    const auto items = Appcast::read(feed);
    ASSERT_TRUE(items.has_value());
    ASSERT_EQ(items->size(), 3u);
    const AppUpdateItem &first = items->at(0);
    EXPECT_EQ(first.versionString, u"2.3.0"_s);
    EXPECT_EQ(first.displayVersionString, u"2.3"_s);
    EXPECT_TRUE(first.itemDescription.contains(u"<a href"_s));
    EXPECT_EQ(first.infoURL, QUrl(u"https://tarnwick.ch/download/2.3"_s));
    EXPECT_TRUE(first.isCriticalUpdate);
    EXPECT_FALSE(first.isInformationOnlyUpdate);
    const AppUpdateItem &second = items->at(1);
    EXPECT_EQ(second.releaseNotesURL, QUrl(u"https://tarnwick.ch/notes/2.4.1.html"_s));
    // Only web pages are ever opened from a feed.
    EXPECT_TRUE(second.infoURL.isEmpty());
    EXPECT_TRUE(second.isInformationOnlyUpdate);

    EXPECT_EQ(Appcast::newestAfter(*items, u"2.3.0"_s)->versionString, u"2.4.1"_s);
    EXPECT_EQ(Appcast::newestAfter(*items, u"2.2"_s)->versionString, u"2.4.1"_s);
    EXPECT_FALSE(Appcast::newestAfter(*items, u"2.4.1"_s));
    EXPECT_FALSE(Appcast::newestAfter(*items, u"3.0"_s));
}

TEST(Appcast, RefusesWhatIsNoFeed)
{
    EXPECT_EQ(Appcast::read("<html><body>Not found</body></html>").error(),
              Appcast::Error::notAFeed);
    EXPECT_EQ(Appcast::read("<rss><channel><item><tw:version>2.9").error(),
              Appcast::Error::notAFeed);
    EXPECT_EQ(Appcast::read(QByteArray()).error(), Appcast::Error::notAFeed);
    EXPECT_EQ(Appcast::read(QByteArray(Appcast::maximumSize + 1, ' ')).error(),
              Appcast::Error::tooLarge);
    EXPECT_EQ(Appcast::read("<rss version=\"2.0\"><channel/></rss>")->size(), 0u);
}

class VersionCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        defaults.setValue(AppVersionChecker::appcastAddressKey(),
                          server.address(u"/appcast.xml"_s).toString());
        checker.setInstalledVersion(u"2.3.0"_s);
        checker.setCompletion([this](platform::Result<std::optional<AppUpdateItem>> result) {
            results.push_back(std::move(result));
        });
    }
    platform::Result<std::optional<AppUpdateItem>> check()
    {
        const std::size_t before = results.size();
        checker.checkForUpdateInformation();
        EXPECT_TRUE(QTest::qWaitFor([&] { return results.size() > before; }, 10000));
        QCoreApplication::processEvents();
        EXPECT_EQ(results.size(), before + 1);
        return results.back();
    }

    QTemporaryDir folder;
    test::TestServer server;
    platform::UserDefaults defaults{folder.filePath(u"defaults.ini"_s)};
    AppVersionChecker checker{std::make_shared<URLDownloader>(), defaults};
    std::vector<platform::Result<std::optional<AppUpdateItem>>> results;
};

TEST_F(VersionCheck, FindsANewerVersionInTheServedFeedUnlessItWasSkipped)
{
    server.setResponse(u"/appcast.xml"_s, {200, feed, true, -1});
    const auto found = check();
    ASSERT_TRUE(found.has_value());
    ASSERT_TRUE(found->has_value());
    EXPECT_EQ((*found)->versionString, u"2.4.1"_s);
    EXPECT_EQ(checker.foundItem(), *found);

    // Another skipped version does not hide it; its own does.
    AppVersionChecker::setSkippedVersion(defaults, u"2.4.0"_s);
    EXPECT_TRUE(check().value().has_value());
    AppVersionChecker::setSkippedVersion(defaults, u"2.4.1"_s);
    const auto skipped = check();
    ASSERT_TRUE(skipped.has_value());
    EXPECT_FALSE(skipped->has_value());
    EXPECT_FALSE(checker.foundItem().has_value());

    // Nothing newer than the installed version.
    checker.setInstalledVersion(u"2.5"_s);
    AppVersionChecker::setSkippedVersion(defaults, QString());
    EXPECT_FALSE(AppVersionChecker::skippedVersion(defaults).has_value());
    const auto older = check();
    ASSERT_TRUE(older.has_value());
    EXPECT_FALSE(older->has_value());
}

TEST_F(VersionCheck, AFailedCheckIsAnError)
{
    server.setResponse(u"/appcast.xml"_s, {200, "<html>maintenance</html>", true, -1});
    const auto notAFeed = check();
    ASSERT_FALSE(notAFeed.has_value());
    EXPECT_EQ(notAFeed.error().domain, AppVersionChecker::errorDomain());
    // The server's error page is not read as a feed.
    server.setResponse(u"/appcast.xml"_s, {500, feed, true, -1});
    const auto serverError = check();
    ASSERT_FALSE(serverError.has_value());
    EXPECT_EQ(serverError.error().domain, URLDownloader::networkErrorDomain());
}

TEST_F(VersionCheck, AFeedPastItsCapIsRefusedWhileItArrives)
{
    // Announced or not, a feed one byte past the cap is stopped and said to be too large.
    QByteArray large = feed;
    large.append(QByteArray(Appcast::maximumSize + 1 - large.size(), ' '));
    for (const bool announced : {true, false}) {
        server.setResponse(u"/appcast.xml"_s, {200, large, announced, -1});
        const auto refused = check();
        ASSERT_FALSE(refused.has_value()) << announced;
        EXPECT_EQ(refused.error().domain, URLDownloader::errorDomain());
        EXPECT_EQ(refused.error().code, static_cast<int>(URLDownloader::Error::tooLarge));
        EXPECT_TRUE(
            refused.error().info.value(u"description"_s).toString().contains(u"appcast.xml"_s));
    }
    // At the cap it is still read.
    large.chop(1);
    server.setResponse(u"/appcast.xml"_s, {200, large, true, -1});
    EXPECT_TRUE(check().has_value());
}

TEST(VersionCheckAddress, ComesFromTheSettingWhenItIsAWebAddress)
{
    QTemporaryDir folder;
    platform::UserDefaults defaults(folder.filePath(u"defaults.ini"_s));
    const QUrl fallback = AppVersionChecker::appcastAddress(defaults);
    EXPECT_EQ(fallback.scheme(), u"https"_s);
    defaults.setValue(AppVersionChecker::appcastAddressKey(), u"https://example.org/feed.xml"_s);
    EXPECT_EQ(AppVersionChecker::appcastAddress(defaults), QUrl(u"https://example.org/feed.xml"_s));
    defaults.setValue(AppVersionChecker::appcastAddressKey(), u"http://127.0.0.1:8080/a.xml"_s);
    EXPECT_EQ(AppVersionChecker::appcastAddress(defaults), QUrl(u"http://127.0.0.1:8080/a.xml"_s));
    // A feed from elsewhere without a checked connection could send users anywhere.
    for (const QString &bad : {u"file:///etc/passwd"_s, u"not an address"_s, u"ftp://x/y"_s,
                               u"http://example.org/feed.xml"_s}) {
        defaults.setValue(AppVersionChecker::appcastAddressKey(), bad);
        EXPECT_EQ(AppVersionChecker::appcastAddress(defaults), fallback) << bad.toStdString();
    }
}

} // namespace
} // namespace tarnwick
