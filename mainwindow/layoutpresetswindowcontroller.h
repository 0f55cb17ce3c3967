#pragma once

#include <platform/store/objectcontext.h>
#include <ui/alertdescription.h>
#include <ui/documentwindow.h>

#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>

class QAction;
class QMenu;
class QTableView;
class QToolBar;

namespace tarnwick {

class TableLayout;

/// The name a copy of a preset named \a name gets: a trailing whole number counts on, else " 1"
/// is added, and the number rises until the name is not in \a used, which then holds it too.
QString duplicatePresetName(const QString &name, QSet<QString> &used);

/// The list of a document's presets, the content of a `LayoutPresetsWindowController`: sorted
/// by name, renamed in place (a name another preset has is refused with an alert), removed with
/// the Delete key.
class LayoutPresetsViewController final : public QWidget {
    Q_OBJECT

public:
    /// Shows an alert as a sheet of the list's window; nothing follows its button.
    using AlertPresenter = std::function<void(const AlertDescription &alert)>;

    explicit LayoutPresetsViewController(QWidget *parent = nullptr);
    ~LayoutPresetsViewController() override;

    platform::ObjectContext *managedObjectContext() const { return m_context; }
    void setManagedObjectContext(platform::ObjectContext *context);
    void setAlertPresenter(AlertPresenter presenter) { m_presentAlert = std::move(presenter); }

    QTableView *tableView() const { return m_table; }
    /// The listed presets, by name.
    QList<TableLayout *> arrangedPresets() const;
    QList<TableLayout *> selectedPresets() const;
    /// The presets a context-menu command on \a clickedRow works on: the selection when the
    /// row lies in it, else that row's preset; none for no row.
    QList<TableLayout *> targetPresets(int clickedRow) const;
    /// The context menu for a click on \a clickedRow: duplicate, edit and delete, or nothing
    /// below the rows.
    QMenu *buildContextMenu(int clickedRow);
    /// Fetches the presets again.
    void reload();
    /// Renames \a preset (trimmed of spaces and tabs); refused, with an alert, when another
    /// preset has that name.
    bool rename(TableLayout *preset, const QString &name);
    /// Removes \a presets from the document.
    void remove(const QList<TableLayout *> &presets);
    /// Copies \a presets under free names and selects the copies.
    void duplicate(const QList<TableLayout *> &presets);
    /// Starts editing the name of the first selected preset.
    void edit();

Q_SIGNALS:
    void selectionChanged();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    class Model;

    QPointer<platform::ObjectContext> m_context;
    QTableView *m_table = nullptr;
    Model *m_model = nullptr;
    AlertPresenter m_presentAlert;
};

/// The window of a document's column layouts (presets), showing a `LayoutPresetsViewController`
/// under a toolbar that edits, removes and duplicates the selected presets.
class LayoutPresetsWindowController final : public DocumentWindowController {
    Q_OBJECT

public:
    explicit LayoutPresetsWindowController(QWidget *parent = nullptr);

    LayoutPresetsViewController *listController() const { return m_listController; }
    /// The toolbar's action of that name ("editAction", "removeAction", "duplicateAction").
    QAction *toolbarAction(const QString &name) const;
    void updateToolbar();

private:
    LayoutPresetsViewController *m_listController = nullptr;
    QToolBar *m_toolbar = nullptr;
};

} // namespace tarnwick
