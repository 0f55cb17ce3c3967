#pragma once

#include "paymentsgroupsviewcontroller.h"

#include <model/tablelayout.h>
#include <platform/store/objectcontext.h>

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace tarnwick {

class PaymentsListViewController;

/// Ties \a layout to the sidebar row \a selection: a group (for its account), a smart folder or
/// a tag; a header ties nothing.
void tieLayout(TableLayout &layout, const PaymentsGroupsViewController::Selection &selection);
/// Writes the columns, widths and sort that \a list shows into \a layout and ties it to
/// \a selection.
void updateLayout(TableLayout &layout, const PaymentsListViewController &list,
                  const std::optional<PaymentsGroupsViewController::Selection> &selection);

/// Builds the presets menu of the main window: the default layout, then the saved presets by
/// name, the one tied to the sidebar row checked. Choosing one applies it to the list and ties
/// it to that row.
class LayoutPresetsMenuDelegate final : public QObject {
    Q_OBJECT

public:
    explicit LayoutPresetsMenuDelegate(QObject *parent = nullptr);

    void setContext(platform::ObjectContext *context) { m_context = context; }
    void setList(PaymentsListViewController *list);

    /// Fills \a menu anew for the sidebar row \a selection.
    void fillMenu(QMenu &menu,
                  const std::optional<PaymentsGroupsViewController::Selection> &selection);
    /// Applies \a layout (the default layout for none) to the list and ties it to the row the
    /// menu was built for.
    void apply(TableLayout *layout);

private:
    QPointer<platform::ObjectContext> m_context;
    QPointer<PaymentsListViewController> m_list;
    std::optional<PaymentsGroupsViewController::Selection> m_selectedItem;
};

/// The sheet that saves the list's columns under a name: a preset of that name is rewritten,
/// else a new one is made.
class CreateLayoutPresetViewController final : public QWidget {
    Q_OBJECT

public:
    explicit CreateLayoutPresetViewController(QWidget *parent = nullptr);

    void setContext(platform::ObjectContext *context) { m_context = context; }
    void setList(const PaymentsListViewController *list);
    void setSelectedItem(const std::optional<PaymentsGroupsViewController::Selection> &item)
    {
        m_selectedItem = item;
    }

    QLineEdit *nameField() const { return m_nameField; }
    QPushButton *doneButton() const { return m_doneButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }

    /// Saves under the trimmed name and closes; gives the saved layout.
    TableLayout *save();
    void dismiss();

protected:
    /// Escape cancels, as the cancel button does.
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLabel *m_nameLabel = nullptr;
    QLineEdit *m_nameField = nullptr;
    QPushButton *m_doneButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPointer<platform::ObjectContext> m_context;
    QPointer<const PaymentsListViewController> m_list;
    std::optional<PaymentsGroupsViewController::Selection> m_selectedItem;
};

} // namespace tarnwick
