#include "toolbaritems.h"

#include <resources/localizedstrings.h>

#include <QAction>
#include <QLineEdit>
#include <QToolBar>

using namespace Qt::StringLiterals;

namespace tarnwick {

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
