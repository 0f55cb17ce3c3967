/*
 * Builds a menu bar from one static table and routes each item, known by its string name, to
 * whatever answers for it. MenuDispatcher asks the window target first, then the active target,
 * and falls back to its own full-screen handling and the application actions when neither knows
 * the name. A menu is refreshed through the dispatcher as it opens, its items are switched on
 * again as it closes, and a triggered item is validated once more before it is performed. The
 * connections hold the dispatcher by reference, so it has to outlive the menu bars made with it.
 */
#include "menufactory.h"

#include <resources/localizedstrings.h>

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

// The menu's own title of an item, for when its target stops naming it.
constexpr const char *plainTitleProperty = "tarnwickPlainTitle";

} // namespace

// The order of the checks decides: tag 99 without a valid account gives false, because the account
// is tested first. With a valid account, tag 99 gives true even when inherited is false, while tag
// 0 returns inherited unchanged.
bool validateDocumentItem(bool isValidAccount, int tag, bool inherited)
{
    if (!isValidAccount)
        return false;
    if (tag == windowItemTag)
        return true;
    return inherited;
}

QString undoItemTitle(bool redo, const QString &stepName)
{
    // Without a step name a different key is looked up, so the title is not formatted around an
    // empty value.
    if (stepName.isEmpty())
        return LocalizedStrings::lookup(redo ? u"general.menu.edit.redo"_s
                                             : u"general.menu.edit.undo"_s);
    return LocalizedStrings::formatValue(
        redo ? u"general.menu.edit.redo_action"_s : u"general.menu.edit.undo_action"_s, stepName);
}

void MenuDispatcher::setApplicationAction(const QString &item, std::function<void()> action)
{
    // A second action for the same item replaces the first, since the hash holds one value per
    // key.
    m_applicationActions.insert(item, std::move(action));
}

void MenuDispatcher::setActiveTarget(std::function<MenuTarget *()> activeTarget)
{
    // The function is kept, not its result: it runs again for each request, so the answer can
    // follow a change of window. An unset function and a null result both count as no target.
    m_activeTarget = std::move(activeTarget);
}

void MenuDispatcher::setWindowTarget(std::function<MenuTarget *()> windowTarget)
{
    m_windowTarget = std::move(windowTarget);
}

// Runs the item in the first place that accepts it and ignores a name nobody knows. It does not
// check whether the item is enabled: the connection in makeMenuBar calls validate first, and any
// other caller that needs the check makes it itself.
void MenuDispatcher::perform(const QString &item) const
{
    for (const auto *source : {&m_windowTarget, &m_activeTarget}) {
        // Calling an empty std::function throws, hence the test before the call. A target that
        // returns false lets the search go on to the next source; one that returns true ends it,
        // so that a second taker does not run the item again.
        if (MenuTarget *target = *source ? (*source)() : nullptr; target && target->perform(item))
            return;
    }
    // The exclusive or flips just the full-screen bit: a maximized window becomes maximized and
    // full screen, and the next time it is plainly maximized again.
    if (item == MenuFactory::fullScreenItem) {
        if (QWidget *window = QApplication::activeWindow())
            window->setWindowState(window->windowState() ^ Qt::WindowFullScreen);
        // Returns even without an active window, so an application action stored under this name
        // is not reached.
        return;
    }
    if (const auto action = m_applicationActions.constFind(item);
        action != m_applicationActions.cend() && *action)
        (*action)();
}

bool MenuDispatcher::validate(const QString &item, int tag) const
{
    for (const auto *source : {&m_windowTarget, &m_activeTarget}) {
        if (MenuTarget *target = *source ? (*source)() : nullptr) {
            // The condition tests whether there is an answer, not whether it is true. A window
            // target that says false therefore disables the item even if the document would allow
            // it; an empty optional passes the question on.
            if (const auto answer = target->validate(item, tag))
                return *answer;
        }
    }
    if (item == MenuFactory::fullScreenItem)
        return QApplication::activeWindow() != nullptr;
    // An item that no target answers and no application action covers ends up disabled.
    return m_applicationActions.contains(item);
}

