#include "recorder.h"
#include "testserver.h"

#include <masterdata/urldownloader.h>

#include <QFile>
#include <QNetworkReply>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

using test::Recorder;
using test::TestServer;
using test::waitFor;

struct Outcome {
    platform::Result<QString> file;
    QByteArray content;
    bool existedDuringCompletion = false;
};

Downloader::Completion recordInto(Recorder<Outcome> &outcomes)
{
    return [&outcomes](platform::Result<QString> file) {
        Outcome outcome{file, {}, false};
        if (file) {
            QFile read(*file);
            outcome.existedDuringCompletion = read.open(QIODevice::ReadOnly);
            outcome.content = read.readAll();
        }
        outcomes.record(outcome);
    };
}

TEST(URLDownloader, HandsOverTheBodyAndRemovesTheFileOnceTheCompletionReturns)
{
    TestServer server;
    server.setResponse(u"/files.json"_s, {200, "{\"a\":1}", true, -1});
    auto downloader = std::make_unique<URLDownloader>();
    EXPECT_TRUE(downloader->isRemote());
    Recorder<Outcome> outcomes;
    downloader->download(server.address(u"/files.json"_s), {}, recordInto(outcomes));

    ASSERT_TRUE(waitFor(outcomes, 1));
    // Its thread has ended with it, so the completion has surely returned.
    downloader.reset();
    const Outcome outcome = outcomes.values().front();
    ASSERT_TRUE(outcome.file.has_value());
    EXPECT_TRUE(outcome.existedDuringCompletion);
    EXPECT_EQ(outcome.content, QByteArray("{\"a\":1}"));
    EXPECT_FALSE(QFile::exists(*outcome.file));
}

TEST(URLDownloader, AnswersWhenItsCompletionHoldsTheLastReference)
{
    TestServer server;
    server.setResponse(u"/files.json"_s, {200, "{}", true, -1});
    auto downloader = std::make_shared<URLDownloader>();
    Recorder<Outcome> outcomes;
    const Downloader::Completion record = recordInto(outcomes);
    // The completion keeps the downloader alive and lets it go on the download thread.
    auto holder = std::make_shared<std::shared_ptr<URLDownloader>>(downloader);
    downloader->download(server.address(u"/files.json"_s), {},
                         [holder, record](platform::Result<QString> file) {
                             record(std::move(file));
                             holder->reset();
                         });
    downloader.reset();

    ASSERT_TRUE(waitFor(outcomes, 1));
    EXPECT_TRUE(outcomes.values().front().file.has_value());
    // The thread it let go of is deleted from here; the program goes on and ends normally.
    QTest::qWait(50);
    EXPECT_EQ(outcomes.size(), 1u);
}

TEST(URLDownloader, ReportsProgressWithTheTotalOrMinusOneWithoutLength)
{
    const QByteArray body(5000, 'x');
    const struct {
        bool announceLength;
        qint64 expectedTotal;
    } cases[] = {{true, 5000}, {false, -1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.announceLength);
        TestServer server;
        server.setResponse(u"/set.txt"_s, {200, body, c.announceLength, -1});
        URLDownloader downloader;
        Recorder<std::pair<qint64, qint64>> progress;
        Recorder<Outcome> outcomes;
        downloader.download(
            server.address(u"/set.txt"_s),
            [&progress](std::int64_t written, std::int64_t expected) {
                progress.record({written, expected});
            },
            recordInto(outcomes));
        ASSERT_TRUE(waitFor(outcomes, 1));
        ASSERT_TRUE(outcomes.values().front().file.has_value());
        const auto reports = progress.values();
        ASSERT_FALSE(reports.empty());
        for (const auto &report : reports)
            EXPECT_EQ(report.second, c.expectedTotal);
        EXPECT_EQ(reports.back().first, 5000);
    }
}

TEST(URLDownloader, RefusesErrorPagesAndEmptyBodies)
{
    TestServer server;
    server.setResponse(u"/empty"_s, {200, {}, true, -1});
    URLDownloader downloader;
    Recorder<Outcome> outcomes;
    // Unknown paths answer 404 with an HTML page.
    downloader.download(server.address(u"/missing.json"_s), {}, recordInto(outcomes));
    ASSERT_TRUE(waitFor(outcomes, 1));
    downloader.download(server.address(u"/empty"_s), {}, recordInto(outcomes));
    ASSERT_TRUE(waitFor(outcomes, 2));

    const auto values = outcomes.values();
    ASSERT_FALSE(values[0].file.has_value());
    EXPECT_EQ(values[0].file.error().domain, URLDownloader::networkErrorDomain());
    EXPECT_EQ(values[0].file.error().info.value(u"httpStatus"_s).toInt(), 404);
    ASSERT_FALSE(values[1].file.has_value());
    EXPECT_EQ(values[1].file.error().domain, URLDownloader::errorDomain());
    EXPECT_EQ(values[1].file.error().code, static_cast<int>(URLDownloader::Error::emptyBody));
}

