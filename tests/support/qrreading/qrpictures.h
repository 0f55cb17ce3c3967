#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

namespace tarnwick::test {

/// The code of a QR bill with a QR reference whose creditor is \a creditor, its lines ended by
/// \a lineEnd.
QString billPayload(const QString &creditor, const QString &lineEnd = QStringLiteral("\n"));
/// The QR code of \a text with \a module pixels a module and a quiet zone of four modules.
QImage qrImage(const QString &text, int module = 4);
/// Two pictures beside each other on white, a little apart.
QImage sideBySide(const QImage &left, const QImage &right);

QByteArray png(const QImage &image);
/// \a image in \a format at the best quality.
QByteArray encoded(const QImage &image, const char *format);
/// A PDF of A4 pages; a page with a text shows its QR code 46 mm wide, drawn as vectors.
QByteArray pdf(const QStringList &pages);
/// \a picture as a HEIC photo, as an iPhone stores it; empty when libheif has no HEVC encoder.
QByteArray heic(const QImage &picture);

} // namespace tarnwick::test