std::optional<QString> MenuDispatcher::title(const QString &item) const
{
    for (const auto *source : {&m_windowTarget, &m_activeTarget}) {
        if (MenuTarget *target = *source ? (*source)() : nullptr) {
            if (auto answer = target->title(item))
                return answer;
        }
    }
    if (item == MenuFactory::fullScreenItem) {
        // With no active window the title offers to enter full screen, while validate disables the
        // item unless a target answers for it.
        const QWidget *window = QApplication::activeWindow();
        return LocalizedStrings::lookup(window && window->isFullScreen()
                                            ? u"general.menu.view.exit_full_screen"_s
                                            : u"general.menu.view.enter_full_screen"_s);
    }
    return std::nullopt;
}

QString MenuDispatcher::disabledReason(const QString &item) const
{
    for (const auto *source : {&m_windowTarget, &m_activeTarget}) {
        if (MenuTarget *target = *source ? (*source)() : nullptr) {
            // An empty string plays the part of the empty optional here and leads to the next
            // source. Nothing follows the targets, so an item that is disabled for want of any
            // answer has no reason to show.
            if (QString reason = target->disabledReason(item); !reason.isEmpty())
                return reason;
        }
    }
    return {};
}

void MenuDispatcher::validate(QMenu &menu) const
{
    for (QAction *action : menu.actions()) {
        // The action of a submenu carries neither an item name nor a tag, so validating it would
        // ask about an empty name. Skipping it leaves the recent files submenu as it is.
        if (action->isSeparator() || action->menu())
            continue;
        const QString item = action->objectName();
        // makeMenuBar stores the tag in the action's data; an action without data reads as tag 0.
        const bool enabled = validate(item, action->data().toInt());
        action->setEnabled(enabled);
        // When there is no title for the item, the stored one is put back. Otherwise "Undo Delete
        // Payments" would stay on the item after the step or the document it came from is gone.
        if (const std::optional<QString> title = this->title(item))
            action->setText(*title);
        else if (const QVariant plain = action->property(plainTitleProperty); plain.isValid())
            action->setText(plain.toString());
        // An enabled item gets an empty reason, which also wipes one left from an earlier opening.
        const QString reason = enabled ? QString() : disabledReason(item);
        // An empty tool tip falls back to the item's text.
        action->setToolTip(reason);
    }
}

