#pragma once

#include <app/documentwindow.h>
#include <platform/store/objectcontext.h>

#include <QPointer>
#include <QWidget>

namespace tarnwick {

/// The list of layouts, the content of a `LayoutPresetsWindowController`. Until it is built, it
/// shows only its title and keeps the context it is handed.
class LayoutPresetsViewController final : public QWidget {
    Q_OBJECT

public:
    explicit LayoutPresetsViewController(QWidget *parent = nullptr);

    platform::ObjectContext *managedObjectContext() const { return m_context; }
    void setManagedObjectContext(platform::ObjectContext *context);

private:
    QPointer<platform::ObjectContext> m_context;
};

/// The window of a document's column layouts (presets), showing a `LayoutPresetsViewController`.
class LayoutPresetsWindowController final : public DocumentWindowController {
    Q_OBJECT

public:
    explicit LayoutPresetsWindowController(QWidget *parent = nullptr);
};

} // namespace tarnwick
