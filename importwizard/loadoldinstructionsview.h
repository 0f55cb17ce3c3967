#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QGridLayout;
class QLabel;

namespace tarnwick {

/// The steps the user takes in the earlier product, as a numbered list: the text marks the start
/// of each step with "${number}".
class LoadOldInstructionsView final : public QWidget {
    Q_OBJECT
public:
    explicit LoadOldInstructionsView(QWidget *parent = nullptr);

    /// The text last given.
    QString instructions() const { return m_instructions; }
    void setInstructions(const QString &text);

    /// Per step, its number ("1.") and its text.
    QList<std::pair<QLabel *, QLabel *>> views() const { return m_views; }

private:
    QGridLayout *m_layout;
    QString m_instructions;
    QList<std::pair<QLabel *, QLabel *>> m_views;
};

} // namespace tarnwick
