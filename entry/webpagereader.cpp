/*
 * Loads web pages and HTML texts on the reader's thread, keeps the parsed page, and answers
 * scripts about it. A load registers a navigation, fetches the bytes under time, size and redirect
 * limits, decodes them, parses them on a pool thread and swaps the page in back on the main
 * thread, where the navigation ends. Blocking calls queue the same work to the reader's thread and
 * wait on a semaphore, so that thread's event loop must keep running. The page, the engine and the
 * list of navigations are touched on that thread only, which is why none of them has a lock.
 */
#include "webpagereader.h"

#include <QCoreApplication>
#include <QJSEngine>
#include <QJSValue>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSemaphore>
#include <QStringDecoder>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QVariantMap>

#include <algorithm>
#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

using Error = WebPageReader::Error;
using Code = WebPageReader::Error::Code;
using platform::Expected;
using platform::Unexpected;
using std::chrono::milliseconds;

/// How much longer than its own time limit a blocking call waits for a load: the load ends
/// itself at its limit, the margin only covers a main thread that never answers.
constexpr milliseconds waitMargin{5'000};
/// Loading a text and evaluating a script take no network; this only bounds a stalled
/// main thread.
constexpr milliseconds localWait{30'000};

// The page's questions see this document and nothing else of the program: elements are made
// from the records the reader hands over, frozen, and cached per id.
constexpr auto documentFactory = uR"js(
(function (page) {
    'use strict';
    var has = Object.prototype.hasOwnProperty;
    var cache = {};
    function element(record) {
        var attributes = record.attributes;
        var made = {
            tagName: record.tagName,
            id: record.id,
            innerText: record.innerText,
            textContent: record.textContent,
            getAttribute: function (name) {
                var key = String(name).toLowerCase();
                return has.call(attributes, key) ? attributes[key] : null;
            }
        };
        if (record.hasValue)
            made.value = record.value;
        return Object.freeze(made);
    }
    return Object.freeze({
        getElementById: function (id) {
            var key = String(id);
            if (!has.call(cache, key)) {
                var record = page.element(key);
                cache[key] = record ? element(record) : null;
            }
            return cache[key];
        }
    });
})
)js";

// Zero or less means the request sets no limit, so 60,000 ms applies. Fetching and the blocking
// callers both derive their limit here: a blocking load of such a request waits 60,000 + 5,000 =
// 65,000 ms.
milliseconds timeoutOf(const QNetworkRequest &request)
{
    const int timeout = request.transferTimeout();
    return timeout > 0 ? milliseconds(timeout) : WebPageReader::defaultTimeout;
}

QString describeParseFailure(HTMLDocument::Error error)
{
    // Leaving out a default lets a compiler that checks switches warn when the parser gains an
    // error; a value matching no case ends as an empty description.
    switch (error) {
    case HTMLDocument::Error::tooManyElements:
        return u"too many elements"_s;
    case HTMLDocument::Error::tooDeep:
        return u"elements nested too deep"_s;
    case HTMLDocument::Error::tooSlow:
        return u"parsing took too long"_s;
    case HTMLDocument::Error::tooMuchMemory:
        return u"parsing took too much memory"_s;
    }
    return {};
}

Expected<QString, Error> decodePage(const QByteArray &body, const QString &contentType)
{
    // Takes the name with or without quotes: `text/html; charset="ISO-8859-1"` gives ISO-8859-1,
    // the name ending at a quote, a semicolon or white space.
    static const QRegularExpression charset(u"charset\\s*=\\s*\"?([^\";\\s]+)"_s,
                                            QRegularExpression::CaseInsensitiveOption);
    const auto match = charset.match(contentType);
    QStringDecoder decoder(match.hasMatch() ? match.captured(1).toLatin1().constData() : "UTF-8");
    // An encoding name the decoder does not know falls back to UTF-8 instead of failing; bytes
    // that do not fit are then reported below.
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringDecoder::Utf8);
    // Decoding happens when the result is turned into a QString, so the error state means
    // something only after this line.
    QString text = decoder.decode(body);
    if (decoder.hasError())
        return Unexpected(Error{Code::invalidEncoding, {}});
    return text;
}

/// A result handed from the reader's thread to the thread that waits for it; written before
/// the release, read after the acquire.
template<class T>
struct Handover {
    QSemaphore ready;
    std::optional<T> result;
};

