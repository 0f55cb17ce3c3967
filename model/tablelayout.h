#pragma once

#include "storedcodes.h"

#include <platform/decimal.h>
#include <platform/store/fetchrequest.h>
#include <platform/store/managedobject.h>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace tarnwick::platform {
class ObjectContext;
class Predicate;
} // namespace tarnwick::platform

namespace tarnwick {

class DebitAccount;
class SmartFolder;
class Tag;
class TableLayoutColumn;
class TableLayoutPaymentGroup;

/// A column layout of the payments list.
class TableLayout : public platform::ManagedObject {
public:
    static constexpr QStringView entityName = u"TableLayout";
    /// A fetch request for this entity, without predicate or sort.
    static platform::FetchRequest fetchRequest();

    std::optional<QString> name() const;
    void setName(const std::optional<QString> &value);
    bool isDefault() const;
    void setIsDefault(bool value);
    bool isLastUsed() const;
    void setIsLastUsed(bool value);
    std::optional<QString> sortOrderColumn() const;
    void setSortOrderColumn(const std::optional<QString> &value);
    bool ascending() const;
    void setAscending(bool value);
    QList<TableLayoutColumn *> columns() const;
    QList<TableLayoutPaymentGroup *> paymentGroups() const;
    QList<SmartFolder *> smartFolders() const;
    QList<Tag *> tags() const;

    // Presets (tablelayoutpresets.cpp).
    /// The state of one column of the payments table, as a layout keeps it.
    struct ColumnState {
        QString id;
        bool isDisplayed = true;
        double width = 0;
        friend bool operator==(const ColumnState &, const ColumnState &) = default;
    };
    /// A new layout, neither default nor last used; with \a withDefaultColumns the twelve
    /// columns in their order, widths and visibility of the default layout.
    static TableLayout *insertNew(platform::ObjectContext &context, bool withDefaultColumns);
    /// The document's default layout, made on first need.
    static TableLayout *defaultLayout(platform::ObjectContext &context);
    /// The layouts the user saved, by name.
    static QList<TableLayout *> presets(platform::ObjectContext &context);
    /// The layout of that name, or none.
    static TableLayout *preset(const QString &name, platform::ObjectContext &context);
    /// The name as the presets window shows and edits it: trimmed of spaces and tabs.
    std::optional<QString> displayName() const;
    void setDisplayName(const std::optional<QString> &value);
    /// Ties the layout to a sidebar group shown for \a account (none for the group itself),
    /// taking that place from any other layout.
    void assign(SidebarGroup group, DebitAccount *account);
    bool isAssigned(SidebarGroup group, DebitAccount *account) const;
    /// Replaces the columns and the sort; the old columns go from the store.
    void update(const QList<ColumnState> &columns, const std::optional<QString> &sortKey,
                bool ascending);
    /// A copy with the same name, sort and columns, tied to nothing; none without a context.
    TableLayout *duplicateLayout() const;
};

/// One column of a layout.
class TableLayoutColumn : public platform::ManagedObject {
public:
    static constexpr QStringView entityName = u"TableLayoutColumn";
    /// A fetch request for this entity, without predicate or sort.
    static platform::FetchRequest fetchRequest();

    std::optional<QString> id() const;
    void setId(const std::optional<QString> &value);
    bool isDisplayed() const;
    void setIsDisplayed(bool value);
    double width() const;
    void setWidth(double value);
    TableLayout *layout() const;
    void setLayout(TableLayout *value);

    static TableLayoutColumn *insertNew(platform::ObjectContext &context);

    using ID = TableLayoutColumnID;
};

/// Ties a layout to a group of the payments sidebar, optionally for one debit account.
class TableLayoutPaymentGroup : public platform::ManagedObject {
public:
    static constexpr QStringView entityName = u"TableLayoutPaymentGroup";
    /// A fetch request for this entity, without predicate or sort.
    static platform::FetchRequest fetchRequest();

    qint32 rawGroup() const;
    void setRawGroup(qint32 value);
    DebitAccount *account() const;
    void setAccount(DebitAccount *value);
    TableLayout *layout() const;
    void setLayout(TableLayout *value);

    static TableLayoutPaymentGroup *insertNew(platform::ObjectContext &context);
    /// The layout entry of a sidebar group (`rawGroup`) shown for `account`, falling back to
    /// the group's own entry; none when the group has no layout or the fetch fails.
    static TableLayoutPaymentGroup *fetch(qint32 rawGroup, DebitAccount *account,
                                          platform::ObjectContext &context);
};

} // namespace tarnwick
