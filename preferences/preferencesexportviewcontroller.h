#pragma once

#include "preferencesservices.h"

#include <scripting/script.h>

#include <QList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QToolButton;

namespace tarnwick {

class ChooseLocationButton;
class ErrorTokenField;
class WildcardTokensFieldManager;

/// The export pane: whether the export asks for its destination, which script runs, the folder
/// its output goes to and the file-name template of that output.
class PreferencesExportViewController final : public QWidget {
    Q_OBJECT
public:
    explicit PreferencesExportViewController(const PreferencesServices &services,
                                             QWidget *parent = nullptr);
    ~PreferencesExportViewController() override;

    QCheckBox *checkbox() const { return m_checkbox; }
    QComboBox *scriptButton() const { return m_scriptButton; }
    /// The folder popup: the folder, a separator and the item that asks for another folder.
    ChooseLocationButton *storageButton() const { return m_storageButton; }
    ErrorTokenField *templateField() const { return m_templateField; }
    WildcardTokensFieldManager *templateDelegate() const { return m_templateDelegate; }
    /// Offers the wildcards to insert into the template.
    QToolButton *templateButton() const { return m_templateButton; }

    /// Lists the built-in scripts and, under their own heading, the user's, and selects the
    /// stored one.
    void reloadScriptMenu();

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void createControls();
    void scriptAction();
    void storeTemplate();

    PreferencesServices m_services;
    QCheckBox *m_checkbox = nullptr;
    QToolButton *m_templateButton = nullptr;
    QComboBox *m_scriptButton = nullptr;
    ChooseLocationButton *m_storageButton = nullptr;
    ErrorTokenField *m_templateField = nullptr;
    WildcardTokensFieldManager *m_templateDelegate = nullptr;
};

} // namespace tarnwick
