#include "camt053json.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>

#include <cstdio>

/// Prints, as JSON on standard output, what the statement reader gives for the file named on
/// the command line. Exits with 2 when the read ended in an error, which the JSON shows too.
int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2) {
        std::fputs("usage: camt053json STATEMENT.xml\n", stderr);
        return 1;
    }
    QFile file(arguments[1]);
    const auto result = tarnwick::Camt053Reader::read(file);
    const QByteArray json =
        QJsonDocument(tarnwick::test::camt053Json(result)).toJson(QJsonDocument::Indented);
    std::fwrite(json.constData(), 1, size_t(json.size()), stdout);
    return result.error ? 2 : 0;
}
