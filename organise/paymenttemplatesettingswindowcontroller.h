#pragma once

#include <app/documentwindow.h>
#include <platform/store/objectcontext.h>

#include <QPointer>
#include <QWidget>

namespace tarnwick {

/// The list of templates, the content of a `PaymentTemplateSettingsWindowController`. Until it is
/// built, it shows only its title and keeps the context it is handed.
class PaymentTemplatesSettingsViewController final : public QWidget {
    Q_OBJECT

public:
    explicit PaymentTemplatesSettingsViewController(QWidget *parent = nullptr);

    platform::ObjectContext *managedObjectContext() const { return m_context; }
    void setManagedObjectContext(platform::ObjectContext *context);

private:
    QPointer<platform::ObjectContext> m_context;
};

/// The window of a document's payment templates, showing a
/// `PaymentTemplatesSettingsViewController`.
class PaymentTemplateSettingsWindowController final : public DocumentWindowController {
    Q_OBJECT

public:
    explicit PaymentTemplateSettingsWindowController(QWidget *parent = nullptr);
};

} // namespace tarnwick
