#include "insetstextfieldcell.h"

namespace tarnwick {

InsetsTextFieldCell::InsetsTextFieldCell(QWidget *parent)
    : QLineEdit(parent)
{}

void InsetsTextFieldCell::setLeftInset(int inset)
{
    m_insets.setLeft(inset);
    applyInsets();
}

void InsetsTextFieldCell::setRightInset(int inset)
{
    m_insets.setRight(inset);
    applyInsets();
}

void InsetsTextFieldCell::setTopInset(int inset)
{
    m_insets.setTop(inset);
    applyInsets();
}

void InsetsTextFieldCell::setBottomInset(int inset)
{
    m_insets.setBottom(inset);
    applyInsets();
}

QRect InsetsTextFieldCell::drawingRectForBounds(const QRect &bounds) const
{
    return QRect(bounds.x() + m_insets.left(), bounds.y() + m_insets.top(),
                 bounds.width() - (m_insets.left() + m_insets.right()),
                 bounds.height() - (m_insets.top() + m_insets.bottom()));
}

void InsetsTextFieldCell::applyInsets()
{
    // The line edit draws and edits inside its margins, so the margins make the rectangle above.
    setTextMargins(m_insets);
    update();
}

} // namespace tarnwick
