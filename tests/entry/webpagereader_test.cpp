/*
 * Checks a reader that loads a web page, answers small scripts about its elements and posts forms,
 * against a local HTTPS server whose answer depends on the path asked for. The blocking calls are
 * refused on the main thread, so the tests run them through offMainThread(), whose event loop
 * keeps server and reader going meanwhile. The variants with a callback are started on the main
 * thread itself. Several tests load a page first, make later calls fail or post, and then ask the
 * first page again to show that it was kept.
 */
#include "httpresponder.h"

#include <entry/webpagereader.h>

#include <QHash>
#include <QTcpServer>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

using Code = WebPageReader::Error::Code;
using test::HTTPResponder;

// The page is deliberately irregular: unquoted attributes, options without an end tag, an
// attribute name in mixed case and the id Label1 used twice, where the first element has to win.
// Its script would set getElementById to null, so each lookup that succeeds also shows that the
// script did not run.
const QByteArray formPage = R"(<!DOCTYPE html>
<html><head><title>Form</title>
<script>var leaked = 1; document.getElementById = null;</script></head>
<body><form method="post">
<input type="hidden" name="__VIEWSTATE" id="__VIEWSTATE" value="dDw+MTIz=" />
<input type=submit id=Button1 value="Convert">
<span id="Label1">  CH93 <b>0076</b>
 2011 6238 5295 7 </span>
<div id="status">first<br>second<p>third</p><table><tr><td>1</td> <td>2</td></tr></table><script>hidden()</script></div>
<select id="lang"><option value="de">Deutsch<option value="en" selected>English</select>
<textarea id="note">a &amp; b</textarea>
<a id="link" href="/x" data-Kind="k">L</a>
<span id="Label1">second of the same id</span>
</form></body></html>)";

/// Runs \a work on a thread of its own while the main thread serves the reader.
template<class Work>
auto offMainThread(Work work) -> decltype(work())
{
    // The optional lets the worker build a result that has no default constructor. The type cannot
    // be void, so work has to return something.
    std::optional<decltype(work())> result;
    std::atomic<bool> done = false;
    std::thread worker([&] {
        result.emplace(work());
        done = true;
    });
    // Joining at once would block the main thread, and with it the event loop the work depends on.
    // A time-out is only an EXPECT, because the thread has to be joined in either case: destroying
    // a joinable std::thread ends the program.
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 30'000));
    worker.join();
    return std::move(*result);
}

// The default type names no charset, which /undeclared-latin1 relies on.
HTTPResponder::Reply page(const QByteArray &body, const QByteArray &type = "text/html")
{
    return HTTPResponder::Reply{200, body, type, false};
}

class WebPageReaderTest : public ::testing::Test {
protected:
    // The responder reads these two members at each request, so a test can fill them after
    // construction. They are declared before it and are therefore destroyed after it.
    QByteArray otherHost;
    QHash<QByteArray, QByteArray> hostilePages;
    HTTPResponder responder{[this](const HTTPResponder::Request &request) {
        const QByteArray path = request.target;
        if (path == "/form")
            return page(formPage, "text/html; charset=utf-8");
        if (path == "/latin1")
            return page("<p id=\"p\">\xE9t\xE9</p>", "text/html; charset=ISO-8859-1");
        // The same bytes as above, but without a charset. They are not valid UTF-8: E9 announces a
        // sequence of three bytes, and the letter t cannot continue it.
        if (path == "/undeclared-latin1")
            return page("<p id=\"p\">\xE9t\xE9</p>");
        // One byte more than the reader accepts.
        if (path == "/large")
            return page(QByteArray(WebPageReader::maximumPageSize + 1, 'x'));
        if (path == "/slow")
            return HTTPResponder::Reply{200, "never", "text/html", true};
        if (path == "/away")
            return HTTPResponder::Reply{302, {}, "text/html", false, "http://example.com/form"};
        if (path == "/elsewhere")
            return HTTPResponder::Reply{302, {}, "text/html", false, otherHost};
        if (path == "/here")
            return HTTPResponder::Reply{302, {}, "text/html", false, "/form"};
        // The prefix has nine characters, so /hostile/div looks up the key div.
        if (path.startsWith("/hostile/"))
            return page(hostilePages.value(path.mid(9)));
        // Sends the body back unchanged, so that a test can see exactly what was posted.
        if (path == "/answer")
            return page("<span id=\"Label1\">" + request.body + "</span>");
        // The error comes with an HTML body, so the load has to fail by its status and not for
        // want of a page.
        return HTTPResponder::Reply{404, "<p>Not here</p>", "text/html", false};
    }};
    WebPageReader reader;

