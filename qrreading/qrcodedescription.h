#pragma once

#include "qrbillimagereader.h"

#include <rules/qrbill.h>

#include <QString>
#include <QStringList>

namespace tarnwick {

/// The user's words for a QR code that is no QR bill the program can open: what it is (a QR
/// bill with a fault, a SEPA payment code, a link, another code), or that there was none.
class QRCodeDescription {
public:
    /// What a QR code holds, as far as the user is concerned; a lower value says more.
    enum class Kind { qrBill, invalidQRBill, sepaPaymentCode, link, otherCode };

    QRCodeDescription() = delete;

    /// The kind of \a message, the text of one QR code.
    static Kind kindOf(const QString &message);
    /// Why a QR bill was refused, the field named where one is at fault.
    static QString ofError(const QRBill::Error &error);
    /// The label of \a field as the printed bill names it.
    static QString fieldLabel(QRBill::Field field);
    /// What \a message holds instead of a usable QR bill.
    static QString ofMessage(const QString &message);
    /// What the codes of a picture hold instead of a usable QR bill: the most telling of
    /// \a messages (a faulty QR bill before other codes), or that there was no code.
    static QString ofCodes(const QStringList &messages);
    /// What a reading found instead of a usable QR bill: that the PDF is locked by a password,
    /// or `ofCodes` of its other codes and how far the pages of a document were searched when
    /// the search ended early.
    static QString ofReading(const QRBillImageReader::Result &result);
    /// Which pages of a document were not searched: the search ran out of time, drawing them
    /// would have taken too long, or they could not be drawn; empty when every page was.
    static QString ofLeftPages(const QRBillImageReader::Result &result);
};

} // namespace tarnwick
