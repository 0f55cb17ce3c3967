#pragma once

#include <model/storedcodes.h>

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>
#include <utility>

class QMimeData;
class QModelIndex;
class QTreeView;

namespace tarnwick {

namespace platform {
class FetchedResultsController;
class ObjectContext;
} // namespace platform

class DebitAccount;
class Payment;
class PaymentsGroupsModel;
class PaymentsGroupsViewControllerDelegate;
class SmartFolder;
class Tag;

/// The sidebar of the main window: the fixed groups of payments (new, sent, trash), split by
/// debit account when there are two or more complete ones, then the smart folders and the tags
/// that have payments. It follows the document live and tells its delegate the chosen row.
class PaymentsGroupsViewController final : public QWidget {
    Q_OBJECT

public:
    using Group = SidebarGroup;

    /// A row at the top level of the outline.
    struct Item {
        enum class Kind { header, group, smartFolder, tag };

        Kind kind = Kind::header;
        QString text;
        Group group = Group::payments;
        SmartFolder *smartFolder = nullptr;
        Tag *tag = nullptr;

        static Item header(const QString &text) { return {Kind::header, text, {}, {}, {}}; }
        static Item ofGroup(Group group) { return {Kind::group, {}, group, {}, {}}; }
        static Item ofSmartFolder(SmartFolder *folder)
        {
            return {Kind::smartFolder, {}, {}, folder, {}};
        }
        static Item ofTag(Tag *tag) { return {Kind::tag, {}, {}, {}, tag}; }

        friend bool operator==(const Item &left, const Item &right);
    };

    /// The chosen row: an account row gives its group with the account.
    struct Selection {
        Item item;
        DebitAccount *account = nullptr;
    };

    explicit PaymentsGroupsViewController(QWidget *parent = nullptr);
    ~PaymentsGroupsViewController() override;

    platform::ObjectContext *managedObjectContext() const { return m_context; }
    /// The document's context: the accounts, tags and smart folders are fetched from it.
    void setManagedObjectContext(platform::ObjectContext *context);
    PaymentsGroupsViewControllerDelegate *delegate() const { return m_delegate; }
    void setDelegate(PaymentsGroupsViewControllerDelegate *delegate) { m_delegate = delegate; }

    const QList<Item> &items() const { return m_items; }
    /// The complete debit accounts by name, the children of every group row.
    QList<DebitAccount *> accounts() const;
    std::optional<Selection> selectedItem() const;
    /// Rebuilds the rows from the live fetches.
    void reloadItems();
    /// Selects one row alone (the account at \a child of a group row when not negative) and
    /// tells the delegate.
    void selectRow(int row, int child = -1);
    /// Leaves no row selected, telling nobody.
    void deselectAll();
    QTreeView *outlineView() const { return m_outline; }
    /// The only widget whose drags the sidebar takes: the payments list of its window.
    void setDragSource(const QObject *source) { m_dragSource = source; }
    /// Whether dragged payment rows may be dropped on \a target: new payments on an account
    /// under the new payments, any payments on a tag.
    bool canDrop(const QMimeData &dragged, const QModelIndex &target) const;
    /// Moves the dragged payments to the target's account, or tags them.
    bool drop(const QMimeData &dragged, const QModelIndex &target);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setUpFetches();
    void contentChanged(bool touched = true);
    void selectionChanged();
    void tellDelegate();
    void contextDestroyed();
    void showContextMenu(const QPoint &at);
    /// The selected row and, for an account row, its place under the group; -1 for none.
    std::pair<int, int> selectedPosition() const;
    std::optional<QList<Payment *>> droppedPayments(const QMimeData &dragged) const;

    QPointer<platform::ObjectContext> m_context;
    PaymentsGroupsViewControllerDelegate *m_delegate = nullptr;
    platform::FetchedResultsController *m_accountsController = nullptr;
    platform::FetchedResultsController *m_tagsController = nullptr;
    platform::FetchedResultsController *m_smartFoldersController = nullptr;
    QList<Item> m_items;
    QTreeView *m_outline = nullptr;
    PaymentsGroupsModel *m_model = nullptr;
    const QObject *m_dragSource = nullptr;
    bool m_selecting = false;
};

/// What the main window does with the sidebar's rows.
class PaymentsGroupsViewControllerDelegate {
public:
    virtual ~PaymentsGroupsViewControllerDelegate() = default;
    /// The chosen row changed to \a item, with the account of an account row.
    virtual void didSelect(const PaymentsGroupsViewController::Item &item,
                           DebitAccount *account) = 0;
    /// The payments at \a rows of the payments list, when the list still holds the rows of
    /// \a generation; none otherwise.
    virtual std::optional<QList<Payment *>> draggedPayments(const QList<int> &rows,
                                                            quint64 generation) = 0;
    /// The user asked to edit \a folder, or to make a new smart folder for none.
    virtual void handleMenuEvent(SmartFolder *folder) { (void)folder; }
};

} // namespace tarnwick
