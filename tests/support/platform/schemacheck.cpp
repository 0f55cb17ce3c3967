/*
 * Checks pain.001 payment files in two stages: first the header's count and sum against the
 * transactions, then the whole file against the XSD schema through xmllint. The first stage needs
 * nothing but the data. The second runs only when both the tool and the schema are found, and
 * otherwise skips the test with the reason.
 */
#include "schemacheck.h"

#include <platform/decimal.h>
#include <support/testenvironment.h>

#include <QXmlStreamReader>

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick::test {

namespace {

QString schemaPath()
{
    const QString folder = testDataFolder();
    return folder.isEmpty() ? QString() : folder + u"/xsd/pain.001.001.03.ch.02.xsd"_s;
}

} // namespace

void expectConsistentPain001(const QByteArray &data)
{
    QXmlStreamReader reader(data);
    QString controlSum;
    QString count;
    platform::Decimal total;
    qint64 transactions = 0;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringView name = reader.name();
        // Only the first CtrlSum and NbOfTxs are kept. The group header comes first in the
        // message, and the payment blocks after it may carry elements of the same names.
        if (name == u"CtrlSum" && controlSum.isEmpty())
            controlSum = reader.readElementText();
        else if (name == u"NbOfTxs" && count.isEmpty())
            count = reader.readElementText();
        else if (name == u"CdtTrfTxInf")
            ++transactions;
        else if (name == u"InstdAmt")
            total += platform::Decimal::fromString(reader.readElementText())
                         .value_or(platform::Decimal(-1000000000));
    }
    // The loop also ends at malformed XML, so the totals mean something only once this has passed.
    ASSERT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    // The count is compared as text: for two transactions "2" matches, but "02" or a missing
    // element does not.
    EXPECT_EQ(count, QString::number(transactions)) << "NbOfTxs against the transactions";
    const auto written = platform::Decimal::fromString(controlSum);
    ASSERT_TRUE(written.has_value()) << "CtrlSum " << controlSum.toStdString();
    EXPECT_EQ(*written, total) << "CtrlSum " << controlSum.toStdString()
                               << " against the transactions' " << total.toString().toStdString();
}

QString pain001SchemaCheckUnavailable()
{
    if (QStandardPaths::findExecutable(u"xmllint"_s).isEmpty())
        return u"xmllint is not installed (Debian package libxml2-utils)"_s;
    const QString schema = schemaPath();
    if (schema.isEmpty() || !QFileInfo::exists(schema))
        return u"the schema pain.001.001.03.ch.02.xsd of the public test data is absent; set "
               u"TARNWICK_TESTDATA_DIR"_s;
    return {};
}

void expectValidPain001(const QByteArray &data)
{
    // A fatal failure in there returns only from that function, so the schema check still follows
    // and can report as well.
    expectConsistentPain001(data);
    if (const QString reason = pain001SchemaCheckUnavailable(); !reason.isEmpty())
        GTEST_SKIP() << reason.toStdString();
    const QString xmllint = QStandardPaths::findExecutable(u"xmllint"_s);
    const QString schema = schemaPath();

    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    ASSERT_EQ(file.write(data), data.size());
    // Closing writes out the buffered bytes for xmllint to read; the file itself stays until the
    // object is destroyed.
    file.close();

    QProcess process;
    // xmllint reports on standard error, which has to be merged for readAll to show it below.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(xmllint, {u"--noout"_s, u"--schema"_s, schema, file.fileName()});
    ASSERT_TRUE(process.waitForFinished(60000)) << "xmllint did not finish";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << process.readAll().toStdString() << "\nin\n"
                                     << data.toStdString();
}

} // namespace tarnwick::test