/// Runs \a start on the thread of \a reader, which calls its argument once with the result,
/// and waits for that result at most \a limit.
template<class T, class Start>
Expected<T, Error> runAndWait(QObject *reader, milliseconds limit, Start start)
{
    // Shared by both threads, because the waiting one may give up first: a late result then still
    // lands in living memory and is dropped with the last owner. Giving up does not cancel the
    // work that was started.
    auto handover = std::make_shared<Handover<Expected<T, Error>>>();
    QMetaObject::invokeMethod(
        reader,
        [handover, start = std::move(start)]() mutable {
            start([handover](Expected<T, Error> result) {
                // A second result is ignored. Writing it could collide with the waiting thread,
                // which reads the first one without a lock once the semaphore is released.
                if (handover->result)
                    return;
                handover->result.emplace(std::move(result));
                handover->ready.release();
            });
        },
        Qt::QueuedConnection);
    if (!handover->ready.tryAcquire(1, int(limit.count())))
        return Unexpected(Error{Code::timedOut, {}});
    return std::move(*handover->result);
}

/// The page's side of the script document: the records of its elements.
class PageFace final : public QObject {
    Q_OBJECT
public:
    explicit PageFace(HTMLDocument page)
        : m_page(std::move(page))
    {}

    // Called from the script document with an id; the invalid variant for an unknown id becomes
    // undefined there, which the document turns into null. The returned map is a copy, so a script
    // has no way through it into the page.
    Q_INVOKABLE QVariant element(const QString &id) const
    {
        const auto found = m_page.elementById(id);
        if (!found)
            return {};
        QVariantMap attributes;
        for (auto attribute = found->attributes.cbegin(); attribute != found->attributes.cend();
             ++attribute)
            attributes.insert(attribute.key(), attribute.value());
        return QVariantMap{
            {u"tagName"_s, found->tagName},
            {u"id"_s, found->id},
            {u"attributes"_s, attributes},
            {u"hasValue"_s, found->value.has_value()},
            {u"value"_s, found->value.value_or(QString())},
            {u"innerText"_s, found->innerText},
            {u"textContent"_s, found->textContent},
        };
    }

private:
    HTMLDocument m_page;
};

} // namespace

WebPageReader::WebPageReader(QObject *parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
    , m_engine(new QJSEngine(this))
{}

WebPageReader::~WebPageReader() = default;

bool WebPageReader::isAllowedAddress(const QUrl &address)
{
    // The host needs its own test: an address of just a scheme and a path can be valid and still
    // name no server.
    if (!address.isValid() || address.host().isEmpty())
        return false;
    return address.scheme().compare(u"https"_s, Qt::CaseInsensitive) == 0;
}

bool WebPageReader::isAllowedRedirect(const QUrl &asked, const QUrl &target)
{
    // A missing port counts as 443, so an address without one matches the same host with 443
    // written out, while 8443 differs from both. Paths and queries may change freely.
    return isAllowedAddress(target) && isAllowedAddress(asked) &&
           target.host().compare(asked.host(), Qt::CaseInsensitive) == 0 &&
           target.port(443) == asked.port(443);
}

bool WebPageReader::isOwnThread() const
{
    return QThread::currentThread() == thread();
}

quint64 WebPageReader::startNavigation(QObject *queue, Completion completion)
{
    // Handles count up from 1 and entries are appended, which keeps the list in start order; 0 is
    // never the first handle.
    const quint64 navigation = m_nextNavigation++;
    m_navigations.push_back(Navigation{navigation, std::move(completion), queue});
    return navigation;
}

void WebPageReader::didFinishNavigation(quint64 navigation, std::optional<Error> error)
{
    const auto found = std::find_if(
        m_navigations.begin(), m_navigations.end(),
        [navigation](const Navigation &entry) { return entry.navigation == navigation; });
    if (found == m_navigations.end())
        return;
    // Taken out of the list before the entry is erased, since erasing destroys the completion. By
    // the time the completion runs, the load no longer counts as under way.
    Navigation ended = std::move(*found);
    m_navigations.erase(found);
    // The pointer is also null when the given queue has been deleted meanwhile; the completion
    // then runs on the reader's thread.
    QObject *queue = ended.queue ? ended.queue.data() : this;
    // Queued even when already on the right thread: an address refused at once ends its navigation
    // inside `load`, and the caller must still get its handle before the completion runs.
    QMetaObject::invokeMethod(
        queue,
        [completion = std::move(ended.completion), error = std::move(error)] { completion(error); },
        Qt::QueuedConnection);
}

quint64 WebPageReader::load(const QNetworkRequest &request, QObject *queue, Completion completion)
{
    Q_ASSERT(isOwnThread());
    const quint64 navigation = startNavigation(queue, std::move(completion));
    // A failed fetch or decoding ends the navigation here and leaves the page shown before in
    // place; only a successful parse replaces it.
    fetch(request, std::nullopt,
          [this, navigation](const Expected<QByteArray, Error> &answer, const QString &type) {
              if (!answer) {
                  didFinishNavigation(navigation, answer.error());
                  return;
              }
              const auto text = decodePage(*answer, type);
              if (!text) {
                  didFinishNavigation(navigation, text.error());
                  return;
              }
              showPage(navigation, *text);
          });
    return navigation;
}

quint64 WebPageReader::loadHTML(const QString &html, QObject *queue, Completion completion)
{
    Q_ASSERT(isOwnThread());
    const quint64 navigation = startNavigation(queue, std::move(completion));
    showPage(navigation, html);
    return navigation;
}

void WebPageReader::showPage(quint64 navigation, const QString &html)
{
    // A hostile page costs a pool thread at most the parser's limits, never the window.
    QThreadPool::globalInstance()->start([reader = QPointer(this), navigation, html] {
        auto parsed = HTMLDocument::parse(html);
        // Posted to the application, not to the reader, which may be deleted while the parser
        // runs. The guarded pointer is tested only after the hop back to the main thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [reader, navigation, parsed = std::move(parsed)] {
                if (!reader)
                    return;
                if (!parsed) {
                    reader->didFinishNavigation(
                        navigation, Error{Code::tooComplex, describeParseFailure(parsed.error())});
                    return;
                }
                reader->m_page = *parsed;
                // Clearing the script document makes the next script build one from the new page;
                // otherwise it would go on answering from the old copy and its cached elements.
                // Both assignments come before the navigation ends, so a completion finds the new
                // page in place.
                reader->m_document = {};
                reader->didFinishNavigation(navigation, std::nullopt);
            },
            Qt::QueuedConnection);
    });
}

