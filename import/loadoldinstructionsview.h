#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace tarnwick {

/// The instruction text of the instruction screen, laid out as one wrapped block.
class LoadOldInstructionsView final : public QWidget {
    Q_OBJECT
public:
    explicit LoadOldInstructionsView(QWidget *parent = nullptr);

    QString instructions() const;
    void setInstructions(const QString &text);

private:
    QLabel *m_label;
};

} // namespace tarnwick