TEST(URLDownloader, CancelAllAnswersEachRunningDownloadOnceAndIsQuietWhenIdle)
{
    TestServer server;
    server.setResponse(u"/slow"_s, {200, QByteArray(100000, 'x'), true, 10});
    URLDownloader downloader;
    downloader.cancelAll();

    Recorder<Outcome> outcomes;
    Recorder<int> started;
    const auto progress = [&started](std::int64_t written, std::int64_t) {
        if (written > 0)
            started.record(1);
    };
    downloader.download(server.address(u"/slow"_s), progress, recordInto(outcomes));
    downloader.download(server.address(u"/slow"_s), progress, recordInto(outcomes));
    ASSERT_TRUE(waitFor(started, 2));
    EXPECT_EQ(outcomes.size(), 0u);

    downloader.cancelAll();
    ASSERT_TRUE(waitFor(outcomes, 2));
    for (const Outcome &outcome : outcomes.values()) {
        ASSERT_FALSE(outcome.file.has_value());
        EXPECT_TRUE(URLDownloader::isCancellation(outcome.file.error()));
    }
    // Nothing more arrives: each download was answered once.
    Recorder<Outcome> later;
    server.setResponse(u"/fast"_s, {200, "x", true, -1});
    downloader.download(server.address(u"/fast"_s), {}, recordInto(later));
    ASSERT_TRUE(waitFor(later, 1));
    EXPECT_EQ(outcomes.size(), 2u);
}

TEST(URLDownloader, GoingAwayAnswersWhatStillRuns)
{
    TestServer server;
    server.setResponse(u"/slow"_s, {200, QByteArray(100000, 'x'), true, 10});
    auto downloader = std::make_unique<URLDownloader>();
    Recorder<Outcome> outcomes;
    Recorder<int> started;
    downloader->download(
        server.address(u"/slow"_s), [&started](std::int64_t, std::int64_t) { started.record(1); },
        recordInto(outcomes));
    ASSERT_TRUE(waitFor(started, 1));
    downloader.reset();
    ASSERT_EQ(outcomes.size(), 1u);
    ASSERT_FALSE(outcomes.values().front().file.has_value());
    EXPECT_TRUE(URLDownloader::isCancellation(outcomes.values().front().file.error()));
}

TEST(URLDownloader, AnswersTwoDownloadsOfOneAddress)
{
    TestServer server;
    server.setResponse(u"/files.json"_s, {200, "{}", true, -1});
    URLDownloader downloader;
    Recorder<Outcome> outcomes;
    downloader.download(server.address(u"/files.json"_s), {}, recordInto(outcomes));
    downloader.download(server.address(u"/files.json"_s), {}, recordInto(outcomes));
    ASSERT_TRUE(waitFor(outcomes, 2));
    for (const Outcome &outcome : outcomes.values()) {
        ASSERT_TRUE(outcome.file.has_value());
        EXPECT_EQ(outcome.content, QByteArray("{}"));
    }
}

TEST(URLDownloader, StopsADownloadPastItsCap)
{
    // Announced too large, grown too large without a length, and just within the cap.
    TestServer server;
    server.setResponse(u"/announced"_s, {200, QByteArray(2000, 'a'), true, -1});
    server.setResponse(u"/unannounced"_s, {200, QByteArray(200000, 'u'), false, -1});
    server.setResponse(u"/fits"_s, {200, QByteArray(1000, 'f'), true, -1});
    URLDownloader downloader;
    for (const QString &path : {u"/announced"_s, u"/unannounced"_s}) {
        Recorder<Outcome> outcomes;
        downloader.download(server.address(path), 1000, {}, recordInto(outcomes));
        ASSERT_TRUE(waitFor(outcomes, 1));
        const Outcome outcome = outcomes.values().front();
        ASSERT_FALSE(outcome.file.has_value()) << qPrintable(path);
        EXPECT_EQ(outcome.file.error().domain, URLDownloader::errorDomain());
        EXPECT_EQ(outcome.file.error().code, static_cast<int>(URLDownloader::Error::tooLarge));
        EXPECT_TRUE(
            outcome.file.error().info.value(u"description"_s).toString().contains(path.mid(1)));
    }
    Recorder<Outcome> outcomes;
    downloader.download(server.address(u"/fits"_s), 1000, {}, recordInto(outcomes));
    ASSERT_TRUE(waitFor(outcomes, 1));
    ASSERT_TRUE(outcomes.values().front().file.has_value());
    EXPECT_EQ(outcomes.values().front().content.size(), 1000);
}

TEST(URLDownloader, ReportsAConnectionFailure)
{
    quint16 closedPort = 0;
    {
        TestServer gone;
        closedPort = gone.serverPort();
    }
    URLDownloader downloader;
    Recorder<Outcome> outcomes;
    downloader.download(QUrl(u"http://127.0.0.1:%1/files.json"_s.arg(closedPort)), {},
                        recordInto(outcomes));
    ASSERT_TRUE(waitFor(outcomes, 1));
    const Outcome outcome = outcomes.values().front();
    ASSERT_FALSE(outcome.file.has_value());
    EXPECT_EQ(outcome.file.error().domain, URLDownloader::networkErrorDomain());
    EXPECT_EQ(outcome.file.error().code, static_cast<int>(QNetworkReply::ConnectionRefusedError));
}

} // namespace
} // namespace tarnwick
