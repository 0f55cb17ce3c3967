#include "htmlviewcontroller.h"

#include <masterdata/version.h>

#include <platform/userdefaults.h>
#include <resources/localizedstrings.h>
#include <ui/frameautosave.h>
#include <ui/screenfit.h>
#include <ui/windowkeys.h>

#include <QFile>
#include <QLocale>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tarnwick {

HTMLViewController::HTMLViewController(QWidget *parent)
    : QWidget(parent)
    , m_view(new QTextBrowser(this))
{
    m_view->setOpenExternalLinks(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    resize(560, 480);
    // Shown as a window of its own (credits, release notes), Escape closes it.
    WindowKeys::install(this);
}

QString HTMLViewController::resourcePath(const QString &name, const QString &language)
{
    if (!language.isEmpty())
        if (const QString translated = u":/pages/"_s + name + u'.' + language + u".html"_s;
            QFile::exists(translated))
            return translated;
    return u":/pages/"_s + name + u".html"_s;
}

void HTMLViewController::setHtmlName(const QString &name)
{
    m_htmlName = name;
    loadContent();
}

void HTMLViewController::loadContent()
{
    if (!m_htmlName)
        return;
    const QUrl page(u"qrc"_s + resourcePath(*m_htmlName, LocalizedStrings::tableLanguage(
                                                             QLocale().uiLanguages())));
    if (m_view->source() == page)
        m_view->reload();
    else
        m_view->setSource(page);
}

CreditsViewController::CreditsViewController(QWidget *parent)
    : HTMLViewController(parent)
{
    setWindowTitle(LocalizedStrings::lookup(u"general.menu.help.credits"_s));
    setHtmlName(u"credits"_s);
}

VersionInfoViewController::VersionInfoViewController(QWidget *parent)
    : HTMLViewController(parent)
{
    setWindowTitle(LocalizedStrings::lookup(u"version_info.window_title"_s));
    setHtmlName(u"info"_s);
    platform::UserDefaults::standard().setValue(u"version_info.last_version"_s, appVersion());
}

namespace {

const QString releaseNotesFrame = u"release_notes."_s;

} // namespace

ReleaseNotesViewController::ReleaseNotesViewController(QWidget *parent)
    : HTMLViewController(parent)
{
    setWindowTitle(LocalizedStrings::lookup(u"general.menu.help.release_notes"_s));
    setHtmlName(u"ReleaseNotes"_s);
    restoreFrames(this, releaseNotesFrame);
}

void ReleaseNotesViewController::closeEvent(QCloseEvent *event)
{
    saveFrames(this, releaseNotesFrame);
    HTMLViewController::closeEvent(event);
}

AboutWindow::AboutWindow(QWidget *parent)
    : QWidget(parent)
{
    setWindowTitle(LocalizedStrings::lookup(u"general.menu.about"_s));
    auto *layout = new QVBoxLayout(this);
    auto *logo = new QLabel(this);
    logo->setPixmap(QPixmap(u":/assets/logo.png"_s).scaledToHeight(96, Qt::SmoothTransformation));
    logo->setAlignment(Qt::AlignCenter);
    layout->addWidget(logo);
    for (const QString &text : {LocalizedStrings::lookup(u"about.app_name"_s),
                                LocalizedStrings::formatValue(u"about.version"_s, appVersion()),
                                LocalizedStrings::lookup(u"about.information"_s)}) {
        auto *label = new QLabel(text, this);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    auto *credits = new QPushButton(LocalizedStrings::lookup(u"general.menu.help.credits"_s), this);
    connect(credits, &QPushButton::clicked, this, [] {
        auto *page = new CreditsViewController;
        page->setAttribute(Qt::WA_DeleteOnClose);
        page->show();
    });
    layout->addWidget(credits, 0, Qt::AlignCenter);
    WindowKeys::install(this);
    keepOnScreen(this);
}

} // namespace tarnwick
