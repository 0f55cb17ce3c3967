#pragma once

#include <QLineEdit>
#include <QMargins>

namespace tarnwick {

/// A text field whose text is drawn and edited inside its bounds less four insets.
class InsetsTextFieldCell : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(int leftInset READ leftInset WRITE setLeftInset)
    Q_PROPERTY(int rightInset READ rightInset WRITE setRightInset)
    Q_PROPERTY(int topInset READ topInset WRITE setTopInset)
    Q_PROPERTY(int bottomInset READ bottomInset WRITE setBottomInset)

public:
    explicit InsetsTextFieldCell(QWidget *parent = nullptr);

    int leftInset() const { return m_insets.left(); }
    void setLeftInset(int inset);
    int rightInset() const { return m_insets.right(); }
    void setRightInset(int inset);
    int topInset() const { return m_insets.top(); }
    void setTopInset(int inset);
    int bottomInset() const { return m_insets.bottom(); }
    void setBottomInset(int inset);

    /// The part of \a bounds the text is drawn and edited in.
    QRect drawingRectForBounds(const QRect &bounds) const;

private:
    void applyInsets();

    QMargins m_insets;
};

} // namespace tarnwick
