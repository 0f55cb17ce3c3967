#pragma once

#include "csvimportservices.h"

#include <import/csv/csvoptions.h>

#include <QString>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace tarnwick {

class ChooseLocationButton;
class ThreeButtonsHandler;

/// The first screen of the CSV import: the file, its encoding and delimiter, what happens to the
/// file afterwards and whether templates are made. The choices are remembered at continue.
class CSVOptionsViewController final : public QWidget {
    Q_OBJECT

public:
    explicit CSVOptionsViewController(QWidget *parent = nullptr);

    /// The encodings offered, in menu order.
    static const QList<CSVEncoding> &encodings();
    /// The name the menu shows for \a encoding.
    static QString encodingName(CSVEncoding encoding);

    /// Continue is possible exactly while a file exists at the typed path.
    void updateContinueButton();
    /// Asks for the file; only while the screen is in the import window.
    void chooseCSVFile();
    /// Asks for the folder the file moves into afterwards.
    /// Remembers the choices and goes on to the reading of the file.
    void startImport();

    /// The choices as they stand; a move without a chosen folder goes to the shown one.
    CSVImportOptions options() const;
    /// The folder chosen for the move; empty while none was.
    QString moveToLocation() const { return m_moveToLocation; }
    /// The folder the move-to button shows while none was chosen: the user's documents.
    QString defaultMoveToLocation() const { return m_defaultMoveToLocation; }

    QLineEdit *csvFileField() const { return m_csvFileField; }
    QPushButton *chooseFileButton() const { return m_chooseFileButton; }
    QComboBox *encodingPopUp() const { return m_encodingPopUp; }
    QComboBox *separatorTypePopUp() const { return m_separatorTypePopUp; }
    /// Do nothing, move to, delete: the index of each is its stored value.
    QRadioButton *afterImportingButton(CSVAfterImporting::Action action) const;
    ChooseLocationButton *moveToLocationButton() const { return m_moveToLocationButton; }
    QCheckBox *templateSwitcher() const { return m_templateSwitcher; }
    QPushButton *continueButton() const { return m_continueButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QToolButton *helpButton() const { return m_helpButton; }

private:
    void createControls();
    void applyTexts();
    void loadDefaults();
    void updateMoveToLocationButton();

    CSVImportServices m_services;
    QString m_moveToLocation;
    QString m_defaultMoveToLocation;
    QLineEdit *m_csvFileField;
    QPushButton *m_chooseFileButton;
    QComboBox *m_encodingPopUp;
    QComboBox *m_separatorTypePopUp;
    ThreeButtonsHandler *m_radioHandler;
    ChooseLocationButton *m_moveToLocationButton;
    QCheckBox *m_templateSwitcher;
    QPushButton *m_continueButton;
    QPushButton *m_cancelButton;
    QToolButton *m_helpButton;
};

} // namespace tarnwick
