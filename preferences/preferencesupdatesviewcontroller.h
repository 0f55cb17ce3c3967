#pragma once

#include "preferencesservices.h"

#include <QList>
#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;

namespace tarnwick {

/// The data-updates pane: one row per master-data set with its download switch, its status as
/// it changes, and a button that downloads the set at once, whatever its switch says.
class PreferencesUpdatesViewController final : public QWidget {
    Q_OBJECT
public:
    explicit PreferencesUpdatesViewController(const PreferencesServices &services,
                                              QWidget *parent = nullptr);

    /// The controls of the row of \a set.
    QCheckBox *titleButton(ExternalData set) const;
    QLabel *subtitleLabel(ExternalData set) const;
    QPushButton *downloadButton(ExternalData set) const;
    QPushButton *checkUpdatesButton() const { return m_checkUpdates; }

private:
    struct Row {
        QCheckBox *titleButton = nullptr;
        QLabel *subtitleLabel = nullptr;
        QPushButton *button = nullptr;
    };

    void addRow(ExternalData set, const PreferencesServices &services);
    const Row &row(ExternalData set) const;

    QList<Row> m_rows;
    QPushButton *m_checkUpdates = nullptr;
};

} // namespace tarnwick
