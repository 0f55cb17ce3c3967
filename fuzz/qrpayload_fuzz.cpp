// The text of a QR bill's code, cut into lines as the image reader cuts it.
#include "fuzzapplication.h"

#include <rules/qrbill.h>

#include <QRegularExpression>

using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    tarnwick::fuzz::ensureApplication();
    static const QRegularExpression lineBreak(u"\r\n|[\n\v\f\r\u0085\u2028\u2029]"_s);
    const QStringList lines = tarnwick::fuzz::text(data, size).split(lineBreak);
    if (const auto bill = tarnwick::QRBill::fromLines(lines); !bill && lines.size() > 31)
        (void)tarnwick::QRBill::readBillingInformation(lines[31]);
    return 0;
}
