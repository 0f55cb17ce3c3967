#include "ebankingbrowser.h"

#include <platform/userdefaults.h>

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

QString canonical(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}

/// The browsers offered by name, each found through its desktop entry.
const QStringList browserEntries = {
    u"firefox-esr.desktop"_s,        u"firefox.desktop"_s,
    u"chromium.desktop"_s,           u"google-chrome.desktop"_s,
    u"org.gnome.Epiphany.desktop"_s,
};

/// The desktop entry that opens web addresses by the user's settings ("firefox.desktop"); empty
/// when none is set.
QString defaultBrowserEntry()
{
    const QStringList folders =
        QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    for (const QString &folder : folders) {
        QFile file(folder + u"/mimeapps.list"_s);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        bool inDefaults = false;
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            if (line.startsWith(u'['))
                inDefaults = line == u"[Default Applications]"_s;
            else if (inDefaults && line.startsWith(u"x-scheme-handler/https="_s))
                return line.section(u'=', 1).section(u';', 0, 0).trimmed();
        }
    }
    return {};
}

} // namespace

void EbankingBrowser::rememberChosen(const QString &path)
{
    const QString program = canonical(path);
    if (program.isEmpty())
        return;
    platform::UserDefaults &defaults = platform::UserDefaults::standard();
    QStringList chosen = defaults.value<QStringList>(chosenKey).value_or(QStringList());
    if (chosen.contains(program))
        return;
    chosen.append(program);
    defaults.setValue(chosenKey, chosen);
}

QString EbankingBrowser::programFor(const QString &named)
{
    if (named.isEmpty())
        return {};
    const QString program = canonical(named);
    const QFileInfo info(program);
    if (program.isEmpty() || !info.isFile() || !info.isExecutable())
        return {};
    const QStringList chosen =
        platform::UserDefaults::standard().value<QStringList>(chosenKey).value_or(QStringList());
    return chosen.contains(program) ? program : QString();
}

QList<EbankingBrowser::Installed> EbankingBrowser::installedBrowsers()
{
    const QString defaultEntry = defaultBrowserEntry();
    QStringList entries = browserEntries;
    if (!defaultEntry.isEmpty() && !entries.contains(defaultEntry))
        entries.append(defaultEntry);
    QList<Installed> installed;
    for (const QString &entry : std::as_const(entries)) {
        const QString path = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, entry);
        if (!path.isEmpty())
            installed.append({displayName(path), path, entry == defaultEntry});
    }
    return installed;
}

QString EbankingBrowser::displayName(const QString &path)
{
    QFile file(path);
    if (path.endsWith(u".desktop"_s) && file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        bool inEntry = false;
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            if (line.startsWith(u'['))
                inEntry = line == u"[Desktop Entry]"_s;
            else if (inEntry && line.startsWith(u"Name="_s))
                return line.mid(5);
        }
    }
    return QFileInfo(path).fileName();
}

} // namespace tarnwick
