#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QProgressBar;

namespace tarnwick {

/// One row of the master-data update window: an icon, the set's name, a progress bar and a
/// status line.
class UpdateItemView final : public QWidget {
    Q_OBJECT

public:
    /// The height of a row.
    static constexpr int rowHeight = 35;

    explicit UpdateItemView(QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    QString status() const;
    void setStatus(const QString &status);

    QLabel *iconView() const { return m_iconView; }
    QLabel *textField() const { return m_textField; }
    QLabel *statusField() const { return m_statusField; }
    QProgressBar *progressIndicator() const { return m_progressIndicator; }

    /// Shows the image asset of that name ("ok" or "error").
    void setIcon(const QString &name);
    /// The name of the image shown; empty before one was set.
    QString iconName() const { return m_iconName; }

private:
    void setUpLayout();

    QLabel *m_iconView = nullptr;
    QLabel *m_textField = nullptr;
    QLabel *m_statusField = nullptr;
    QProgressBar *m_progressIndicator = nullptr;
    QString m_iconName;
};

} // namespace tarnwick
