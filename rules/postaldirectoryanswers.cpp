/*
 * Keeps postal directory answers in memory so that a repeated question is a hash look-up. The
 * three look-ups share one template and one mutex, and the caller's function is run only on a
 * miss. A run's store reaches code further down the same thread through a thread-local pointer
 * that `Scope` sets and puts back. The main thread can instead use a store that a queued call
 * drops.
 */
#include "postaldirectoryanswers.h"

#include "masterdatacontext.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QThread>

#include <memory>

namespace tarnwick {

namespace {

// Borrowed, not owned: the store must outlive each `Scope` that points here. A new thread starts
// with null.
thread_local const PostalDirectoryAnswers *currentAnswers = nullptr;

// The remembered answer for \a key, else \a ask's, remembered. The question is asked without
// the lock: another worker asking the same code meanwhile gets the same answer.
template<typename Answer>
Answer remembered(QMutex &mutex, QHash<QString, Answer> &answers, const QString &key,
                  const std::function<Answer()> &ask)
{
    {
        const QMutexLocker lock(&mutex);
        // An empty answer counts as found, so a code without a country is not asked again.
        if (const auto found = answers.constFind(key); found != answers.cend())
            return *found;
    }
    Answer answer = ask();
    const QMutexLocker lock(&mutex);
    answers.insert(key, answer);
    return answer;
}

} // namespace

std::optional<QString>
PostalDirectoryAnswers::countryCode(const QString &postalCode,
                                    const std::function<std::optional<QString>()> &ask) const
{
    return remembered(m_mutex, m_countries, postalCode, ask);
}

QList<PostalTown> PostalDirectoryAnswers::towns(const QString &postalCode,
                                                const std::function<QList<PostalTown>()> &ask) const
{
    return remembered(m_mutex, m_towns, postalCode, ask);
}

PostalTownNames
PostalDirectoryAnswers::townNames(const QString &postalCode, const QString &country,
                                  const std::function<PostalTownNames()> &make) const
{
    // The line break keeps the parts apart: without it, "12" with "3A" and "1" with "23A" would
    // share a key.
    return remembered(m_mutex, m_townNames, postalCode + u'\n' + country, make);
}

PostalDirectoryAnswers::Scope::Scope(const PostalDirectoryAnswers *answers)
    : m_previous(currentAnswers)
{
    if (answers)
        currentAnswers = answers;
}

PostalDirectoryAnswers::Scope::~Scope()
{
    // Nested scopes must end in reverse order, on the thread that opened them.
    currentAnswers = m_previous;
}

const PostalDirectoryAnswers *PostalDirectoryAnswers::current()
{
    return currentAnswers;
}

const PostalDirectoryAnswers *PostalDirectoryAnswers::ofThisTurn()
{
    QCoreApplication *application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread())
        return nullptr;
    // Only the main thread comes here.
    static std::unique_ptr<PostalDirectoryAnswers> answers;
    static platform::ObjectContext *answering = nullptr;
    platform::ObjectContext *masterData = masterDataViewContext();
    if (answers && answering == masterData)
        return answers.get();
    // If the master data changed within the turn, the reset queued earlier is still pending and
    // drops the new store too.
    const bool queued = answers != nullptr;
    // This destroys the previous store, so pointers returned earlier must not be kept.
    answers = std::make_unique<PostalDirectoryAnswers>();
    answering = masterData;
    // An update of the master data reaches the next turn.
    if (!queued)
        QMetaObject::invokeMethod(
            application, [] { answers.reset(); }, Qt::QueuedConnection);
    return answers.get();
}

} // namespace tarnwick
