#include "httpresponder.h"

#include <QTcpSocket>

using namespace Qt::StringLiterals;

namespace tarnwick::test {

HTTPResponder::HTTPResponder(Handler handler, QObject *parent)
    : QTcpServer(parent)
    , m_handler(std::move(handler))
{
    listen(QHostAddress(u"127.0.0.1"_s), 0);
    connect(this, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        }
    });
}

QUrl HTTPResponder::address(const QString &pathAndQuery) const
{
    return QUrl(u"http://127.0.0.1:%1%2"_s.arg(serverPort()).arg(pathAndQuery));
}

void HTTPResponder::read(QTcpSocket *socket)
{
    QByteArray &received = m_received[socket];
    received += socket->readAll();
    const qsizetype headEnd = received.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;
    const QList<QByteArray> lines = received.left(headEnd).split('\n');
    qsizetype length = 0;
    QByteArray contentType;
    for (const QByteArray &line : lines) {
        if (line.toLower().startsWith("content-length:"))
            length = line.mid(15).trimmed().toLongLong();
        if (line.toLower().startsWith("content-type:"))
            contentType = line.mid(13).trimmed();
    }
    if (received.size() < headEnd + 4 + length)
        return;
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    Request request{requestLine.value(0), requestLine.value(1), received.mid(headEnd + 4, length),
                    contentType};
    received.clear();
    m_requests.append(request);
    const Reply reply = m_handler(request);

    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " Answer\r\n";
    head += "Content-Type: " + reply.contentType + "\r\n";
    head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    if (!reply.location.isEmpty())
        head += "Location: " + reply.location + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    if (reply.stall) {
        socket->flush();
        return;
    }
    socket->write(reply.body);
    socket->disconnectFromHost();
}

} // namespace tarnwick::test
