/*
 * Runs URLDownloader against servers inside the test process and checks what its completions
 * receive: a file that can be read while the completion runs, or an error with its domain and
 * code. Most tests set an answer on a server, start a download with a completion from recordInto,
 * wait until the Recorder holds the expected number of outcomes, and only then look at them. The
 * recorders are captured by reference and filled from the download's side, so they have to be
 * alive whenever a completion or progress callback can still run. Some checks read /proc, so those
 * tests need Linux.
 */
#include <support/platform/recorder.h>
#include <support/platform/testserver.h>

#include <masterdata/urldownloader.h>
#include <support/testcertificate.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QtEndian>
#include <QThread>
#include <QNetworkReply>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

using test::Recorder;
using test::TestServer;
using test::waitFor;

// What one completion was given, captured while it ran. The downloaded file is removed once the
// completion returns, so the content is copied here and not read from the path later.
struct Outcome {
    platform::Result<QString> file;
    QByteArray content;
    // Stays false for a failed download, and also where the completion got a path that could not
    // be opened for reading.
    bool existedDuringCompletion = false;
};

/// Whether a thread of this process runs under \a name, as the system shows its threads.
bool threadRuns(const QByteArray &name)
{
    // Linux lists one directory here for each thread of the process, named by its thread id.
    const QDir tasks(u"/proc/self/task"_s);
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // The kernel ends the name with a newline, hence the trimming, and keeps at most 15 bytes
        // of it; "URLDownloader" has 13 and so compares whole. A thread that ends between the
        // listing and the open is simply passed over.
        QFile comm(tasks.filePath(task + u"/comm"_s));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name)
            return true;
    }
    return false;
}

// Makes a completion that reads the file at once and stores the result in `outcomes`. It keeps a
// reference, so `outcomes` has to outlive the download.
Downloader::Completion recordInto(Recorder<Outcome> &outcomes)
{
    return [&outcomes](platform::Result<QString> file) {
        Outcome outcome{file, {}, false};
        // A failed result holds no path to read, so the outcome then keeps its empty content and
        // its false flag.
        if (file) {
            QFile read(*file);
            outcome.existedDuringCompletion = read.open(QIODevice::ReadOnly);
            outcome.content = read.readAll();
        }
        // Recording comes last, because a waiting test may go on as soon as the count rises and
        // must then find a complete outcome.
        outcomes.record(outcome);
    };
}

// That the waiting ends shows only that the outcome was recorded, which happens inside the
// completion. The file may still exist at that moment, so its removal is checked after the
// downloader has been destroyed.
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

// Lets the downloader be released from inside its own completion, where its destructor may run on
// the very thread it owns and so cannot wait for that thread to end.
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
                             // Recorded before the release, since letting go may destroy the
                             // downloader while this completion is still running. The reset
                             // empties the inner pointer that the test's `holder` shares, so no
                             // reference stays behind there.
                             record(std::move(file));
                             holder->reset();
                         });
    downloader.reset();

    ASSERT_TRUE(waitFor(outcomes, 1));
    EXPECT_TRUE(outcomes.values().front().file.has_value());
    // The thread it let go of ends, and is deleted from here; the program goes on and ends
    // normally.
    ASSERT_TRUE(QTest::qWaitFor([] { return !threadRuns("URLDownloader"); }, 30'000));
    // Calling processEvents outside a running event loop leaves deferred deletions waiting, so
    // they are sent explicitly on the next line.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The late end of the thread must not have produced a second answer.
    EXPECT_EQ(outcomes.size(), 1u);
}

// Downloads the same 5000 bytes with and without an announced length. The expected total has to be
// the same in every report, 5000 or -1, while the last written count reaches 5000 in both cases.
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
        // Taken after the outcome has arrived, so that the final report is among them.
        const auto reports = progress.values();
        ASSERT_FALSE(reports.empty());
        for (const auto &report : reports)
            EXPECT_EQ(report.second, c.expectedTotal);
        EXPECT_EQ(reports.back().first, 5000);
    }
}

