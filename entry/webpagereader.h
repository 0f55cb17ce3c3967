#pragma once

#include "htmldocument.h"

#include <platform/expected.h>

#include <QByteArray>
#include <QJSValue>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

class QJSEngine;
class QNetworkAccessManager;
class QNetworkReply;

namespace tarnwick {

/// Lets work on a worker thread use a web page as a synchronous service: load a page or an
/// HTML text, then ask it questions in JavaScript. The page is read, never run: its scripts,
/// styles and images stay unfetched, and the questions see a small read-only `document`
/// (`getElementById`, and of an element `value`, `innerText`, `textContent`,
/// `getAttribute`). The reader lives on the main thread; its blocking calls are made from any
/// other thread.
class WebPageReader final : public QObject {
    Q_OBJECT
public:
    struct Error {
        enum class Code {
            /// A blocking call on the reader's own thread, which would wait for itself.
            mainThread,
            /// Not https, or a redirect away from the host asked.
            insecureAddress,
            /// The connection or the server failed; `description` says how.
            network,
            /// The answer did not come in time.
            timedOut,
            /// The answer is larger than `maximumPageSize`.
            tooLarge,
            /// The page is not text in its declared encoding (UTF-8 when none).
            invalidEncoding,
            /// The script failed on the page; `description` is its exception.
            evaluation,
            /// The page is past what is read of one: too many elements, nested too deep, or
            /// more time or memory to parse than a page may take.
            tooComplex,
        };

        Code code = Code::network;
        QString description;

        friend bool operator==(const Error &, const Error &) = default;
    };

    /// Called once when a load ends: no error when the page now shows.
    using Completion = std::function<void(const std::optional<Error> &error)>;

    /// One load under way.
    struct Navigation {
        quint64 navigation = 0;
        Completion completion;
        /// Where `completion` runs; the reader itself when none was given.
        QPointer<QObject> queue;
    };

    /// Pages and answers are forms of a few hundred kilobytes; anything far larger is refused
    /// rather than held in memory.
    static constexpr qint64 maximumPageSize = 2 * 1024 * 1024;
    /// The time limit of a request that sets none.
    static constexpr std::chrono::milliseconds defaultTimeout{60'000};

    explicit WebPageReader(QObject *parent = nullptr);
    ~WebPageReader() override;

    /// Whether the reader fetches \a address: https only.
    static bool isAllowedAddress(const QUrl &address);
    /// Whether a request to \a asked follows a redirect to \a target: https to the same host
    /// and port only.
    static bool isAllowedRedirect(const QUrl &asked, const QUrl &target);

    /// Starts loading the request's page; the page shows once it has loaded. Main thread.
    quint64 load(const QNetworkRequest &request, QObject *queue, Completion completion);
    /// Starts showing \a html, with no address of its own. Main thread.
    quint64 loadHTML(const QString &html, QObject *queue, Completion completion);
    /// The loads started and not yet ended, in start order.
    const std::vector<Navigation> &navigations() const { return m_navigations; }

    /// Loads the request's page and waits until it shows. Not on the main thread.
    platform::Expected<void, Error> load(const QNetworkRequest &request);
    /// Shows \a html and waits until it does. Not on the main thread.
    platform::Expected<void, Error> loadHTML(const QString &html);
    /// The value of \a script on the page shown now: an invalid variant for undefined.
    /// Not on the main thread.
    platform::Expected<QVariant, Error> evaluateJavaScript(const QString &script);
    /// Posts \a body to the request's address and returns the answer's body, with the limits
    /// of a load; the page shown stays. Not on the main thread.
    platform::Expected<QByteArray, Error> post(const QNetworkRequest &request,
                                               const QByteArray &body);

private:
    /// The answer's body and its content type.
    using Fetched = std::function<void(const platform::Expected<QByteArray, Error> &answer,
                                       const QString &contentType)>;

    void fetch(const QNetworkRequest &request, const std::optional<QByteArray> &body,
               Fetched fetched);
    void watch(QNetworkReply *reply, std::chrono::milliseconds timeout, Fetched fetched);
    quint64 startNavigation(QObject *queue, Completion completion);
    /// Parses \a html off this thread; the page shows, or the navigation fails, once it ends.
    void showPage(quint64 navigation, const QString &html);
    /// The end of a load: its completion runs once, on its queue; an unknown handle is ignored.
    void didFinishNavigation(quint64 navigation, std::optional<Error> error);
    platform::Expected<QVariant, Error> evaluate(const QString &script);
    bool isOwnThread() const;

    QNetworkAccessManager *m_network = nullptr;
    QJSEngine *m_engine = nullptr;
    HTMLDocument m_page;
    /// The script face of `m_page`, made when a script first asks; undefined until then.
    QJSValue m_document;
    QJSValue m_documentFactory;
    std::vector<Navigation> m_navigations;
    quint64 m_nextNavigation = 1;
};

} // namespace tarnwick
