#include "userdefaults.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSettings>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace tarnwick::platform {

namespace {

constexpr quint32 fileMagic = 0x54575544; // "TWUD"
constexpr quint32 fileVersion = 1;

// QSettings reads '/' as a group separator and drops leading, trailing and doubled ones, so the
// keys it sees are percent-encoded; the file itself holds them verbatim. "%" alone is no
// encoding of anything else and stands for the empty key.
QString encodedKey(const QString &key)
{
    if (key.isEmpty())
        return u"%"_s;
    return QString::fromLatin1(key.toUtf8().toPercentEncoding());
}

QString decodedKey(const QString &key)
{
    if (key == u"%")
        return {};
    return QString::fromUtf8(QByteArray::fromPercentEncoding(key.toLatin1()));
}

bool readMap(QIODevice &device, QVariantMap &map)
{
    QDataStream in(&device);
    in.setVersion(QDataStream::Qt_6_4);
    quint32 magic = 0;
    quint32 version = 0;
    in >> magic >> version;
    if (in.status() != QDataStream::Ok || magic != fileMagic || version != fileVersion)
        return false;
    in >> map;
    return in.status() == QDataStream::Ok && in.atEnd();
}

// Keeps a file we cannot read beside the original under a name of its own, so that whatever it
// holds is not lost when the next change writes a new file.
bool moveAside(const QString &fileName)
{
    QString aside = fileName + u".unreadable"_s;
    for (int i = 2; QFileInfo::exists(aside); ++i)
        aside = fileName + u".unreadable-"_s + QString::number(i);
    if (QFile::rename(fileName, aside)) {
        qWarning("User defaults: the unreadable file was moved to %s", qUtf8Printable(aside));
        return true;
    }
    qWarning("User defaults: %s cannot be read nor moved aside", qUtf8Printable(fileName));
    return false;
}

bool readDefaults(QIODevice &device, QSettings::SettingsMap &map)
{
    QVariantMap stored;
    if (readMap(device, stored)) {
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            map.insert(encodedKey(it.key()), it.value());
        return true;
    }
    // QSettings has no way to keep a file it cannot read, so move it before it writes one.
    const auto *file = qobject_cast<QFile *>(&device);
    return file && moveAside(file->fileName());
}

bool writeDefaults(QIODevice &device, const QSettings::SettingsMap &map)
{
    QVariantMap stored;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        stored.insert(decodedKey(it.key()), it.value());
    QDataStream out(&device);
    out.setVersion(QDataStream::Qt_6_4);
    out << fileMagic << fileVersion << stored;
    return out.status() == QDataStream::Ok;
}

QSettings::Format defaultsFormat()
{
    static const QSettings::Format s_format =
        QSettings::registerFormat(u"defaults"_s, readDefaults, writeDefaults);
    return s_format;
}

} // namespace

UserDefaults &UserDefaults::standard()
{
    static UserDefaults s_defaults(
        QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + u"/userdefaults"_s);
    return s_defaults;
}

UserDefaults::UserDefaults(const QString &fileName, QObject *parent)
    : QObject(parent)
{
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    m_settings = new QSettings(fileName, defaultsFormat(), this);
    // QSettings writes changes from its thread's event loop; a worker thread may have none.
    const auto *application = QCoreApplication::instance();
    if (!parent && application && thread() != application->thread())
        moveToThread(application->thread());
}

UserDefaults::~UserDefaults() = default;

QString UserDefaults::fileName() const
{
    return m_settings->fileName();
}

QVariant UserDefaults::variant(const QString &key) const
{
    QMutexLocker locker(&m_mutex);
    return m_settings->value(encodedKey(key));
}

void UserDefaults::setVariant(const QString &key, const QVariant &value)
{
    {
        QMutexLocker locker(&m_mutex);
        m_settings->setValue(encodedKey(key), value);
    }
    Q_EMIT changed(key);
}

bool UserDefaults::contains(const QString &key) const
{
    QMutexLocker locker(&m_mutex);
    return m_settings->contains(encodedKey(key));
}

void UserDefaults::remove(const QString &key)
{
    {
        QMutexLocker locker(&m_mutex);
        if (!m_settings->contains(encodedKey(key)))
            return;
        m_settings->remove(encodedKey(key));
    }
    Q_EMIT changed(key);
}

Expected<void, UserDefaults::Error> UserDefaults::synchronize()
{
    QMutexLocker locker(&m_mutex);
    m_settings->sync();
    switch (m_settings->status()) {
    case QSettings::NoError:
        return {};
    case QSettings::AccessError:
        return Unexpected(Error::NotWritable);
    case QSettings::FormatError:
        return Unexpected(Error::Unreadable);
    }
    return {};
}

} // namespace tarnwick::platform
