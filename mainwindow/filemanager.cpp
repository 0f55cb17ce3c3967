#include "filemanager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace tarnwick {

void revealInFileManager(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    QStringList urls;
    for (const QString &path : paths)
        urls.append(QUrl::fromLocalFile(path).toString());
    QDBusMessage call = QDBusMessage::createMethodCall(
        u"org.freedesktop.FileManager1"_s, u"/org/freedesktop/FileManager1"_s,
        u"org.freedesktop.FileManager1"_s, u"ShowItems"_s);
    call << urls << QString();
    // Without a file manager on the bus, its folder opens instead.
    if (!QDBusConnection::sessionBus().isConnected() || !QDBusConnection::sessionBus().send(call))
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(paths.first()).path()));
}

} // namespace tarnwick
