#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSslServer>
#include <QUrl>

#include <functional>

class QTcpSocket;

namespace tarnwick::test {

/// A small HTTPS/1.1 server on 127.0.0.1 (an ephemeral port) that hands every request to a
/// handler and keeps what it was asked. Its certificate is added to the trusted ones of this
/// test process, so that the program's https-only readers take it as they would a bank's.
class HTTPResponder final : public QSslServer {
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        /// Path and query as sent.
        QByteArray target;
        QByteArray body;
        QByteArray contentType;
    };
    struct Reply {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "text/html; charset=utf-8";
        /// Sends the head and nothing more, keeping the connection open: an answer that never
        /// comes.
        bool stall = false;
        /// Sent as the "Location" header when not empty.
        QByteArray location = {};
    };
    using Handler = std::function<Reply(const Request &request)>;

    explicit HTTPResponder(Handler handler, QObject *parent = nullptr);

    QUrl address(const QString &pathAndQuery = {}) const;
    const QList<Request> &requests() const { return m_requests; }

private:
    void read(QTcpSocket *socket);

    Handler m_handler;
    QList<Request> m_requests;
    QHash<QTcpSocket *, QByteArray> m_received;
};

} // namespace tarnwick::test
