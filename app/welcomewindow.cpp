/*
 * Builds the welcome screen and turns clicks, menu choices and keys into calls on the functions
 * handed in as services, which do the real work. The recent files are fetched afresh on show into
 * a path list, and the list widget gets one row per path in the same order, so a row number is the
 * index of its path. Double click, menu and Return meet in openRow, which checks that index.
 * Return gets there through the event filter, because the list has the keyboard focus and would
 * handle the key first. A service left empty is skipped.
 */
#include "welcomewindow.h"

#include <masterdata/version.h>
#include "welcomechooseview.h"

#include <platform/userdefaults.h>
#include <resources/localizedstrings.h>

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

const QString displayWelcomeKey = u"display_welcome_page"_s;

QLabel *headerLabel(const QString &text, int pointSize, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPointSize(pointSize);
    font.setWeight(QFont::Thin);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

WelcomeWindow::WelcomeWindow(platform::UserDefaults &defaults, Services services, QWidget *parent)
    : QWidget(parent)
    , m_defaults(defaults)
    , m_services(std::move(services))
{
    setWindowTitle(LocalizedStrings::lookup(u"general.app_name"_s));
    QPalette background = palette();
    background.setColor(QPalette::Window, Qt::white);
    setPalette(background);
    // Qt paints a child widget's palette background only with this on; the recent area below needs
    // it too.
    setAutoFillBackground(true);

    auto *choices = new QVBoxLayout;
    auto *logo = new QLabel(this);
    logo->setPixmap(QPixmap(u":/assets/logo.png"_s).scaledToHeight(160, Qt::SmoothTransformation));
    logo->setAlignment(Qt::AlignCenter);
    logo->setFixedHeight(160);
    choices->addWidget(logo);
    choices->addWidget(
        headerLabel(LocalizedStrings::lookup(u"welcome.welcome_to_app"_s), 25, this));
    choices->addWidget(
        headerLabel(LocalizedStrings::formatValue(u"welcome.version"_s, appVersion()), 14, this));

    // The key is a prefix for two texts: "welcome.create_new" looks up "welcome.create_new.title"
    // and "welcome.create_new.details".
    const auto makeTile = [this, choices](const char *key, const QString &icon,
                                          std::function<void()> action) {
        auto *tile = new WelcomeChooseView(this);
        const QString base = QString::fromLatin1(key);
        tile->setTitle(LocalizedStrings::lookup(base + u".title"_s));
        tile->setDetails(LocalizedStrings::lookup(base + u".details"_s));
        tile->setIcon(QPixmap(icon));
        tile->setAction(std::move(action));
        tile->setMinimumHeight(60);
        choices->addWidget(tile);
        return tile;
    };
    // Each choice closes the window first: the dialogs it leads to stand on their own.
    m_createNew = makeTile("welcome.create_new", u":/assets/NewPayment.png"_s, [this] {
        close();
        if (m_services.newDocument)
            m_services.newDocument();
    });
    m_openExisting = makeTile("welcome.load_existed", u":/assets/list_ok.png"_s, [this] {
        close();
        if (m_services.openExistingDocument)
            m_services.openExistingDocument();
    });
    m_loadOld = makeTile("welcome.load_old", u":/assets/ArchiveGroup.png"_s, [this] {
        if (m_services.loadOld)
            m_services.loadOld();
        close();
    });
    choices->addStretch(1);
    m_displayThisWindow =
        new QCheckBox(LocalizedStrings::lookup(u"welcome.display_this_window"_s), this);
    // With no stored value the box starts checked. It is set before toggled is connected, so
    // building the window writes nothing to the defaults.
    m_displayThisWindow->setChecked(m_defaults.value<bool>(displayWelcomeKey).value_or(true));
    connect(m_displayThisWindow, &QCheckBox::toggled, this,
            [this](bool checked) { m_defaults.setValue(displayWelcomeKey, checked); });
    choices->addWidget(m_displayThisWindow);

    m_recentArea = new QWidget(this);
    QPalette listBackground = m_recentArea->palette();
    listBackground.setColor(QPalette::Window, QColor(247, 247, 247));
    m_recentArea->setPalette(listBackground);
    m_recentArea->setAutoFillBackground(true);
    auto *recentLayout = new QVBoxLayout(m_recentArea);
    m_list = new QListWidget(m_recentArea);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // Lets eventFilter see the list's focus and key events before the list does.
    m_list->installEventFilter(this);
    recentLayout->addWidget(m_list);
    connect(m_list, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { openRow(m_list->row(item)); });

    m_listMenu = new QMenu(this);
    QAction *open = m_listMenu->addAction(LocalizedStrings::lookup(u"welcome.list_menu.open"_s));
    QAction *reveal =
        m_listMenu->addAction(LocalizedStrings::lookup(u"welcome.list_menu.show_in_finder"_s));
    connect(m_list, &QWidget::customContextMenuRequested, this, [this, open, reveal](QPoint at) {
        // A click below the last row finds no item, which gives row -1 and no menu.
        const int row = m_list->row(m_list->itemAt(at));
        if (row < 0)
            return;
        // The position is in the viewport's coordinates, hence the mapping through it. exec waits
        // for the choice and returns null when the menu is dismissed, so neither branch runs.
        QAction *chosen = m_listMenu->exec(m_list->viewport()->mapToGlobal(at));
        if (chosen == open)
            openFromMenu(row);
        else if (chosen == reveal)
            revealRow(row);
    });

    // The widths share 3 to 2; while the recent area is hidden the choices take the full width.
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(choices, 3);
    layout->addWidget(m_recentArea, 2);
    resize(800, 480);
}

QString WelcomeWindow::displayName(const QString &path)
{
    // cleanPath drops a trailing slash, which would otherwise leave an empty name:
    // "/docs/Book.v2.ext/" gives "Book.v2".
    return QFileInfo(QDir::cleanPath(path)).completeBaseName();
}

void WelcomeWindow::reloadRecentDocuments()
{
    // Paths and rows are replaced together to keep their indexes matched. Without the service the
    // list is empty and its area hidden.
    m_recentDocuments = m_services.recentDocuments ? m_services.recentDocuments() : QStringList();
    m_list->clear();
    for (const QString &path : std::as_const(m_recentDocuments)) {
        auto *item = new QListWidgetItem(displayName(path), m_list);
        item->setToolTip(path);
    }
    m_recentArea->setHidden(m_recentDocuments.isEmpty());
}

void WelcomeWindow::openRow(int row)
{
    if (row < 0 || row >= m_recentDocuments.size() || !m_services.openDocument)
        return;
    // The answer may come after the window is gone; the guarded pointer is then null and the
    // callback does nothing.
    const QPointer<WelcomeWindow> self(this);
    m_services.openDocument(m_recentDocuments.at(row), [self](bool opened) {
        if (opened && self)
            self->close();
    });
}

void WelcomeWindow::openFromMenu(int row)
{
    openRow(row);
    close();
}

void WelcomeWindow::revealRow(int row)
{
    if (row >= 0 && row < m_recentDocuments.size() && m_services.reveal)
        m_services.reveal(m_recentDocuments.at(row));
}

void WelcomeWindow::showEvent(QShowEvent *event)
{
    reloadRecentDocuments();
    QWidget::showEvent(event);
}

void WelcomeWindow::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A current row that is not selected does not open. Return is consumed even then.
        if (m_list->currentRow() >= 0 && m_list->currentItem()->isSelected())
            openRow(m_list->currentRow());
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

bool WelcomeWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Reached by the keyboard, the list shows a current row but selects none, so Return would
    // open nothing the user could see as chosen: the current row becomes the chosen one.
    if (watched == m_list && event->type() == QEvent::FocusIn && m_list->count() > 0 &&
        m_list->selectedItems().isEmpty()) {
        // Focus by mouse is left alone, since the click picks its own row. For keyboard focus, a
        // current row of -1 becomes 0, the first row; the count check above guarantees that it
        // exists.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
            reason == Qt::ShortcutFocusReason)
            m_list->setCurrentRow(std::max(m_list->currentRow(), 0),
                                  QItemSelectionModel::ClearAndSelect);
    }
    // The list would take Return for itself.
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Calls the window's own handler directly, and returning true then keeps the key from
            // the list.
            keyPressEvent(const_cast<QKeyEvent *>(key));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tarnwick