// Separates two kinds of failure: an HTTP error status is reported in the network domain with the
// status in `info`, while a 200 answer without a body is an error of the downloader's own domain.
TEST(URLDownloader, RefusesErrorPagesAndEmptyBodies)
{
    TestServer server;
    server.setResponse(u"/empty"_s, {200, {}, true, -1});
    URLDownloader downloader;
    Recorder<Outcome> outcomes;
    // Unknown paths answer 404 with an HTML page.
    downloader.download(server.address(u"/missing.json"_s), {}, recordInto(outcomes));
    // The second download starts only after the first was answered, which fixes the order:
    // values[0] is the 404 and values[1] the empty body.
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
    // Of the 100000 announced bytes only 10 are sent, so the download starts but cannot finish by
    // itself.
    server.setResponse(u"/slow"_s, {200, QByteArray(100000, 'x'), true, 10});
    URLDownloader downloader;
    // Nothing runs yet; this call must neither fail nor affect the downloads started later.
    downloader.cancelAll();

    Recorder<Outcome> outcomes;
    Recorder<int> started;
    // Reports with nothing written yet are left out, so that a record shows that part of the body
    // has arrived.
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
    // A further download through the same downloader proves that it still works after cancelling,
    // and gives a stray second answer time to show up before the count is read again.
    server.setResponse(u"/fast"_s, {200, "x", true, -1});
    downloader.download(server.address(u"/fast"_s), {}, recordInto(later));
    ASSERT_TRUE(waitFor(later, 1));
    EXPECT_EQ(outcomes.size(), 2u);
}

// Destroys the downloader in the middle of a download. Its destructor has to deliver the
// cancellation before it returns.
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
    // Checked without waiting on purpose: an answer that came only after the destructor had
    // returned would fail here.
    ASSERT_EQ(outcomes.size(), 1u);
    ASSERT_FALSE(outcomes.values().front().file.has_value());
    EXPECT_TRUE(URLDownloader::isCancellation(outcomes.values().front().file.error()));
}

// Runs two downloads of one address side by side. Each needs a file of its own: with a shared one,
// the removal after the first completion could leave the second nothing to read.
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
    // With a cap of 1000, the announced 2000 can be refused from the header alone, the 200000
    // without a length only by counting what arrives, and exactly 1000 must pass because the cap
    // itself is still allowed.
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
        // The description has to name what was refused: mid(1) drops the slash, so for
        // "/announced" it looks for "announced".
        EXPECT_TRUE(
            outcome.file.error().info.value(u"description"_s).toString().contains(path.mid(1)));
    }
    Recorder<Outcome> outcomes;
    downloader.download(server.address(u"/fits"_s), 1000, {}, recordInto(outcomes));
    ASSERT_TRUE(waitFor(outcomes, 1));
    ASSERT_TRUE(outcomes.values().front().file.has_value());
    EXPECT_EQ(outcomes.values().front().content.size(), 1000);
}

