/*
 * Keeps the five texts of one address and makes changes to them undoable. Each setter hands its
 * field, itself and its change signal to one shared routine, which stores the value, records the
 * undo and then emits the signal. Without an undo manager the setters still store and signal.
 */
#include "addressviewmodel.h"

#include <platform/undomanager.h>

namespace tarnwick {

AddressViewModel::AddressViewModel(platform::UndoManager *undoManager, QObject *parent)
    : QObject(parent)
    , m_undoManager(undoManager)
{}

void AddressViewModel::setUndoManager(platform::UndoManager *undoManager)
{
    m_undoManager = undoManager;
}

// Changing the name from "A" to "B" records setName("A"); running that undo comes back here and
// records setName("B"). The value is not compared first, so setting an equal one also records a
// step and signals.
void AddressViewModel::set(QString AddressViewModel::*field,
                           void (AddressViewModel::*setter)(const QString &),
                           void (AddressViewModel::*changed)(), const QString &value)
{
    const QString previous = this->*field;
    this->*field = value;
    // Undo calls the same setter, so undoing records the redo.
    if (m_undoManager) {
        m_undoManager->registerUndo(this,
                                    [self = QPointer<AddressViewModel>(this), setter, previous] {
                                        // The recorded step may outlive the address; it then does
                                        // nothing.
                                        if (self)
                                            (self.data()->*setter)(previous);
                                    });
    }
    // Emitted last, so listeners find the new value in place and its undo already recorded.
    Q_EMIT(this->*changed)();
}

void AddressViewModel::setName(const QString &name)
{
    set(&AddressViewModel::m_name, &AddressViewModel::setName, &AddressViewModel::nameChanged,
        name);
}

void AddressViewModel::setStreet(const QString &street)
{
    set(&AddressViewModel::m_street, &AddressViewModel::setStreet, &AddressViewModel::streetChanged,
        street);
}

void AddressViewModel::setBuildingNo(const QString &buildingNo)
{
    set(&AddressViewModel::m_buildingNo, &AddressViewModel::setBuildingNo,
        &AddressViewModel::buildingNoChanged, buildingNo);
}

void AddressViewModel::setPostalCode(const QString &postalCode)
{
    set(&AddressViewModel::m_postalCode, &AddressViewModel::setPostalCode,
        &AddressViewModel::postalCodeChanged, postalCode);
}

void AddressViewModel::setCity(const QString &city)
{
    set(&AddressViewModel::m_city, &AddressViewModel::setCity, &AddressViewModel::cityChanged,
        city);
}

bool AddressViewModel::hasContent() const
{
    // Nothing is trimmed, so a text of spaces alone counts as content.
    return !m_city.isEmpty() || !m_name.isEmpty() || !m_postalCode.isEmpty() ||
           !m_street.isEmpty() || !m_buildingNo.isEmpty();
}

bool AddressViewModel::isEqual(const AddressViewModel &other) const
{
    return m_name == other.m_name && m_street == other.m_street &&
           m_buildingNo == other.m_buildingNo && m_postalCode == other.m_postalCode &&
           m_city == other.m_city;
}

} // namespace tarnwick
