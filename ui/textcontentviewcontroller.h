#pragma once

#include <QWidget>

class QLabel;

namespace tarnwick {

/// The content of a hint popover: one label with the hint's text.
class TextContentViewController final : public QWidget {
    Q_OBJECT
public:
    explicit TextContentViewController(QWidget *parent = nullptr);

    QString stringValue() const { return m_stringValue; }
    void setStringValue(const QString &text);
    QLabel *label() const { return m_label; }

private:
    QLabel *m_label;
    QString m_stringValue;
};

} // namespace tarnwick
