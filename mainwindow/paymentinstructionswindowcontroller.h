#pragma once

#include <app/documentwindow.h>
#include <platform/store/objectcontext.h>

#include <QPointer>

namespace tarnwick {

/// The window of a document's payment orders. Until it is built, it shows only its title and
/// keeps the context it is handed.
class PaymentInstructionsWindowController final : public DocumentWindowController {
    Q_OBJECT

public:
    explicit PaymentInstructionsWindowController(QWidget *parent = nullptr);

    platform::ObjectContext *managedObjectContext() const { return m_context; }
    /// The document's context, from which the lists are filled.
    void setManagedObjectContext(platform::ObjectContext *context);

private:
    QPointer<platform::ObjectContext> m_context;
};

} // namespace tarnwick
