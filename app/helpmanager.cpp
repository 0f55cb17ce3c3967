#include "helpmanager.h"

#include <platform/userdefaults.h>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>

using namespace Qt::StringLiterals;

namespace tarnwick {

HelpManager::HelpManager(const platform::UserDefaults &defaults, UrlOpener openUrl)
    : m_defaults(defaults)
    , m_openUrl(std::move(openUrl))
{}

HelpManager &HelpManager::shared()
{
    static HelpManager manager(platform::UserDefaults::standard(), [](const QUrl &address) {
        return QDesktopServices::openUrl(address);
    });
    return manager;
}

QString HelpManager::bookNameKey()
{
    return u"help.book_name"_s;
}

std::optional<QUrl> HelpManager::anchorAddress(const QString &anchor) const
{
    const QString name = m_defaults.value<QString>(bookNameKey()).value_or(QString());
    if (name.isEmpty())
        return std::nullopt;
    const QString path = QDir::isAbsolutePath(name)
                             ? name
                             : QDir(QCoreApplication::applicationDirPath()).filePath(name);
    QUrl address = QUrl::fromLocalFile(QDir::cleanPath(path));
    if (!anchor.isEmpty())
        address.setFragment(anchor);
    return address;
}

void HelpManager::openHelpAnchor(const QString &anchor) const
{
    const std::optional<QUrl> address = anchorAddress(anchor);
    if (!address || !m_openUrl)
        return;
    if (!m_openUrl(*address))
        qWarning("The help page %s could not be opened", qUtf8Printable(address->toString()));
}

} // namespace tarnwick
