#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace tarnwick::test {

/// A small HTTP server on 127.0.0.1 that answers each path with a fixed response, or stalls or
/// trickles as a server that keeps its client waiting would.
class TestServer final : public QTcpServer {
    Q_OBJECT
public:
    struct Response {
        int status = 200;
        QByteArray body;
        /// Without it the body ends when the connection closes.
        bool announceLength = true;
        /// Sends the head and this many bytes of the body, then waits until the server goes.
        int holdAfter = -1;
        /// Sent as the "Content-Encoding" header when not empty.
        QByteArray contentEncoding = {};
        /// Answers nothing at all, not even the head, and keeps the connection open.
        bool silent = false;
        /// Sends the head, then the body one byte per this many milliseconds, and blanks after
        /// it without end; -1 sends it at once.
        int trickleMilliseconds = -1;
    };

    explicit TestServer(QObject *parent = nullptr);

    void setResponse(const QString &path, const Response &response);
    QUrl address(const QString &path) const;
    int requestCount(const QString &path) const { return m_requests.value(path); }

Q_SIGNALS:
    void requested(const QString &path);

private:
    void answer(QTcpSocket *socket);
    void trickle(QTcpSocket *socket, const QByteArray &body, int interval);

    QHash<QString, Response> m_responses;
    QHash<QString, int> m_requests;
    QHash<QTcpSocket *, QByteArray> m_received;
};

/// A gzip stream of `size` zero bytes, made a piece at a time: a small answer that unpacks to a
/// large one.
QByteArray gzipOfZeros(qint64 size);
/// `data` as a gzip stream.
QByteArray gzip(const QByteArray &data);

} // namespace tarnwick::test