/// Answers over https with HTTP/2 where the client offers it, as the master-data server may, or
/// else HTTP/1.1: a body without length, as fast as the client takes it, up to `limit` bytes.
/// Its certificate is trusted by this test process. What it holds itself stays small, so that
/// the memory measured is the client's.
class StreamingServer final : public QSslServer {
public:
    // The default TLS configuration is shared by the whole process, so the certificate is added
    // only if it is not there yet; a second server finds it already trusted. The server's own
    // settings start from a copy and leave the default alone.
    StreamingServer(qint64 limit, bool offerHTTP2)
        : m_limit(limit)
    {
        const QSslCertificate certificate(QByteArray(test::testServerCertificate), QSsl::Pem);
        QSslConfiguration trusted = QSslConfiguration::defaultConfiguration();
        if (!trusted.caCertificates().contains(certificate)) {
            trusted.addCaCertificate(certificate);
            QSslConfiguration::setDefaultConfiguration(trusted);
        }
        QSslConfiguration served = QSslConfiguration::defaultConfiguration();
        served.setLocalCertificate(certificate);
        served.setPrivateKey(QSslKey(QByteArray(test::testServerKey), QSsl::Ec, QSsl::Pem));
        // The server asks the client for no certificate.
        served.setPeerVerifyMode(QSslSocket::VerifyNone);
        // The protocol is agreed during the handshake. Offering only "http/1.1" forces that
        // protocol even on a client that would prefer HTTP/2.
        served.setAllowedNextProtocols(
            offerHTTP2 ? QList<QByteArray>{QSslConfiguration::ALPNProtocolHTTP2, "http/1.1"}
                       : QList<QByteArray>{"http/1.1"});
        setSslConfiguration(served);
        // Port 0 lets the system choose a free port, which address() reads back.
        listen(QHostAddress::LocalHost, 0);
        // QSslServer announces a connection once its handshake is done, so the negotiated protocol
        // is known by the time answer() asks for it. Its pending connections are QSslSocket
        // objects, which the cast relies on.
        connect(this, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (auto *socket = static_cast<QSslSocket *>(nextPendingConnection())) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
                // Each time encrypted bytes leave for the network, the buffers are filled up
                // again; this is what keeps the body flowing at the client's pace.
                connect(socket, &QSslSocket::encryptedBytesWritten, socket,
                        [this, socket] { sendMore(socket); });
                // A request that came in before readyRead was connected gives no further signal,
                // so it is answered right here.
                if (socket->bytesAvailable() > 0)
                    answer(socket);
            }
        });
    }
    QUrl address() const { return QUrl(u"https://127.0.0.1:%1/set.zip"_s.arg(serverPort())); }

private:
    // Builds an HTTP/2 frame: 9 bytes of header, then the payload. The length takes 24 bits, so
    // the payload has to stay below 16 MiB.
    static QByteArray frame(quint8 type, quint8 flags, quint32 stream, const QByteArray &payload)
    {
        QByteArray head(9, '\0');
        // Length and type share the first four bytes. For 16384 bytes of type 0 the value is
        // 0x4000 << 8, written as 00 40 00 00. The flags follow in byte 4 and the stream number in
        // bytes 5 to 8.
        qToBigEndian<quint32>(quint32(payload.size()) << 8 | type, head.data());
        head[4] = char(flags);
        qToBigEndian<quint32>(stream, head.data() + 5);
        return head + payload;
    }

    static bool isHTTP2(QSslSocket *socket)
    {
        return socket->sslConfiguration().nextNegotiatedProtocol() ==
               QSslConfiguration::ALPNProtocolHTTP2;
    }

    // Starts the answer on the first bytes from the client. The request is not parsed, so whatever
    // is asked for gets the same body.
    void answer(QSslSocket *socket)
    {
        socket->readAll();
        // A client goes on sending, in HTTP/2 for instance its own control frames. They are
        // drained above but must not start a second answer.
        if (socket->property("answering").toBool())
            return;
        socket->setProperty("answering", true);
        if (isHTTP2(socket)) {
            // Settings, their acknowledgement, and ":status: 200" from the static table.
            socket->write(frame(4, 0, 0, {}) + frame(4, 1, 0, {}) + frame(1, 4, 1, "\x88"));
        } else {
            // Without a Content-Length the body lasts until the connection closes, so the client
            // cannot learn its size in advance.
            socket->write("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
        }
        sendMore(socket);
    }

    // Tops up the socket until about 16 chunks are waiting or the limit is reached. It is called
    // again for each batch of encrypted bytes that leaves.
    void sendMore(QSslSocket *socket)
    {
        // The signal may come before a request was answered, and body data must not go out ahead
        // of the response head.
        if (!socket->property("answering").toBool())
            return;
        // 16384 bytes is the largest HTTP/2 payload a peer has to accept without having announced
        // more, so a bigger chunk would need other settings.
        static const QByteArray data(16 * 1024, 's');
        // The DATA frame carries no end flag, so the stream stays open. One chunk is 16393 bytes
        // in HTTP/2 and 16384 in HTTP/1.1, which keeps the waiting bytes at roughly 256 KiB.
        const QByteArray chunk = isHTTP2(socket) ? frame(0, 0, 1, data) : data;
        // What is written goes through two buffers: the one to encrypt, and the encrypted one.
        while (socket->bytesToWrite() + socket->encryptedBytesToWrite() < 16 * chunk.size() &&
               m_sent < m_limit) {
            socket->write(chunk);
            // Counts body bytes only, without the frame headers.
            m_sent += data.size();
        }
    }

    qint64 m_limit;
    // Belongs to the server and not to a connection: several connections would use up one common
    // limit.
    qint64 m_sent = 0;
};