    platform::Expected<void, WebPageReader::Error> load(const QString &path, int timeout = 0)
    {
        QNetworkRequest request(responder.address(path));
        // Zero, the default, switches Qt's transfer time-out off; the wait in offMainThread()
        // still reports a load that hangs.
        request.setTransferTimeout(timeout);
        return offMainThread([&] { return reader.load(request); });
    }
    platform::Expected<QVariant, WebPageReader::Error> evaluate(const QString &script)
    {
        return offMainThread([&] { return reader.evaluateJavaScript(script); });
    }
};

TEST_F(WebPageReaderTest, AnswersQuestionsAboutTheLoadedPageWithoutRunningIt)
{
    ASSERT_TRUE(load(u"/form"_s));
    // Expected values follow a browser. innerText collapses white space, turns br into a line
    // break, sets a paragraph apart with blank lines, puts a tab between cells and leaves scripts
    // out; textContent joins the raw text and keeps hidden(). A span has no value, so the answer
    // is undefined, here an invalid QVariant. String() turns the null of a missing attribute into
    // text that can be compared.
    const struct {
        const char *script;
        QVariant expected;
    } cases[] = {
        {R"(document.getElementById("__VIEWSTATE").value)", u"dDw+MTIz="_s},
        {R"(document.getElementById("Button1").value)", u"Convert"_s},
        {R"(document.getElementById("Label1").innerText)", u"CH93 0076 2011 6238 5295 7"_s},
        {R"(document.getElementById("Label1").value)", QVariant()},
        {R"(document.getElementById("status").innerText)", u"first\nsecond\n\nthird\n\n1\t2"_s},
        {R"(document.getElementById("status").textContent)", u"firstsecondthird1 2hidden()"_s},
        {R"(document.getElementById("lang").value)", u"en"_s},
        {R"(document.getElementById("note").value)", u"a & b"_s},
        {R"(document.getElementById("link").getAttribute("DATA-KIND"))", u"k"_s},
        {R"(String(document.getElementById("link").getAttribute("title")))", u"null"_s},
        {R"(document.getElementById("missing") === null)", true},
        {R"(typeof leaked)", u"undefined"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.script);
        const auto value = evaluate(QString::fromUtf8(c.script));
        ASSERT_TRUE(value) << value.error().description.toStdString();
        EXPECT_EQ(*value, c.expected);
    }

    // What the small document cannot answer fails as a script error would in a browser.
    for (const char *script : {R"(document.getElementById("missing").value)",
                               R"(document.querySelector("span"))", "window.location"}) {
        SCOPED_TRACE(script);
        const auto value = evaluate(QString::fromUtf8(script));
        ASSERT_FALSE(value);
        EXPECT_EQ(value.error().code, Code::evaluation);
        EXPECT_FALSE(value.error().description.isEmpty());
    }
}

