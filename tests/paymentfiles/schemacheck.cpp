/*
 * Checks a payment file against the pain.001 schema by running xmllint on a temporary copy;
 * without the tool or the schema the test counts as skipped.
 */
#include "schemacheck.h"

#include <support/testenvironment.h>

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick::test {

void expectValidPain001(const QByteArray &data)
{
    const QString xmllint = QStandardPaths::findExecutable(u"xmllint"_s);
    if (xmllint.isEmpty())
        GTEST_SKIP() << "xmllint is not installed (Debian package libxml2-utils)";
    const QString folder = testDataFolder();
    const QString schema = folder + u"/xsd/pain.001.001.03.ch.02.xsd"_s;
    if (folder.isEmpty() || !QFileInfo::exists(schema))
        GTEST_SKIP() << "the schema pain.001.001.03.ch.02.xsd of the public test data is absent;"
                        " set TARNWICK_TESTDATA_DIR";

    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    ASSERT_EQ(file.write(data), data.size());
    // Closing flushes the buffered bytes for the other process; the file itself stays until the
    // object is destroyed.
    file.close();

    QProcess process;
    // xmllint reports errors on standard error, so the channels are merged for readAll() below to
    // show them.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(xmllint, {u"--noout"_s, u"--schema"_s, schema, file.fileName()});
    ASSERT_TRUE(process.waitForFinished(60000)) << "xmllint did not finish";
    // Checked apart from the code, since an exit code means nothing after a crash.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << process.readAll().toStdString() << "\nin\n"
                                     << data.toStdString();
}

} // namespace tarnwick::test
