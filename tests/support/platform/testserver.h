#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace tarnwick::test {

/// A small HTTP server on 127.0.0.1 that answers each path with a fixed response.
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
    };

    explicit TestServer(QObject *parent = nullptr);

    void setResponse(const QString &path, const Response &response);
    QUrl address(const QString &path) const;
    int requestCount(const QString &path) const { return m_requests.value(path); }

Q_SIGNALS:
    void requested(const QString &path);

private:
    void answer(QTcpSocket *socket);

    QHash<QString, Response> m_responses;
    QHash<QString, int> m_requests;
    QHash<QTcpSocket *, QByteArray> m_received;
};

} // namespace tarnwick::test