void WebPageReader::fetch(const QNetworkRequest &request, const std::optional<QByteArray> &body,
                          Fetched fetched)
{
    // The callback runs inside this call when the address is refused, so callers must have their
    // state ready before fetching.
    if (!isAllowedAddress(request.url())) {
        fetched(Unexpected(Error{Code::insecureAddress, request.url().toDisplayString()}), {});
        return;
    }
    QNetworkRequest limited(request);
    const milliseconds timeout = timeoutOf(request);
    // This limit bounds a stretch without any bytes moving; the deadline in `watch` bounds the
    // whole exchange. A server sending a little now and then stays within the first but not the
    // second.
    limited.setTransferTimeout(int(timeout.count()));
    // With this policy a redirect waits for `redirectAllowed`, which gives `watch` the chance to
    // compare hosts before anything is sent to the target.
    limited.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    if (body && !limited.header(QNetworkRequest::ContentTypeHeader).isValid()) {
        limited.setHeader(QNetworkRequest::ContentTypeHeader,
                          u"application/x-www-form-urlencoded"_s);
    }
    // The presence of a body picks the method, not its length: an empty one is still posted.
    QNetworkReply *reply = body ? m_network->post(limited, *body) : m_network->get(limited);
    watch(reply, timeout, std::move(fetched));
}

void WebPageReader::watch(QNetworkReply *reply, milliseconds timeout, Fetched fetched)
{
    // Set by whichever limit stopped the reply first; the reply then ends as cancelled.
    auto stopped = std::make_shared<std::optional<Error>>();
    // The reason is recorded before the abort, because aborting makes the reply finish and the
    // finished handler reads it. The first reason wins, so a deadline passing later cannot replace
    // tooLarge.
    auto stop = [reply, stopped](Error error) {
        if (*stopped)
            return;
        *stopped = std::move(error);
        reply->abort();
    };
    auto *deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, reply, [stop] { stop(Error{Code::timedOut, {}}); });
    deadline->start(timeout);
    // Refuses by the announced length before the body arrives. An answer may announce none, so the
    // received bytes are counted as well. Exactly 2,097,152 bytes pass; one more does not.
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, stop] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > maximumPageSize)
            stop(Error{Code::tooLarge, {}});
    });
    connect(reply, &QNetworkReply::downloadProgress, reply, [stop](qint64 received, qint64) {
        if (received > maximumPageSize)
            stop(Error{Code::tooLarge, {}});
    });
    connect(reply, &QNetworkReply::redirected, reply, [reply, stop](const QUrl &target) {
        // Compares with the address first requested, not with the previous hop, so a chain of
        // redirects cannot drift away from the original host.
        if (isAllowedRedirect(reply->request().url(), target))
            Q_EMIT reply->redirectAllowed();
        else
            stop(Error{Code::insecureAddress, target.toDisplayString()});
    });
    // The reader is the context here, so its destruction drops the callback, which may refer to
    // it. The reply is deleted later because it is still emitting this signal.
    connect(reply, &QNetworkReply::finished, this, [reply, stopped, fetched = std::move(fetched)] {
        reply->deleteLater();
        // Must come before the switch: an abort of our own also shows up as a cancelled operation
        // and would be reported as timedOut whatever its reason.
        if (*stopped) {
            fetched(Unexpected(**stopped), {});
            return;
        }
        switch (reply->error()) {
        case QNetworkReply::NoError:
            break;
        case QNetworkReply::OperationCanceledError:
        case QNetworkReply::TimeoutError:
            // The transfer time-out of the request cancels the reply itself.
            fetched(Unexpected(Error{Code::timedOut, reply->errorString()}), {});
            return;
        // HTTP failures such as 404 also arrive here as reply errors, so the body of an error page
        // is never taken for an answer.
        default:
            fetched(Unexpected(Error{Code::network, reply->errorString()}), {});
            return;
        }
        const QByteArray body = reply->readAll();
        if (body.size() > maximumPageSize) {
            fetched(Unexpected(Error{Code::tooLarge, {}}), {});
            return;
        }
        fetched(body, reply->header(QNetworkRequest::ContentTypeHeader).toString());
    });
}

