#include "importreport.h"

#include <resources/localizedstrings.h>

#include <QMutexLocker>
#include <QSaveFile>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace tarnwick {

QString ImportReport::Entry::line() const
{
    const QString what = outcome == Outcome::leftOut
                             ? LocalizedStrings::lookup(u"load_old.report.left_out"_s)
                             : LocalizedStrings::lookup(u"load_old.report.changed"_s);
    QString text = kindName(kind);
    if (!record.isEmpty())
        text += u" \u201c"_s + record + u"\u201d"_s;
    return text + u": "_s + what + u" \u2013 "_s + reason;
}

void ImportReport::add(Kind kind, Outcome outcome, const QString &record, const QString &reason)
{
    const QMutexLocker lock(&m_mutex);
    m_entries.append(Entry{kind, outcome, record.simplified(), reason});
}

QList<ImportReport::Entry> ImportReport::entries() const
{
    const QMutexLocker lock(&m_mutex);
    return m_entries;
}

bool ImportReport::isEmpty() const
{
    const QMutexLocker lock(&m_mutex);
    return m_entries.isEmpty();
}

QString ImportReport::describePayment(const QString &recipient, const QString &amount,
                                      const QString &currency, const QString &date)
{
    QStringList parts;
    if (!recipient.trimmed().isEmpty())
        parts.append(recipient.trimmed());
    const QString sum = QStringList{amount.trimmed(), currency.trimmed()}.join(u' ').trimmed();
    if (!sum.isEmpty())
        parts.append(sum);
    if (!date.isEmpty())
        parts.append(date);
    return parts.join(u", "_s);
}

QString ImportReport::text(const QList<Entry> &entries)
{
    QString text = LocalizedStrings::lookup(u"load_old.report.header"_s) + u"\n\n"_s;
    for (const Entry &entry : entries)
        text += entry.line() + u'\n';
    return text;
}

platform::Expected<void, ImportReport::Error> ImportReport::save(const QList<Entry> &entries,
                                                                 const QString &path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return platform::Unexpected(Error::cannotWrite);
    const QByteArray bytes = text(entries).toUtf8();
    if (file.write(bytes) != bytes.size() || !file.commit())
        return platform::Unexpected(Error::cannotWrite);
    return {};
}

QString ImportReport::kindName(Kind kind)
{
    switch (kind) {
    case Kind::debitAccount:
        return LocalizedStrings::lookup(u"load_old.report.kind.debit_account"_s);
    case Kind::payment:
        return LocalizedStrings::lookup(u"load_old.report.kind.payment"_s);
    case Kind::recipient:
        return LocalizedStrings::lookup(u"load_old.report.kind.recipient"_s);
    case Kind::paymentOrder:
        return LocalizedStrings::lookup(u"load_old.report.kind.payment_order"_s);
    case Kind::record:
        break;
    }
    return LocalizedStrings::lookup(u"load_old.report.kind.record"_s);
}

} // namespace tarnwick
