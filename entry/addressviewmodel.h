#pragma once

#include <platform/undomanager.h>

#include <QObject>
#include <QPointer>
#include <QString>

namespace tarnwick {

/// The editable copy of one postal address inside an editor.
class AddressViewModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString street READ street WRITE setStreet NOTIFY streetChanged)
    Q_PROPERTY(QString buildingNo READ buildingNo WRITE setBuildingNo NOTIFY buildingNoChanged)
    Q_PROPERTY(QString postalCode READ postalCode WRITE setPostalCode NOTIFY postalCodeChanged)
    Q_PROPERTY(QString city READ city WRITE setCity NOTIFY cityChanged)
public:
    /// Five empty texts; with \a undoManager every setter records its undo.
    explicit AddressViewModel(platform::UndoManager *undoManager, QObject *parent = nullptr);

    platform::UndoManager *undoManager() const { return m_undoManager; }
    void setUndoManager(platform::UndoManager *undoManager);

    QString name() const { return m_name; }
    void setName(const QString &name);
    QString street() const { return m_street; }
    void setStreet(const QString &street);
    QString buildingNo() const { return m_buildingNo; }
    void setBuildingNo(const QString &buildingNo);
    QString postalCode() const { return m_postalCode; }
    void setPostalCode(const QString &postalCode);
    QString city() const { return m_city; }
    void setCity(const QString &city);

    /// Any of the five texts is not empty.
    bool hasContent() const;
    /// The five texts are equal, letter case included.
    bool isEqual(const AddressViewModel &other) const;

Q_SIGNALS:
    void nameChanged();
    void streetChanged();
    void buildingNoChanged();
    void postalCodeChanged();
    void cityChanged();

private:
    void set(QString AddressViewModel::*field, void (AddressViewModel::*setter)(const QString &),
             void (AddressViewModel::*changed)(), const QString &value);

    QPointer<platform::UndoManager> m_undoManager;
    QString m_name;
    QString m_street;
    QString m_buildingNo;
    QString m_postalCode;
    QString m_city;
};

} // namespace tarnwick
