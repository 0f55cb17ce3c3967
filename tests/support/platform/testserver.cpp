#include "testserver.h"

using namespace Qt::StringLiterals;

namespace tarnwick::test {

TestServer::TestServer(QObject *parent)
    : QTcpServer(parent)
{
    listen(QHostAddress::LocalHost, 0);
    connect(this, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
        }
    });
}

void TestServer::setResponse(const QString &path, const Response &response)
{
    m_responses.insert(path, response);
}

QUrl TestServer::address(const QString &path) const
{
    return QUrl(u"http://127.0.0.1:%1%2"_s.arg(serverPort()).arg(path));
}

void TestServer::answer(QTcpSocket *socket)
{
    QByteArray &received = m_received[socket];
    received += socket->readAll();
    if (!received.contains("\r\n\r\n"))
        return;
    const QList<QByteArray> requestLine = received.left(received.indexOf("\r\n")).split(' ');
    received.clear();
    const QString path = requestLine.size() > 1 ? QString::fromUtf8(requestLine.at(1)) : QString();
    ++m_requests[path];
    const Response response =
        m_responses.value(path, Response{404, "<html><body>Not found</body></html>", true, -1});

    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " Status\r\n";
    head += "Content-Type: application/octet-stream\r\n";
    if (response.announceLength)
        head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    if (response.holdAfter >= 0) {
        socket->write(response.body.left(response.holdAfter));
        socket->flush();
    } else {
        socket->write(response.body);
        socket->disconnectFromHost();
    }
    Q_EMIT requested(path);
}

} // namespace tarnwick::test
