#pragma once

#include "scannertext.h"

#include <rules/postaltownnames.h>
#include <rules/qrbill.h>

#include <platform/expected.h>

#include <QList>
#include <QString>
#include <QStringList>

namespace tarnwick::detail {

/// An address of a bill in Switzerland or Liechtenstein whose postal code the directory knows.
struct PostalTown {
    /// The address's first line, which tells it from the bill's other addresses.
    int address = 0;
    /// The field that holds its town.
    QRBill::Field field = QRBill::Field::creditorTown;
    QString town;
    /// The town as far as the reading tells it, `untold` where it does not.
    QString told;
    /// The names its postal code's towns go by.
    PostalTownNames names;
};

/// One way of reading a typed text: as typed, or as the device of a mix-up meant it.
struct Candidate {
    ScannerText::Layout device = ScannerText::Layout::unknown;
    ScannerText::Layout computer = ScannerText::Layout::unknown;
    QStringList lines;
    /// The lines with each character the text does not tell as `untold`.
    QStringList told;
    platform::Expected<QRBill, QRBill::Error> bill;
    /// A US device on a Swiss computer that drops what its layout lacks: where it is taken,
    /// nothing tells what it dropped.
    bool mayHaveDropped = false;
    /// A device that loses characters of its bill: dropped, or typed with AltGr.
    bool losesCharacters = false;
    /// The fields whose value this reading does not tell for certain.
    QList<QRBill::Field> uncertain;
    /// The addresses whose postal code the directory knows, where the bill is valid.
    QList<PostalTown> towns;
    /// Of `towns`, the fields of those whose town the directory does not list under its code.
    QList<QRBill::Field> unlistedTowns;
};

} // namespace tarnwick::detail
