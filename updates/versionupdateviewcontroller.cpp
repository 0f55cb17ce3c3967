#include "versionupdateviewcontroller.h"

#include <masterdata/appversionchecker.h>
#include <masterdata/urldownloader.h>

#include <masterdata/version.h>
#include <platform/userdefaults.h>
#include <resources/localizedstrings.h>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

/// Release notes come from outside: they show as text with their links and load nothing else,
/// neither images nor style sheets nor local files.
class ReleaseNotesBrowser final : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;

    QVariant loadResource(int, const QUrl &) override { return {}; }
};

bool isWebAddress(const QUrl &address)
{
    const QString scheme = address.scheme().toLower();
    return scheme == u"http"_s || scheme == u"https"_s;
}

} // namespace

VersionUpdateViewController::VersionUpdateViewController(platform::UserDefaults &defaults,
                                                         QWidget *parent)
    : QWidget(parent)
    , m_defaults(defaults)
    , m_openUrl([](const QUrl &address) { return QDesktopServices::openUrl(address); })
    , m_installedVersion(appVersion())
{
    auto *layout = new QVBoxLayout(this);
    m_title = new QLabel(LocalizedStrings::updateAppTitle(), this);
    QFont font = m_title->font();
    font.setBold(true);
    m_title->setFont(font);
    layout->addWidget(m_title);
    m_details = new QLabel(this);
    m_details->setWordWrap(true);
    layout->addWidget(m_details);

    m_releaseNotesViewContainer = new QWidget(this);
    auto *notesLayout = new QVBoxLayout(m_releaseNotesViewContainer);
    notesLayout->setContentsMargins(0, 0, 0, 0);
    m_releaseNotes = new QLabel(LocalizedStrings::updateAppReleaseNotes(), this);
    notesLayout->addWidget(m_releaseNotes);
    m_indicator = new QProgressBar(m_releaseNotesViewContainer);
    m_indicator->setRange(0, 0);
    m_indicator->setTextVisible(false);
    m_indicator->hide();
    notesLayout->addWidget(m_indicator);
    auto *browser = new ReleaseNotesBrowser(m_releaseNotesViewContainer);
    browser->setOpenLinks(false);
    browser->setOpenExternalLinks(false);
    m_releaseNotesView = browser;
    notesLayout->addWidget(m_releaseNotesView, 1);
    layout->addWidget(m_releaseNotesViewContainer, 1);

    auto *buttons = new QHBoxLayout;
    m_skip = new QPushButton(LocalizedStrings::updateAppBtnSkip(), this);
    m_later = new QPushButton(LocalizedStrings::updateAppBtnLater(), this);
    m_next = new QPushButton(LocalizedStrings::updateAppBtnInstall(), this);
    buttons->addWidget(m_skip);
    buttons->addStretch();
    buttons->addWidget(m_later);
    buttons->addWidget(m_next);
    layout->addLayout(buttons);

    connect(m_releaseNotesView, &QTextBrowser::anchorClicked, this,
            [this](const QUrl &address) { openLink(address); });
    connect(m_skip, &QPushButton::clicked, this, [this] { skipThisVersion(); });
    connect(m_later, &QPushButton::clicked, this, [this] { remindMeLater(); });
    connect(m_next, &QPushButton::clicked, this, [this] {
        if (m_appcastItem && m_appcastItem->isInformationOnlyUpdate)
            openInfoURL();
        else
            installUpdate();
    });
}

VersionUpdateViewController::~VersionUpdateViewController() = default;

void VersionUpdateViewController::setAppcastItem(const AppUpdateItem &item)
{
    m_appcastItem = item;
    configure();
}

void VersionUpdateViewController::setReleaseNotesDownloader(std::shared_ptr<Downloader> downloader)
{
    m_downloader = std::move(downloader);
}

void VersionUpdateViewController::setInstalledVersion(const QString &version, const QString &build)
{
    m_installedVersion = version;
    m_installedBuild = build;
    if (m_appcastItem)
        configure();
}

bool VersionUpdateViewController::hasReleaseNotes() const
{
    if (!m_appcastItem)
        return false;
    return !m_appcastItem->itemDescription.trimmed().isEmpty() ||
           !m_appcastItem->releaseNotesURL.isEmpty();
}