TEST_F(WebPageReaderTest, ALoadThatFailsSaysWhyAndKeepsThePageShown)
{
    ASSERT_TRUE(load(u"/form"_s));
    QTcpServer closed;
    // Port 0 lets the system choose a free port. It is read before close(), after which
    // serverPort() would give 0, and then nobody listens there, so the connection is refused.
    ASSERT_TRUE(closed.listen(QHostAddress(u"127.0.0.1"_s), 0));
    const QString refused = u"https://127.0.0.1:%1/"_s.arg(closed.serverPort());
    closed.close();

    QUrl plain = responder.address(u"/form"_s);
    plain.setScheme(u"http"_s);
    // Only the host name changes; scheme, port and path stay. The redirect from /elsewhere can
    // therefore be refused for its host alone.
    QUrl other = responder.address(u"/form"_s);
    other.setHost(u"localhost"_s);
    otherHost = other.toEncoded();

    const struct {
        QString address;
        Code code;
    } cases[] = {
        {u"http://example.com/form"_s, Code::insecureAddress},
        {plain.toString(), Code::insecureAddress},
        {u"ftp://127.0.0.1/form"_s, Code::insecureAddress},
        {responder.address(u"/missing"_s).toString(), Code::network},
        // Not even a redirect leaves https, or the host asked.
        {responder.address(u"/away"_s).toString(), Code::insecureAddress},
        {responder.address(u"/elsewhere"_s).toString(), Code::insecureAddress},
        {refused, Code::network},
        {responder.address(u"/undeclared-latin1"_s).toString(), Code::invalidEncoding},
        {responder.address(u"/large"_s).toString(), Code::tooLarge},
        {responder.address(u"/slow"_s).toString(), Code::timedOut},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        QNetworkRequest request{QUrl(c.address)};
        // Only the page that never comes waits for its time-out; the others must end for their
        // own reason, however long a busy machine takes to answer.
        request.setTransferTimeout(c.code == Code::timedOut ? 300 : 60'000);
        const auto loaded = offMainThread([&] { return reader.load(request); });
        ASSERT_FALSE(loaded);
        EXPECT_EQ(loaded.error().code, c.code);
    }
    // Ten loads have failed by now, and the form loaded at the start still answers.
    const auto kept = evaluate(u"document.getElementById(\"Button1\").value"_s);
    ASSERT_TRUE(kept);
    EXPECT_EQ(*kept, u"Convert"_s);

    // A redirect within the host is followed; a declared encoding is honoured.
    ASSERT_TRUE(load(u"/here"_s));
    EXPECT_EQ(*evaluate(u"document.getElementById(\"Button1\").value"_s), u"Convert"_s);
    ASSERT_TRUE(load(u"/latin1"_s));
    EXPECT_EQ(*evaluate(u"document.getElementById(\"p\").innerText"_s), u"été"_s);
}

TEST_F(WebPageReaderTest, APagePastTheParserLimitsFailsAndKeepsThePageShown)
{
    ASSERT_TRUE(load(u"/form"_s));
    // Three pages nest elements 100,000 to 300,000 deep; the fourth is flat and has 250,000
    // comments inside a table. They are 500,000 to about 2,000,000 bytes long and have to stay
    // within maximumPageSize, or the loads would end as tooLarge before the parser limits matter.
    hostilePages = {
        {"div", QByteArray("<div>").repeated(100'000)},
        {"biu", QByteArray("<b><i><u>").repeated(100'000)},
        {"b", QByteArray("<b>").repeated(300'000)},
        {"comments", "<table>" + QByteArray("<!--c-->").repeated(250'000) + "</table>"},
    };
    for (auto page = hostilePages.cbegin(); page != hostilePages.cend(); ++page) {
        SCOPED_TRACE(page.key().toStdString());
        const auto loaded = load(u"/hostile/"_s + QString::fromLatin1(page.key()));
        ASSERT_FALSE(loaded);
        EXPECT_EQ(loaded.error().code, Code::tooComplex);
        EXPECT_FALSE(loaded.error().description.isEmpty());
    }
    // HTML handed over directly meets the same limit, without any request.
    const auto shown = offMainThread(
        [&] { return reader.loadHTML(QString::fromLatin1(hostilePages.value("div"))); });
    ASSERT_FALSE(shown);
    EXPECT_EQ(shown.error().code, Code::tooComplex);
    EXPECT_EQ(*evaluate(u"document.getElementById(\"Button1\").value"_s), u"Convert"_s);
}

TEST_F(WebPageReaderTest, BlockingCallsAreRefusedOnTheMainThread)
{
    const auto isRefused = [](const WebPageReader::Error &error) {
        return error.code == Code::mainThread;
    };
    // Waiting here would stop the event loop that has to deliver the answer, so each blocking call
    // returns an error at once.
    const auto loaded = reader.load(QNetworkRequest(responder.address(u"/form"_s)));
    ASSERT_FALSE(loaded);
    EXPECT_TRUE(isRefused(loaded.error()));
    const auto shown = reader.loadHTML(u"<p>x</p>"_s);
    ASSERT_FALSE(shown);
    EXPECT_TRUE(isRefused(shown.error()));
    const auto value = reader.evaluateJavaScript(u"1"_s);
    ASSERT_FALSE(value);
    EXPECT_TRUE(isRefused(value.error()));
    const auto posted = reader.post(QNetworkRequest(responder.address(u"/answer"_s)), "a=b");
    ASSERT_FALSE(posted);
    EXPECT_TRUE(isRefused(posted.error()));
    // A page asked for after them is the one request the server sees.
    bool ended = false;
    QObject queue;
    // With a receiver and a callback, load() does not block and is allowed on the main thread.
    reader.load(QNetworkRequest(responder.address(u"/latin1"_s)), &queue,
                [&ended](const auto &) { ended = true; });
    ASSERT_TRUE(QTest::qWaitFor([&ended] { return ended; }, 30'000));
    // A request sent by one of the refused calls would be counted here too.
    ASSERT_EQ(responder.requests().size(), 1);
    EXPECT_EQ(responder.requests().first().target, "/latin1");
}

TEST_F(WebPageReaderTest, EachLoadEndsOnceForItsOwnHandle)
{
    // One entry for each callback: the number of the load, 1 or 2, and whether it ended without an
    // error.
    QList<std::pair<quint64, bool>> ended;
    QObject queue;
    const quint64 page =
        reader.load(QNetworkRequest(responder.address(u"/form"_s)), &queue, [&](const auto &error) {
            ended.append({1, !error});
        });
    // Started while the first load is still under way. Neither may cancel the other, and both stay
    // in navigations() until they end.
    const quint64 text = reader.loadHTML(u"<b id=\"b\">bold</b>"_s, &queue, [&](const auto &error) {
        ended.append({2, !error});
    });
    EXPECT_NE(page, text);
    EXPECT_EQ(reader.navigations().size(), 2u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended.size() == 2; }, 30'000));
    // Whatever else the loads would report is on its way once the parses have ended.
    QThreadPool::globalInstance()->waitForDone();
    // Delivers what the finished pool threads have queued for this thread. A callback called twice
    // would make the list longer than two.
    QCoreApplication::processEvents();
    ASSERT_EQ(ended.size(), 2);
    // The order is left open, since the load without a network may well end first.
    EXPECT_TRUE(ended.contains(std::pair<quint64, bool>(1, true)));
    EXPECT_TRUE(ended.contains(std::pair<quint64, bool>(2, true)));
    EXPECT_TRUE(reader.navigations().empty());
}

TEST_F(WebPageReaderTest, PostsAFormAndKeepsThePageShown)
{
    ASSERT_TRUE(offMainThread([&] { return reader.loadHTML(u"<i id=\"i\">kept</i>"_s); }));
    const auto answer = offMainThread(
        [&] { return reader.post(QNetworkRequest(responder.address(u"/answer"_s)), "a=1&b=%26"); });
    ASSERT_TRUE(answer);
    // The escape %26 comes back as it was sent: post() neither decodes the body nor encodes it
    // again.
    EXPECT_EQ(*answer, "<span id=\"Label1\">a=1&b=%26</span>");
    // The one request is the post, as loadHTML() needs no server.
    ASSERT_EQ(responder.requests().size(), 1);
    EXPECT_EQ(responder.requests().first().method, "POST");
    EXPECT_EQ(responder.requests().first().contentType, "application/x-www-form-urlencoded");
    // The answer goes to the caller only; the page shown is still the one from loadHTML().
    EXPECT_EQ(*evaluate(u"document.getElementById(\"i\").innerText"_s), u"kept"_s);
}

} // namespace
} // namespace tarnwick
