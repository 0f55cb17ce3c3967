/*
 * Serves canned HTTP answers on a local port and makes gzip bodies for them. Each socket's bytes
 * are gathered until the request head is complete; then the path is counted, its response looked
 * up and sent whole, held back, trickled or withheld. The signal for a request comes after the
 * count is raised and the answer, if there is one, is written or begun. Everything runs on the
 * server's event loop, so a test has to keep that loop running.
 */
#include "testserver.h"

#include <QTimer>

#include <zlib.h>

using namespace Qt::StringLiterals;

namespace tarnwick::test {

TestServer::TestServer(QObject *parent)
    : QTcpServer(parent)
{
    // Port 0 lets the system pick a free port, so servers can run side by side; address() reads
    // the chosen one.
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
    // A head may arrive in several pieces, so each socket keeps its own buffer until the blank
    // line. From "GET /a HTTP/1.1" the second word, "/a", becomes the path.
    QByteArray &received = m_received[socket];
    received += socket->readAll();
    if (!received.contains("\r\n\r\n"))
        return;
    const QList<QByteArray> requestLine = received.left(received.indexOf("\r\n")).split(' ');
    received.clear();
    const QString path = requestLine.size() > 1 ? QString::fromUtf8(requestLine.at(1)) : QString();
    ++m_requests[path];
    // A path without a response gets a 404, which is counted and announced like the others.
    const Response response =
        m_responses.value(path, Response{404, "<html><body>Not found</body></html>", true, -1});
    if (response.silent) {
        Q_EMIT requested(path);
        return;
    }

    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " Status\r\n";
    head += "Content-Type: application/octet-stream\r\n";
    if (!response.contentEncoding.isEmpty())
        head += "Content-Encoding: " + response.contentEncoding + "\r\n";
    if (response.announceLength)
        head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    // Trickling takes precedence over holding when a response sets both.
    if (response.trickleMilliseconds >= 0) {
        trickle(socket, response.body, response.trickleMilliseconds);
    } else if (response.holdAfter >= 0) {
        // The head still announces the full length: with a body of 100 bytes and holdAfter 10, the
        // client waits for 90 more.
        socket->write(response.body.left(response.holdAfter));
        socket->flush();
    } else {
        socket->write(response.body);
        socket->disconnectFromHost();
    }
    Q_EMIT requested(path);
}

void TestServer::trickle(QTcpSocket *socket, const QByteArray &body, int interval)
{
    // The timer belongs to the socket and ends with it. The position is shared because the lambda
    // cannot change its own copies.
    auto *timer = new QTimer(socket);
    auto sent = std::make_shared<qsizetype>(0);
    connect(timer, &QTimer::timeout, socket, [socket, body, sent] {
        socket->write(*sent < body.size() ? body.mid(*sent, 1) : QByteArray(" "));
        ++*sent;
    });
    timer->start(interval);
}

namespace {

QByteArray deflateGzip(qint64 size, const QByteArray &data)
{
    z_stream stream{};
    // 16 + 15: a gzip header and trailer around the deflate stream.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + 15, 9, Z_DEFAULT_STRATEGY);
    const QByteArray zeros(1024 * 1024, '\0');
    QByteArray out;
    char buffer[64 * 1024];
    const auto feed = [&](const QByteArray &piece, int flush) {
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(piece.constData()));
        stream.avail_in = uInt(piece.size());
        // A full output buffer may mean that deflate has more to give, so it is called again until
        // some room is left.
        do {
            stream.next_out = reinterpret_cast<Bytef *>(buffer);
            stream.avail_out = sizeof buffer;
            deflate(&stream, flush);
            out.append(buffer, qsizetype(sizeof buffer - stream.avail_out));
        } while (stream.avail_out == 0);
    };
    // A negative size selects the data; any other size, zero included, selects that many zero
    // bytes.
    if (size < 0) {
        feed(data, Z_FINISH);
    } else {
        // For 2.5 MiB this feeds 1, 1 and 0.5 MiB; the remainder then drops below zero and ends
        // the loop.
        for (qint64 left = size; left > 0; left -= zeros.size())
            feed(zeros.left(qsizetype(std::min<qint64>(left, zeros.size()))), Z_NO_FLUSH);
        feed({}, Z_FINISH);
    }
    deflateEnd(&stream);
    return out;
}

} // namespace

QByteArray gzipOfZeros(qint64 size)
{
    return deflateGzip(size, {});
}

QByteArray gzip(const QByteArray &data)
{
    return deflateGzip(-1, data);
}

} // namespace tarnwick::test
