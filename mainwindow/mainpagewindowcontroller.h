#pragma once

#include <app/documentwindow.h>
#include <platform/store/objectcontext.h>

#include <QPointer>

namespace tarnwick {

/// The main window of a document: the groups of payments, their lists and the details pane.
/// Until that window is built, this one shows only its title and keeps the context it is
/// handed. Closing it closes the document.
class MainPageWindowController final : public DocumentWindowController {
    Q_OBJECT

public:
    explicit MainPageWindowController(QWidget *parent = nullptr);

    platform::ObjectContext *managedObjectContext() const { return m_context; }
    /// The document's context, from which the panes are filled.
    void setManagedObjectContext(platform::ObjectContext *context);

private:
    QPointer<platform::ObjectContext> m_context;
};

} // namespace tarnwick
