#pragma once

#include <support/platform/dbasewriter.h>

#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <vector>

namespace tarnwick::test {

/// A master-data store in a temporary file, the master-data view context while it lives: IBAN
/// formats of CH, LI and DE, the bank 8810 with its address, and the postal codes 8000 (CH) and
/// 9490 (LI).
class ZRBMasterData {
public:
    ZRBMasterData();
    ~ZRBMasterData();
    ZRBMasterData(const ZRBMasterData &) = delete;
    ZRBMasterData &operator=(const ZRBMasterData &) = delete;

private:
    QTemporaryDir m_folder;
    std::shared_ptr<platform::PersistentStore> m_store;
    std::unique_ptr<platform::ObjectContext> m_context;
};

/// An in-memory document store with one context.
struct ZRBDocument {
    ZRBDocument();
    std::shared_ptr<platform::PersistentStore> store;
    std::unique_ptr<platform::ObjectContext> context;
};

/// A table row by column name; columns are written as text, except where the kinds say.
using ZRBRecord = std::map<QByteArray, QByteArray>;

/// Writes a ZRB table with the given columns (name and dBase type) and records; a record whose
/// "deleted" entry is set is marked deleted. \a version is the header's first byte.
QByteArray zrbTable(const std::vector<testing::DbaseWriter::Column> &columns,
                    const std::vector<ZRBRecord> &records, quint8 version = 0x03);
/// The columns of the account and payment tables as the ZRB software writes them.
std::vector<testing::DbaseWriter::Column> zrbAccountColumns();
std::vector<testing::DbaseWriter::Column> zrbPaymentColumns();

bool writeBytes(const QString &path, const QByteArray &bytes);

} // namespace tarnwick::test
