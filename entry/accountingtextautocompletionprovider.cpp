#include "accountingtextautocompletionprovider.h"

#include <model/basepayment.h>
#include <platform/store/objectcontext.h>
#include <platform/store/predicate.h>

#include <QSet>

using namespace Qt::StringLiterals;

namespace tarnwick {

QStringList AccountingTextAutocompletionProvider::completions(const QString &substring) const
{
    if (!m_context || (m_prevSubstring && substring.contains(*m_prevSubstring)))
        return {};
    platform::FetchRequest request = Payment::fetchRequest();
    request.predicate =
        platform::Predicate::format(u"accountingText beginsWith[cd] %@"_s, substring);
    request.sortDescriptors = {{u"accountingText"_s, true,
                                platform::SortDescriptor::Comparison::LocalizedCaseInsensitive}};
    QStringList texts;
    QSet<QString> seen;
    // A failed fetch offers nothing, as no earlier payment would.
    if (const auto fetched = m_context->fetch(request)) {
        for (platform::ManagedObject *object : *fetched) {
            const auto *payment = dynamic_cast<Payment *>(object);
            const QString text =
                payment ? payment->accountingText().value_or(QString()) : QString();
            if (text.isEmpty() || seen.contains(text))
                continue;
            seen.insert(text);
            texts.append(text);
        }
    }
    if (texts.isEmpty())
        return {};
    texts.prepend(substring);
    for (QString &entry : texts) {
        for (const WildcardToken &token : m_supportedTokens)
            entry.replace(token.stringValue, u'[' + token.title + u']');
    }
    return texts;
}

QString AccountingTextAutocompletionProvider::replacingTokenTitles(const QString &text) const
{
    QString result = text;
    for (const WildcardToken &token : m_supportedTokens)
        result.replace(u'[' + token.title + u']', token.stringValue);
    return result;
}

} // namespace tarnwick
