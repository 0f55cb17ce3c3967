#include "helpwindow.h"

#include "screenfit.h"
#include "windowkeys.h"

#include <resources/localizedstrings.h>

#include <QAction>
#include <QStyle>
#include <QTextBrowser>
#include <QToolBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tarnwick {

HelpWindow::HelpWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_browser(new QTextBrowser(this))
{
    setWindowTitle(LocalizedStrings::lookup(u"general.menu.help.tarnwick_help"_s));
    m_browser->setOpenExternalLinks(true);
    auto *toolbar = new QToolBar(this);
    QAction *back = toolbar->addAction(style()->standardIcon(QStyle::SP_ArrowBack), QString());
    QAction *forward =
        toolbar->addAction(style()->standardIcon(QStyle::SP_ArrowForward), QString());
    QAction *home = toolbar->addAction(style()->standardIcon(QStyle::SP_DirHomeIcon), QString());
    back->setEnabled(false);
    forward->setEnabled(false);
    connect(back, &QAction::triggered, m_browser, &QTextBrowser::backward);
    connect(forward, &QAction::triggered, m_browser, &QTextBrowser::forward);
    connect(home, &QAction::triggered, m_browser, &QTextBrowser::home);
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
    connect(m_browser, &QTextBrowser::sourceChanged, this, [this] {
        if (const QString title = m_browser->documentTitle(); !title.isEmpty())
            setWindowTitle(title);
    });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar);
    layout->addWidget(m_browser);
    resize(720, 640);
    WindowKeys::install(this);
    keepOnScreen(this);
}

void HelpWindow::showPage(const QUrl &address)
{
    m_browser->setSource(address);
}

} // namespace tarnwick
