#pragma once

#include <app/documentwindow.h>
#include <platform/store/objectcontext.h>

#include <QPointer>
#include <QWidget>

namespace tarnwick {

/// The list of debit accounts, the content of a `DebitAccountsWindowController`. Until it is built,
/// it shows only its title and keeps the context it is handed.
class DebitAccountsSettingsViewController final : public QWidget {
    Q_OBJECT

public:
    explicit DebitAccountsSettingsViewController(QWidget *parent = nullptr);

    platform::ObjectContext *managedObjectContext() const { return m_context; }
    void setManagedObjectContext(platform::ObjectContext *context);

private:
    QPointer<platform::ObjectContext> m_context;
};

/// The window of a document's debit accounts, showing a `DebitAccountsSettingsViewController`.
class DebitAccountsWindowController final : public DocumentWindowController {
    Q_OBJECT

public:
    explicit DebitAccountsWindowController(QWidget *parent = nullptr);
};

} // namespace tarnwick
