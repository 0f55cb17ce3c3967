#include "helpmanager.h"

#include "helpwindow.h"

#include <platform/userdefaults.h>
#include <resources/localizedstrings.h>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLocale>
#include <QPointer>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

const QString startPage = u"index.html"_s;

// The page of the book folder that names \a anchor as an element's id or a link target.
std::optional<QString> pageWithAnchor(const QString &folder, const QString &anchor)
{
    const QRegularExpression target(
        u"\\b(?:id|name)\\s*=\\s*\"%1\""_s.arg(QRegularExpression::escape(anchor)));
    QDirIterator pages(folder, {u"*.html"_s}, QDir::Files);
    QStringList names;
    while (pages.hasNext())
        names.append(pages.next());
    // In name order, so that an anchor found twice always leads to the same page.
    names.sort();
    for (const QString &path : std::as_const(names)) {
        QFile page(path);
        if (page.open(QIODevice::ReadOnly) &&
            target.match(QString::fromUtf8(page.readAll())).hasMatch())
            return QFileInfo(path).fileName();
    }
    return std::nullopt;
}

QUrl resourceUrl(const QString &path)
{
    // ":/help/en/index.html" -> "qrc:/help/en/index.html"
    return QUrl(u"qrc"_s + path);
}

} // namespace

HelpManager::HelpManager(const platform::UserDefaults &defaults, UrlOpener openUrl,
                         BookViewer showInHelpWindow)
    : m_defaults(defaults)
    , m_openUrl(std::move(openUrl))
    , m_showInHelpWindow(std::move(showInHelpWindow))
{}

HelpManager &HelpManager::shared()
{
    static HelpManager manager(
        platform::UserDefaults::standard(),
        [](const QUrl &address) { return QDesktopServices::openUrl(address); },
        [](const QUrl &address) {
            // One help window for the whole program: a second request shows the same one.
            static QPointer<HelpWindow> window;
            if (!window) {
                window = new HelpWindow;
                window->setAttribute(Qt::WA_DeleteOnClose);
            }
            window->showPage(address);
            window->show();
            window->raise();
            window->activateWindow();
        });
    return manager;
}

QString HelpManager::bookNameKey()
{
    return u"help.book_name"_s;
}

QString HelpManager::bundledBookFolder(const QString &language)
{
    return language == u"de"_s ? u":/help/de"_s : u":/help/en"_s;
}

QString HelpManager::language() const
{
    if (!m_language.isEmpty())
        return m_language;
    return LocalizedStrings::tableLanguage(QLocale().uiLanguages());
}

std::optional<QString> HelpManager::namedBook() const
{
    const QString name = m_defaults.value<QString>(bookNameKey()).value_or(QString());
    if (name.isEmpty())
        return std::nullopt;
    const QString path = QDir::isAbsolutePath(name)
                             ? name
                             : QDir(QCoreApplication::applicationDirPath()).filePath(name);
    return QDir::cleanPath(path);
}

QUrl HelpManager::anchorAddress(const QString &anchor) const
{
    if (const std::optional<QString> book = namedBook()) {
        QUrl address = QUrl::fromLocalFile(*book);
        if (!anchor.isEmpty())
            address.setFragment(anchor);
        return address;
    }
    const QString folder = bundledBookFolder(language());
    if (anchor.isEmpty())
        return resourceUrl(folder + u'/' + startPage);
    const std::optional<QString> page = pageWithAnchor(folder, anchor);
    if (!page) {
        qWarning("The help book has no topic \"%s\"", qUtf8Printable(anchor));
        return resourceUrl(folder + u'/' + startPage);
    }
    QUrl address = resourceUrl(folder + u'/' + *page);
    address.setFragment(anchor);
    return address;
}

void HelpManager::openHelpAnchor(const QString &anchor) const
{
    const QUrl address = anchorAddress(anchor);
    if (address.scheme() == u"qrc"_s) {
        if (m_showInHelpWindow)
            m_showInHelpWindow(address);
        return;
    }
    if (m_openUrl && !m_openUrl(address))
        qWarning("The help page %s could not be opened", qUtf8Printable(address.toString()));
}

} // namespace tarnwick