// The table holds keys, not translated titles, so it can be built once while makeMenuBar looks the
// titles up anew for each bar. It is built on the first call, which is also when the standard keys
// turn into the platform's sequences. An item's name has to match the one that targets and
// application actions use for it.
const QList<MenuFactory::Menu> &MenuFactory::menus()
{
    const auto item = [](const char *name, const char *key, int tag = 0,
                         QKeySequence shortcut = {}) {
        return Item{QString::fromLatin1(name), QString::fromLatin1(key), tag, shortcut};
    };
    // Made with defaults, its name is empty and its tag 0: makeMenuBar adds a separator for it and
    // windowItems passes it over.
    const Item separator;
    static const QList<Menu> all = {
        {u"general.menu.file"_s,
         {item("newDocument", "general.menu.file.newDB", 0, QKeySequence::New),
          item("openDBManager", "general.menu.file.open_db_manager"),
          item("openDocument", "general.menu.file.open", 0, QKeySequence::Open),
          item("openRecent", "general.menu.file.open_recent"), separator,
          item("csvImportAction", "general.menu.file.import", windowItemTag), separator,
          item("closeDB", "general.menu.file.close_db"),
          item("performClose", "general.menu.file.close", 0, QKeySequence::Close),
          item("print", "general.menu.file.print", 0, QKeySequence::Print), separator,
          item("quit", "general.menu.quit", 0, QKeySequence::Quit)}},
        {u"general.menu.edit"_s,
         {item("undo", "general.menu.edit.undo", 0, QKeySequence::Undo),
          item("redo", "general.menu.edit.redo", 0, QKeySequence::Redo), separator,
          item("cut", "general.menu.edit.cut", 0, QKeySequence::Cut),
          item("copy", "general.menu.edit.copy", 0, QKeySequence::Copy),
          item("paste", "general.menu.edit.paste", 0, QKeySequence::Paste),
          item("delete", "general.menu.edit.delete"),
          item("selectAll", "general.menu.edit.select_all", 0, QKeySequence::SelectAll),
          item("find", "general.menu.edit.find", 0, QKeySequence::Find), separator,
          item("preferences", "general.menu.preferences", 0, QKeySequence::Preferences)}},
        {u"general.menu.view"_s,
         {item("toggleToolbar", "general.menu.view.show_toolbar"),
          item("customizeToolbar", "general.menu.view.customize_toolbar"),
          item("toggleSidebar", "general.menu.view.show_sidebar"),
          item("toggleFullScreen", "general.menu.view.enter_full_screen", 0,
               QKeySequence::FullScreen),
          separator, item("savePreset", "layout_presets.menu.save"),
          item("saveAlternatePreset", "layout_presets.menu.save_as"),
          item("showPresets", "layout_presets.menu.show_all", windowItemTag)}},
        {u"general.menu.payments"_s,
         {item("newPayment", "general.menu.file.new_payment", windowItemTag),
          item("duplicatePayment", "general.menu.payments.duplicate"),
          item("changeDate", "general.menu.payments.change_date"),
          item("restore", "general.menu.payments.restore_from_trash"),
          item("prepare", "general.menu.payments.prepare"), separator,
          item("showPayments", "general.menu.payments.show", windowItemTag), separator,
          item("qrImportSelectFile", "general.menu.payments.qr.select_file", windowItemTag),
          item("qrImportScanFromCamera", "general.menu.payments.qr.import_from_camera",
               windowItemTag)}},
        {u"general.menu.payment_files"_s,
         {item("showInFinder", "general.menu.payment_files.finder"),
          item("ebanking", "general.menu.payment_files.ebanking"),
          item("exportPaymentFile", "general.menu.payment_files.export"), separator,
          item("showPaymentInstructions", "general.menu.payment_files.show", windowItemTag)}},
        {u"general.menu.master_data"_s,
         {item("showPaymentTemplates", "general.menu.master_data.payment_templates", windowItemTag),
          item("showDebitAccounts", "general.menu.master_data.debit_accounts", windowItemTag),
          item("showTags", "general.menu.master_data.tags", windowItemTag),
          item("createSmartFolder", "general.menu.master_data.create_smart_folder")}},
        {u"general.menu.window"_s,
         {item("minimize", "general.menu.window.minimize"),
          item("zoom", "general.menu.window.zoom"),
          item("bringFront", "general.menu.window.bring_front")}},
        {u"general.menu.help"_s,
         {item("help", "general.menu.help.tarnwick_help", 0, QKeySequence::HelpContents),
          item("releaseNotes", "general.menu.help.release_notes"),
          item("about_version", "general.menu.help.about_version"),
          item("credits", "general.menu.help.credits"),
          item("openLicenseAgreement", "general.menu.help.license_agreement"), separator,
          item("checkForUpdates", "general.menu.check_updates"),
          item("about", "general.menu.about")}},
    };
    return all;
}

// The names come in table order, from "csvImportAction" to "showTags"; the tag alone decides
// whether an item is listed.
QStringList MenuFactory::windowItems()
{
    QStringList names;
    for (const Menu &menu : menus())
        for (const Item &item : menu.items)
            if (item.tag == windowItemTag)
                names.append(item.name);
    return names;
}

