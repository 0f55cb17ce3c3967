#include "toolbaritems.h"

#include <resources/localizedstrings.h>

#include <QAction>
#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QToolBar>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

/// Lets the window's Undo and Redo through a search field that has nothing of its own to undo
/// or redo: the field is where the focus waits when a window opens, and the user's Ctrl+Z means
/// the last change to the document, not an empty search.
class UndoPassage final : public QObject {
public:
    explicit UndoPassage(QLineEdit *field)
        : QObject(field)
        , m_field(field)
    {
        field->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_field && event->type() == QEvent::ShortcutOverride) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if ((key->matches(QKeySequence::Undo) && !m_field->isUndoAvailable()) ||
                (key->matches(QKeySequence::Redo) && !m_field->isRedoAvailable())) {
                event->ignore();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QLineEdit *m_field;
};

} // namespace

QAction *addToolBarAction(QToolBar *toolBar, const QString &name, const QString &labelKey,
                          const QString &toolTipKey)
{
    QAction *action = toolBar->addAction(LocalizedStrings::lookup(labelKey));
    action->setObjectName(name);
    action->setToolTip(LocalizedStrings::lookup(toolTipKey));
    return action;
}

QLineEdit *addToolBarSearchField(QToolBar *toolBar, const QString &name)
{
    auto *field = new QLineEdit(toolBar);
    field->setObjectName(name);
    field->setClearButtonEnabled(true);
    field->setPlaceholderText(LocalizedStrings::lookup(u"payments.name_button.search"_s));
    field->setToolTip(LocalizedStrings::lookup(u"payments.name_button.search"_s));
    new UndoPassage(field);
    toolBar->addWidget(field);
    return field;
}

QAction *toolBarAction(const QToolBar *toolBar, const QString &name)
{
    for (QAction *action : toolBar->actions())
        if (action->objectName() == name)
            return action;
    return nullptr;
}

} // namespace tarnwick
