#pragma once

#include <QByteArray>
#include <QImage>
#include <QSizeF>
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
/// A phone's photo of an invoice page as a messenger passes it on: 900 by 1200 pixels, the
/// code of \a payload turned a little with modules \a module pixels wide among lines of text,
/// light falling unevenly, grain, and JPEG at \a quality; \a seed varies the grain and the turn.
/// The code is \a drawnOut times as wide and as tall, as a photo taken at a slant or a copy
/// scaled unevenly shows it.
QByteArray phonePhoto(const QString &payload, double module, int quality, int seed,
                      QSizeF drawnOut = QSizeF(1, 1));
/// A phone's photo of a folded bill in poor light, as a messenger passes it on: 1600 by 1200
/// pixels, the bill small on a dark desk (dark on the whole) and lit to \a light of full
/// brightness, the code of \a payload with modules \a module pixels wide and lines of text
/// close beside it, a crease across the code that shifts and shades its far side, blur, grain
/// and JPEG at \a quality; \a seed varies the grain, the turn and where the crease runs.
QByteArray darkPhonePhoto(const QString &payload, double module, int quality, int seed,
                          double light = 0.5);
/// A PDF written by hand, one content stream a page (A4), with the form drawings that the
/// pages use: each form's stream by name ("/F0 Do" draws form 0).
QByteArray handMadePDF(const QList<QByteArray> &pages, const QList<QByteArray> &forms = {});
/// A PDF of a few kilobytes whose first page keeps the PDF library busy for minutes (24 forms,
/// each drawing the next twice: 16 million squares), and whose second page is \a nextPage.
QByteArray busyPDF(const QByteArray &nextPage = {});
/// The drawing commands of a page that shows the code of \a text 46 mm wide, one filled
/// square a dark module.
QByteArray vectorCode(const QString &text);
/// \a picture as a HEIC photo, as an iPhone stores it; empty when libheif has no HEVC encoder.
QByteArray heic(const QImage &picture);

} // namespace tarnwick::test