Expected<QVariant, Error> WebPageReader::evaluate(const QString &script)
{
    if (m_document.isUndefined()) {
        if (m_documentFactory.isUndefined())
            m_documentFactory = m_engine->evaluate(QString::fromUtf16(documentFactory));
        // The object has no parent, so the engine owns it and collects it once no script value
        // refers to it. It holds its own copy of the page, independent of later loads.
        m_document = m_documentFactory.call({m_engine->newQObject(new PageFace(m_page))});
    }
    // Set again before each script, so that one script cannot hand another a document of its
    // own.
    m_engine->globalObject().setProperty(u"document"_s, m_document);
    const QJSValue result = m_engine->evaluate(script);
    if (result.isError())
        return Unexpected(Error{Code::evaluation, result.toString()});
    if (result.isUndefined())
        return QVariant();
    return result.toVariant();
}

Expected<void, Error> WebPageReader::load(const QNetworkRequest &request)
{
    // Waiting here would block the very event loop that has to run the queued load, so the call is
    // refused at once.
    if (isOwnThread())
        return Unexpected(Error{Code::mainThread, {}});
    // The bool only stands for success, giving the handover a value to carry; failures travel as
    // the error and are passed on below.
    const auto loaded =
        runAndWait<bool>(this, timeoutOf(request) + waitMargin, [this, request](auto deliver) {
            // The three arguments select the asynchronous overload. With no queue the completion
            // runs on the reader's thread, where it releases the waiting one.
            load(request, nullptr, [deliver](const std::optional<Error> &error) {
                deliver(error ? Expected<bool, Error>(Unexpected(*error)) : true);
            });
        });
    if (!loaded)
        return Unexpected(loaded.error());
    return {};
}

Expected<void, Error> WebPageReader::loadHTML(const QString &html)
{
    if (isOwnThread())
        return Unexpected(Error{Code::mainThread, {}});
    const auto loaded = runAndWait<bool>(this, localWait, [this, html](auto deliver) {
        loadHTML(html, nullptr, [deliver](const std::optional<Error> &error) {
            deliver(error ? Expected<bool, Error>(Unexpected(*error)) : true);
        });
    });
    if (!loaded)
        return Unexpected(loaded.error());
    return {};
}

Expected<QVariant, Error> WebPageReader::evaluateJavaScript(const QString &script)
{
    if (isOwnThread())
        return Unexpected(Error{Code::mainThread, {}});
    // The script runs on the reader's thread between other events, so the page cannot be swapped
    // while it is being questioned.
    return runAndWait<QVariant>(this, localWait,
                                [this, script](auto deliver) { deliver(evaluate(script)); });
}

Expected<QByteArray, Error> WebPageReader::post(const QNetworkRequest &request,
                                                const QByteArray &body)
{
    if (isOwnThread())
        return Unexpected(Error{Code::mainThread, {}});
    return runAndWait<QByteArray>(this, timeoutOf(request) + waitMargin,
                                  [this, request, body](auto deliver) {
                                      // Goes straight to `fetch`, without a navigation, decoding
                                      // or parsing: the caller gets the raw bytes, and the content
                                      // type is dropped.
                                      fetch(request, body,
                                            [deliver](const Expected<QByteArray, Error> &answer,
                                                      const QString &) { deliver(answer); });
                                  });
}

} // namespace tarnwick

#include "webpagereader.moc"