// The peak resident memory of this process since the last reset.
qint64 peakResidentKilobytes()
{
    // Yields -1 where the value cannot be read; the tests check that their starting value is above
    // zero.
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // From a line like "VmHWM:   51200 kB" this drops the six characters of the key and the
        // blanks, and keeps 51200.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

TEST(URLDownloader, StreamsToDiskAndRefusesAnEndlessAnswerAtItsCapInLittleMemory)
{
    // More than the cap, and no more: a client that held it all would still end.
    constexpr std::int64_t cap = 100 * 1024 * 1024;
    for (const bool http2 : {true, false}) {
        SCOPED_TRACE(http2 ? "HTTP/2" : "HTTP/1.1");
        // Sends up to 132 MiB against a cap of 100 MiB, enough to cross the cap in either
        // protocol.
        StreamingServer server(cap + 32 * 1024 * 1024, http2);
        URLDownloader downloader;
        Recorder<Outcome> outcomes;
        // The peak starts again from what the process holds now.
        QFile clear(u"/proc/self/clear_refs"_s);
        ASSERT_TRUE(clear.open(QIODevice::WriteOnly));
        clear.write("5");
        // QFile buffers what is written; closing hands it to the kernel, so that the peak is reset
        // before it is read as the starting value.
        clear.close();
        const qint64 before = peakResidentKilobytes();
        ASSERT_GT(before, 0);

        // A disk slower than the network: each chunk written takes a while.
        std::int64_t written = 0;
        downloader.download(
            server.address(), cap,
            [&written](std::int64_t done, std::int64_t) {
                written = done;
                // Holding up the writing side makes unread data pile up in memory if the
                // downloader does not slow the network down to match.
                QThread::msleep(5);
            },
            recordInto(outcomes));
        // The sleeps add up, hence the long limit: if each report stood for 16 KiB, 100 MiB would
        // take 6400 reports and 32 seconds of sleeping.
        ASSERT_TRUE(QTest::qWaitFor([&] { return outcomes.size() == 1; }, 120'000));

        const Outcome outcome = outcomes.values().front();
        ASSERT_FALSE(outcome.file.has_value());
        EXPECT_EQ(outcome.file.error().code, static_cast<int>(URLDownloader::Error::tooLarge));
        // More than 50 MiB must have been written, so the refusal came while streaming. The peak
        // may grow by less than 64 MiB, which a client keeping the whole 100 MiB in memory would
        // exceed.
        EXPECT_GT(written, cap / 2);
        EXPECT_LT(peakResidentKilobytes() - before, 64 * 1024);
    }
}

TEST(URLDownloader, GivesUpOnAServerThatSendsNothingForItsStallTime)
{
    // Nothing at all, and a part of the body followed by nothing.
    TestServer server;
    server.setResponse(u"/silent"_s, {200, {}, true, -1, {}, true});
    // Sends the first 1000 of 5000 announced bytes, so the stall is noticed after data has already
    // flowed.
    server.setResponse(u"/stopped"_s, {200, QByteArray(5000, 'x'), true, 1000});
    // Short, for a server that will never send again: only the wait ends it.
    URLDownloader downloader(std::chrono::milliseconds(200));
    for (const QString &path : {u"/silent"_s, u"/stopped"_s}) {
        SCOPED_TRACE(path.toStdString());
        Recorder<Outcome> outcomes;
        downloader.download(server.address(path), {}, recordInto(outcomes));
        ASSERT_TRUE(waitFor(outcomes, 1));
        const Outcome outcome = outcomes.values().front();
        ASSERT_FALSE(outcome.file.has_value());
        EXPECT_EQ(outcome.file.error().domain, URLDownloader::errorDomain());
        EXPECT_EQ(outcome.file.error().code, static_cast<int>(URLDownloader::Error::stalled));
    }
    // The default is checked on a downloader of its own, since the one above was given 200 ms.
    EXPECT_EQ(URLDownloader().stallTimeout(), std::chrono::seconds(30));
}

TEST(URLDownloader, GivesUpOnAServerThatTricklesForLongerThanItsTotalTime)
{
    // A byte now and then, and blanks without end after the body: it never stalls, and only
    // the total time ends it.
    TestServer server;
    TestServer::Response trickling{200, QByteArray(100, 'x'), false};
    // Something arrives about every 5 ms, far within the stall time of the default, so that limit
    // cannot be the one that ends the download after 300 ms.
    trickling.trickleMilliseconds = 5;
    server.setResponse(u"/trickle"_s, trickling);
    URLDownloader downloader(URLDownloader::defaultStallTimeout, std::chrono::milliseconds(300));
    Recorder<Outcome> outcomes;
    downloader.download(server.address(u"/trickle"_s), {}, recordInto(outcomes));
    ASSERT_TRUE(waitFor(outcomes, 1));
    const Outcome outcome = outcomes.values().front();
    ASSERT_FALSE(outcome.file.has_value());
    EXPECT_EQ(outcome.file.error().domain, URLDownloader::errorDomain());
    EXPECT_EQ(outcome.file.error().code, static_cast<int>(URLDownloader::Error::timedOut));
    EXPECT_EQ(URLDownloader().totalTimeout(), std::chrono::minutes(10));
}

TEST(URLDownloader, UnpacksACompressedAnswerAsItArrivesAndCountsItUnpacked)
{
    // 1000 lines of 16 bytes make 16000 bytes; the second member below adds 500 lines of 14 bytes,
    // so both together unpack to 23000.
    const QByteArray text = QByteArray("CH;8000;Zuerich\n").repeated(1000);
    const QByteArray packed = test::gzip(text);
    TestServer server;
    server.setResponse(u"/packed"_s, {200, packed, true, -1, "gzip"});
    server.setResponse(u"/bomb"_s, {200, test::gzipOfZeros(1024 * 1024 * 1024), true, -1, "gzip"});
    // The first 40 bytes are a genuine start of the gzip data, so decoding begins normally and
    // fails only on the bytes that follow.
    server.setResponse(u"/damaged"_s,
                       {200, packed.left(40) + QByteArray(200, 'x'), true, -1, "gzip"});
    // A gzip member ends with 8 bytes of checksum and length. Cutting 12 removes these and the
    // last 4 bytes of compressed data.
    server.setResponse(u"/cut"_s, {200, packed.chopped(12), true, -1, "gzip"});
    // Plain text labelled with an encoding that is not gzip: it has to be refused and not handed
    // over as it came.
    server.setResponse(u"/unasked"_s, {200, text, true, -1, "br"});
    // A gzip file of two members, as concatenated files are: unpacked whole or not at all.
    const QByteArray second = QByteArray("LI;9490;Vaduz\n").repeated(500);
    server.setResponse(u"/members"_s, {200, packed + test::gzip(second), true, -1, "gzip"});
    // The first member is complete and would unpack by itself, yet the whole download has to fail,
    // so that no shortened file passes for a full one.
    server.setResponse(u"/member-cut"_s,
                       {200, packed + test::gzip(second).chopped(12), true, -1, "gzip"});
    server.setResponse(u"/trailing"_s, {200, packed + "garbage", true, -1, "gzip"});
    URLDownloader downloader;

    for (const auto &[path, whole] :
         {std::pair(u"/packed"_s, text), std::pair(u"/members"_s, QByteArray(text + second))}) {
        SCOPED_TRACE(path.toStdString());
        Recorder<Outcome> outcomes;
        // The cap is exactly the unpacked size, which shows that unpacked bytes are counted and
        // that reaching the cap is still allowed.
        downloader.download(server.address(path), whole.size(), {}, recordInto(outcomes));
        ASSERT_TRUE(waitFor(outcomes, 1));
        ASSERT_TRUE(outcomes.values().front().file.has_value());
        EXPECT_EQ(outcomes.values().front().content, whole);
    }

    const struct {
        QString path;
        URLDownloader::Error error;
    } cases[] = {
        // A gigabyte unpacked from a megabyte: stopped at the cap, as it unpacks.
        {u"/bomb"_s, URLDownloader::Error::tooLarge},
        {u"/damaged"_s, URLDownloader::Error::undecodable},
        {u"/cut"_s, URLDownloader::Error::undecodable},
        {u"/unasked"_s, URLDownloader::Error::undecodable},
        {u"/member-cut"_s, URLDownloader::Error::undecodable},
        {u"/trailing"_s, URLDownloader::Error::undecodable},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        Recorder<Outcome> failed;
        // 10 MiB is far above what the other answers unpack to, so only "/bomb" can run into the
        // cap.
        downloader.download(server.address(c.path), 10 * 1024 * 1024, {}, recordInto(failed));
        ASSERT_TRUE(waitFor(failed, 1));
        ASSERT_FALSE(failed.values().front().file.has_value());
        EXPECT_EQ(failed.values().front().file.error().code, static_cast<int>(c.error));
    }
}

// What a compressed answer unpacks to goes to the disk as it comes, whatever the cap allows.
TEST(URLDownloader, UnpacksALargeAnswerInLittleMemory)
{
    constexpr qint64 size = 256 * 1024 * 1024;
    TestServer server;
    server.setResponse(u"/large"_s, {200, test::gzipOfZeros(size), true, -1, "gzip"});
    URLDownloader downloader;
    // The peak is reset after the packed answer has been built, so that the memory used for
    // building it does not count.
    QFile clear(u"/proc/self/clear_refs"_s);
    ASSERT_TRUE(clear.open(QIODevice::WriteOnly));
    clear.write("5");
    clear.close();
    const qint64 before = peakResidentKilobytes();
    ASSERT_GT(before, 0);

    Recorder<qint64> sizes;
    // The cap of 512 MiB is twice the unpacked size and so never comes into play here.
    downloader.download(server.address(u"/large"_s), 2 * size, {},
                        [&sizes](platform::Result<QString> file) {
                            // Takes the size while the file still exists. recordInto would read
                            // all 256 MiB into memory and spoil the measurement. A failure is
                            // recorded as -1.
                            sizes.record(file ? QFileInfo(*file).size() : -1);
                        });
    ASSERT_TRUE(QTest::qWaitFor([&] { return sizes.size() == 1; }, 120'000));
    EXPECT_EQ(sizes.values().front(), size);
    EXPECT_LT(peakResidentKilobytes() - before, 64 * 1024);
}

TEST(URLDownloader, ReportsAConnectionFailure)
{
    // The port was in use by a server a moment ago and is free again once that server is
    // destroyed, so connecting to it is refused.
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
    // In the network domain the code is the QNetworkReply error itself.
    EXPECT_EQ(outcome.file.error().code, static_cast<int>(QNetworkReply::ConnectionRefusedError));
}

} // namespace
} // namespace tarnwick
