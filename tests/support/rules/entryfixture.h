#pragma once

#include <support/qstringprinter.h>

#include <model/basepayment.h>
#include <model/debitaccount.h>
#include <platform/notificationcenter.h>
#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>

#include <QDateTime>
#include <QStringList>

#include <memory>
#include <ostream>

namespace tarnwick::test {

/// An in-memory document and a master-data store that knows the postal codes 8000 (CH) and
/// 9490 (LI); the clock pinned at Friday 31 January 2025 14:25, the remembered new-payment
/// values of the user defaults removed, both again at the end.
class EntryFixture {
public:
    EntryFixture();
    ~EntryFixture();
    EntryFixture(const EntryFixture &) = delete;
    EntryFixture &operator=(const EntryFixture &) = delete;

    static QDateTime pinnedNow();
    static void clearDefaults();

    DebitAccount *account(const QString &name, const QString &number, bool isDefault = false);
    Tag *tag(const QString &text);

    std::shared_ptr<platform::PersistentStore> store;
    std::unique_ptr<platform::ObjectContext> context;

private:
    std::shared_ptr<platform::PersistentStore> m_masterStore;
    std::unique_ptr<platform::ObjectContext> m_masterContext;
};

/// Records the notifications of one name on the default centre while it lives.
class NotificationRecorder {
public:
    explicit NotificationRecorder(const QString &name);
    ~NotificationRecorder();

    QList<const void *> senders;

private:
    platform::NotificationCenter::Token m_token;
};

} // namespace tarnwick::test