void VersionUpdateViewController::configure()
{
    if (!m_appcastItem)
        return;
    const AppUpdateItem &item = *m_appcastItem;
    m_next->setText(item.isInformationOnlyUpdate ? LocalizedStrings::updateAppBtnLearnMore()
                                                 : LocalizedStrings::updateAppBtnInstall());
    m_next->setDefault(!item.isInformationOnlyUpdate);
    m_next->setAutoDefault(!item.isInformationOnlyUpdate);

    if (hasReleaseNotes()) {
        m_releaseNotesViewContainer->show();
        loadReleaseNotes();
    } else {
        ++m_load;
        m_releaseNotesViewContainer->hide();
    }

    QString offered = item.displayVersionString;
    QString installed = m_installedVersion;
    // The same text on both sides: the builds tell them apart.
    if (offered == installed) {
        if (!item.versionString.isEmpty())
            offered += u" ("_s + item.versionString + u')';
        if (!m_installedBuild.isEmpty())
            installed += u" ("_s + m_installedBuild + u')';
    }
    m_details->setText(item.isInformationOnlyUpdate
                           ? LocalizedStrings::updateAppDetailsInfoUpd(offered, installed)
                           : LocalizedStrings::updateAppDetails(offered, installed));
    m_skip->setEnabled(!item.isCriticalUpdate);
}

void VersionUpdateViewController::loadReleaseNotes()
{
    const quint64 load = ++m_load;
    m_isLoadingFinished = false;
    m_indicator->show();
    m_releaseNotesView->clear();
    const AppUpdateItem &item = *m_appcastItem;
    if (item.releaseNotesURL.isEmpty()) {
        showReleaseNotes(item.itemDescription);
        return;
    }
    if (!m_downloader)
        m_downloader = std::make_shared<URLDownloader>();
    const QPointer<VersionUpdateViewController> self(this);
    auto deliver = [self, load](std::function<void(VersionUpdateViewController &)> show) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, load, show = std::move(show)] {
                if (self && self->m_load == load)
                    show(*self);
            },
            Qt::QueuedConnection);
    };
    m_downloader->download(
        item.releaseNotesURL, maximumNotesSize, {}, [deliver](platform::Result<QString> file) {
            // A page that did not come, or came too large, is said so in place of the notes.
            if (!file) {
                const QString detail = file.error().info.value(u"description"_s).toString();
                deliver([detail](VersionUpdateViewController &controller) {
                    controller.showReleaseNotesFailure(detail);
                });
                return;
            }
            QFile opened(*file);
            if (!opened.open(QIODevice::ReadOnly) || opened.size() > maximumNotesSize) {
                deliver([](VersionUpdateViewController &controller) {
                    controller.showReleaseNotesFailure(QString());
                });
                return;
            }
            const QString html = QString::fromUtf8(opened.readAll());
            deliver([html](VersionUpdateViewController &controller) {
                controller.showReleaseNotes(html);
            });
        });
}

void VersionUpdateViewController::showReleaseNotes(const QString &html)
{
    m_releaseNotesView->setHtml(html);
    m_isLoadingFinished = true;
    m_indicator->hide();
}

void VersionUpdateViewController::showReleaseNotesFailure(const QString &detail)
{
    QString text = LocalizedStrings::lookup(u"update_app.release_notes_unavailable"_s);
    if (!detail.isEmpty())
        text += u"\n\n"_s + detail;
    m_releaseNotesView->setPlainText(text);
    m_isLoadingFinished = true;
    m_indicator->hide();
}

void VersionUpdateViewController::openLink(const QUrl &address)
{
    // Before the notes have loaded nothing but their own loading happens in the view.
    if (!m_isLoadingFinished || !isWebAddress(address))
        return;
    m_openUrl(address);
}

void VersionUpdateViewController::choose()
{
    m_isSelected = true;
    if (m_delegate)
        m_delegate->versionUpdateDidFinish(*this);
}

void VersionUpdateViewController::skipThisVersion()
{
    AppVersionChecker::setSkippedVersion(m_defaults,
                                         m_appcastItem ? m_appcastItem->versionString : QString());
    choose();
}

void VersionUpdateViewController::remindMeLater()
{
    choose();
}

void VersionUpdateViewController::installUpdate()
{
    // Nothing downloaded is run here: the version's page opens in the browser, where the user
    // downloads it, and the start goes on.
    if (m_appcastItem && isWebAddress(m_appcastItem->infoURL))
        m_openUrl(m_appcastItem->infoURL);
    choose();
}

void VersionUpdateViewController::openInfoURL()
{
    if (m_appcastItem && isWebAddress(m_appcastItem->infoURL))
        m_openUrl(m_appcastItem->infoURL);
    choose();
}

bool VersionUpdateViewController::windowShouldClose()
{
    if (!m_isSelected)
        choose();
    return true;
}

} // namespace tarnwick
