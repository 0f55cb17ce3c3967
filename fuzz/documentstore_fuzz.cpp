// A document file as the program opens it: converted first when it is of an earlier model
// version, opened with the store's checks of its schema and texts, then fetched as the first
// windows fetch it (the debit accounts by name, every payment) with every value and every
// relationship of every object read.
//
// With TARNWICK_FUZZ_SEEDS set to a folder, writes seed documents of each model version there
// (small pages, so that the fuzzer's inputs stay small), and one whose payments table points at
// the same pages again and again, and ends.
#include "fuzzapplication.h"

#include <support/platform/loopingtable.h>

#include <model/documentmodel.h>
#include <model/migrationmanager.h>
#include <model/olddocumentmodels.h>
#include <platform/decimal.h>
#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdlib>
#include <memory>

using namespace tarnwick;

namespace {

/// Every value and relationship of `object`, read as a window or a script would.
void readEverything(const platform::ManagedObject &object)
{
    for (const platform::PropertyDescription *property : object.entity().properties()) {
        if (property->isAttribute()) {
            (void)object.value(*property).toString();
        } else if (property->isToOne()) {
            if (const platform::ManagedObject *target = object.object(*property))
                (void)target->objectId();
        } else {
            (void)object.objects(property->name).size();
        }
    }
}

void fetchAndRead(platform::ObjectContext &context)
{
    platform::FetchRequest accounts{QStringLiteral("DebitAccount"), {}, {}, 0, true};
    accounts.sortDescriptors = {{QStringLiteral("name"), true}};
    (void)context.fetch(accounts);
    for (const platform::EntityDescription *entity : context.store().model().entities()) {
        const auto objects = context.fetch({entity->name(), {}, {}, 0, true});
        if (!objects)
            continue;
        for (const platform::ManagedObject *object : *objects)
            readEverything(*object);
    }
}

// One object of every entity with every attribute set, each to-one pointing at another object
// and each to-many holding one.
void fill(platform::ObjectContext &context)
{
    QHash<QString, platform::ManagedObject *> made;
    for (const platform::EntityDescription *entity : context.store().model().entities()) {
        if (!entity->isAbstract())
            made.insert(entity->name(), context.insertObject(entity->name()));
    }
    const auto some = [&made](const platform::EntityDescription *entity) {
        for (const platform::EntityDescription *member : entity->family()) {
            if (platform::ManagedObject *object = made.value(member->name()))
                return object;
        }
        return static_cast<platform::ManagedObject *>(nullptr);
    };
    for (platform::ManagedObject *object : std::as_const(made)) {
        for (const platform::PropertyDescription *property : object->entity().properties()) {
            if (property->isAttribute()) {
                switch (property->type) {
                case platform::AttributeType::String:
                case platform::AttributeType::Variant:
                    object->setValue(property->name, QStringLiteral("CH93 0076 2011 6238 5295 7"));
                    break;
                case platform::AttributeType::Decimal:
                    object->setValue(property->name,
                                     QVariant::fromValue(*platform::Decimal::fromString(u"12.50")));
                    break;
                case platform::AttributeType::Date:
                case platform::AttributeType::Day:
                    object->setValue(property->name,
                                     QDateTime(QDate(2025, 3, 3), QTime(0, 0), Qt::UTC));
                    break;
                case platform::AttributeType::Int16:
                case platform::AttributeType::Int32:
                case platform::AttributeType::Int64:
                case platform::AttributeType::Boolean:
                    object->setValue(property->name, 1);
                    break;
                case platform::AttributeType::Double:
                    object->setValue(property->name, 1.5);
                    break;
                case platform::AttributeType::Binary:
                    object->setValue(property->name, QByteArray("data"));
                    break;
                }
            } else if (platform::ManagedObject *target = some(property->destination)) {
                if (property->isToOne())
                    object->setObject(property->name, target);
                else
                    object->addObject(property->name, target);
            }
        }
    }
}

// The smallest pages SQLite has: a document of a few kilobytes.
void useSmallPages(const QString &path)
{
    sqlite3 *database = nullptr;
    sqlite3_open(path.toUtf8().constData(), &database);
    sqlite3_exec(database, "PRAGMA page_size = 512; VACUUM;", nullptr, nullptr, nullptr);
    sqlite3_close(database);
}

void writeSeeds(const QString &folder)
{
    const std::shared_ptr<const platform::ManagedObjectModel> models[] = {
        documentModelVersion1(), documentModelVersion3(), documentModel()};
    for (const auto &model : models) {
        const QString path = QDir(folder).filePath(
            QStringLiteral("seed-version-%1").arg(model->versionIdentifier()));
        (void)platform::PersistentStore::removeFiles(path);
        {
            auto store = platform::PersistentStore::open(path, model);
            if (!store)
                std::exit(1);
            auto context = platform::ObjectContext::create(*store);
            fill(**context);
            if (!(*context)->save())
                std::exit(1);
        }
        useSmallPages(path);
    }
    // Enough payments for the table to take the handful of pages the loop is made of.
    const QString looping = QDir(folder).filePath(QStringLiteral("seed-looping"));
    (void)platform::PersistentStore::removeFiles(looping);
    {
        auto store = platform::PersistentStore::open(looping, documentModel());
        if (!store)
            std::exit(1);
        auto context = platform::ObjectContext::create(*store);
        for (int index = 0; index < 40; ++index)
            (*context)
                ->insertObject(QStringLiteral("Payment"))
                ->setValue(QStringLiteral("message"), QString(60, u'x'));
        if (!(*context)->save())
            std::exit(1);
    }
    useSmallPages(looping);
    if (!test::makeTableLoop(looping, QStringLiteral("BasePayment")).isEmpty())
        std::exit(1);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::ensureApplication();
    if (const char *seeds = std::getenv("TARNWICK_FUZZ_SEEDS")) {
        writeSeeds(QString::fromLocal8Bit(seeds));
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::ensureApplication();
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Document.tarnwick"));
    (void)platform::PersistentStore::removeFiles(path);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 0;
        file.write(fuzz::bytes(data, size));
    }
    // The backup a conversion keeps goes once the document has opened, or failed to.
    const auto forgetBackup = qScopeGuard([&path] { MigrationManager::documentOpened(path); });
    MigrationManager migration(path);
    if (migration.needsMigration() && !migration.migrate())
        return 0;
    auto store = platform::PersistentStore::open(path, documentModel(),
                                                 platform::PersistentStore::Kind::Document);
    if (!store)
        return 0;
    auto context = platform::ObjectContext::create(*store);
    if (!context)
        return 0;
    fetchAndRead(**context);
    return 0;
}