namespace {

// The recent files are read each time the submenu opens: another window may have opened one.
void addRecentDocumentsMenu(QMenu &parent, const QString &title, const MenuDispatcher &dispatcher)
{
    QMenu *recent = parent.addMenu(title);
    recent->setObjectName(MenuFactory::openRecentItem.toString());
    // The submenu is the context object, so the connection ends with it.
    QObject::connect(recent, &QMenu::aboutToShow, recent, [&dispatcher, recent] {
        // Deletes the actions of the last opening, and their connections with them, so that
        // entries do not pile up.
        recent->clear();
        const MenuDispatcher::RecentDocuments &documents = dispatcher.recentDocuments();
        const QStringList paths = documents.list ? documents.list() : QStringList();
        for (const QString &path : paths) {
            // Drops the folder and just the last suffix: "/a/Club.2024.db" shows as "Club.2024".
            // Files in different folders can share such a name, so the action also carries the
            // full path.
            QAction *action = recent->addAction(QFileInfo(path).completeBaseName());
            action->setToolTip(path);
            action->setData(path);
            // The path is copied into the connection, while the open function is fetched at the
            // click: a handler set after the submenu opened is the one that runs.
            QObject::connect(action, &QAction::triggered, recent, [&dispatcher, path] {
                if (dispatcher.recentDocuments().open)
                    dispatcher.recentDocuments().open(path);
            });
        }
        recent->addSeparator();
        QAction *clear =
            recent->addAction(LocalizedStrings::lookup(u"general.menu.file.clear_recent"_s));
        // Needs both something to forget and a function that forgets it.
        clear->setEnabled(!paths.isEmpty() && documents.clear);
        QObject::connect(clear, &QAction::triggered, recent, [&dispatcher] {
            if (dispatcher.recentDocuments().clear)
                dispatcher.recentDocuments().clear();
        });
    });
}

} // namespace

QMenuBar *MenuFactory::makeMenuBar(QWidget *window, const MenuDispatcher &dispatcher)
{
    // The window, as parent, deletes the bar, and the bar its menus.
    auto *bar = new QMenuBar(window);
    for (const Menu &description : menus()) {
        QMenu *menu = bar->addMenu(LocalizedStrings::lookup(description.key));
        menu->setObjectName(description.key);
        // Qt menus hide the tool tips of their actions by default, and the reasons for disabled
        // items are shown there.
        menu->setToolTipsVisible(true);
        for (const Item &item : description.items) {
            if (item.name.isEmpty()) {
                menu->addSeparator();
                continue;
            }
            // This entry becomes a submenu and skips the rest of the loop: it gets no tag,
            // shortcut or triggered connection, and its files go through RecentDocuments instead
            // of perform.
            if (item.name == openRecentItem) {
                addRecentDocumentsMenu(*menu, LocalizedStrings::lookup(item.key), dispatcher);
                continue;
            }
            QAction *action = menu->addAction(LocalizedStrings::lookup(item.key));
            action->setObjectName(item.name);
            action->setData(item.tag);
            // Saved before anything can retitle the action.
            action->setProperty(plainTitleProperty, action->text());
            if (!item.shortcut.isEmpty())
                action->setShortcut(item.shortcut);
            const QString name = item.name;
            const int tag = item.tag;
            // A key reaches the item whatever the menu showed when it was open last, so the
            // item asks its target again before it runs.
            QObject::connect(action, &QAction::triggered, menu, [&dispatcher, name, tag] {
                if (dispatcher.validate(name, tag))
                    dispatcher.perform(name);
            });
        }
        // The signal comes before the menu is visible, so it opens with its new states and titles.
        QObject::connect(menu, &QMenu::aboutToShow, menu,
                         [&dispatcher, menu] { dispatcher.validate(*menu); });
        // Closed, the items are left on so that their keys are not lost; see the check above.
        QObject::connect(menu, &QMenu::aboutToHide, menu, [menu] {
            for (QAction *action : menu->actions())
                action->setEnabled(true);
        });
    }
    return bar;
}

} // namespace tarnwick
