#pragma once

#include <app/documentwindow.h>
#include <platform/store/objectcontext.h>

#include <QPointer>
#include <QWidget>

namespace tarnwick {

/// The list of tags, the content of a `TagsWindowController`. Until it is built, it shows only its
/// title and keeps the context it is handed.
class TagsViewController final : public QWidget {
    Q_OBJECT

public:
    explicit TagsViewController(QWidget *parent = nullptr);

    platform::ObjectContext *managedObjectContext() const { return m_context; }
    void setManagedObjectContext(platform::ObjectContext *context);

private:
    QPointer<platform::ObjectContext> m_context;
};

/// The window of a document's tags, showing a `TagsViewController`.
class TagsWindowController final : public DocumentWindowController {
    Q_OBJECT

public:
    explicit TagsWindowController(QWidget *parent = nullptr);
};

} // namespace tarnwick
