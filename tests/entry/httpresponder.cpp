/*
 * Answers HTTPS requests on the loopback address for tests. The constructor sets up the
 * certificate, starts listening and connects each accepted socket to read(), which gathers bytes
 * per socket until a whole request is there. It then records the request, calls the handler and
 * writes the reply, all within the same call, so the handler already finds the request in
 * requests().
 */
#include "httpresponder.h"

#include <support/testcertificate.h>

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QTcpSocket>

using namespace Qt::StringLiterals;

namespace tarnwick::test {

HTTPResponder::HTTPResponder(Handler handler, QObject *parent)
    : QSslServer(parent)
    , m_handler(std::move(handler))
{
    const QSslCertificate certificate(QByteArray(testServerCertificate), QSsl::Pem);
    QSslConfiguration trusted = QSslConfiguration::defaultConfiguration();
    // The default configuration is shared by the whole process, so a second responder finds the
    // certificate there and leaves it alone.
    if (!trusted.caCertificates().contains(certificate)) {
        trusted.addCaCertificate(certificate);
        QSslConfiguration::setDefaultConfiguration(trusted);
    }
    QSslConfiguration served = QSslConfiguration::defaultConfiguration();
    served.setLocalCertificate(certificate);
    served.setPrivateKey(QSslKey(QByteArray(testServerKey), QSsl::Ec, QSsl::Pem));
    served.setPeerVerifyMode(QSslSocket::VerifyNone);
    setSslConfiguration(served);
    // Port 0 lets the system pick a free port, which address() reads back through serverPort().
    listen(QHostAddress(u"127.0.0.1"_s), 0);
    // A connection is pending once its handshake is done, which the server says by this signal.
    connect(this, &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket *socket = nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            // The request may have come with the end of the handshake, before this connection.
            if (socket->bytesAvailable() > 0)
                read(socket);
        }
    });
}

QUrl HTTPResponder::address(const QString &pathAndQuery) const
{
    return QUrl(u"https://127.0.0.1:%1%2"_s.arg(serverPort()).arg(pathAndQuery));
}

void HTTPResponder::read(QTcpSocket *socket)
{
    // A request may arrive in pieces, so what came earlier is kept and the head is parsed anew on
    // each call.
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
    // With headEnd at 50 and a Content-Length of 10, this waits for 64 bytes; without that header,
    // the blank line completes the request.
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
        // Content-Length has already announced the whole body, so a client expecting a non-empty
        // one keeps waiting.
        socket->flush();
        return;
    }
    socket->write(reply.body);
    // Closes only after the pending bytes are written.
    socket->disconnectFromHost();
}

} // namespace tarnwick::test
