#pragma once

#include <rules/masterdatalookups.h>
#include <rules/postaltownnames.h>

#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>

#include <functional>
#include <optional>

namespace tarnwick {

/// The postal directory's answers of one run over many payments, each postal code asked once:
/// the country of its first record and the towns listed under it. Payments stored without their
/// creditor's country ask them for every payment, and a run asks few codes many times. Made for
/// one run and dropped after it, so that the next run sees an update of the master data. Workers
/// may ask at the same time.
class PostalDirectoryAnswers {
public:
    PostalDirectoryAnswers() = default;
    PostalDirectoryAnswers(const PostalDirectoryAnswers &) = delete;
    PostalDirectoryAnswers &operator=(const PostalDirectoryAnswers &) = delete;

    /// The country of \a postalCode's first record: the one remembered, else \a ask's answer,
    /// remembered.
    std::optional<QString> countryCode(const QString &postalCode,
                                       const std::function<std::optional<QString>()> &ask) const;
    /// The towns listed under \a postalCode: those remembered, else \a ask's, remembered.
    QList<PostalTown> towns(const QString &postalCode,
                            const std::function<QList<PostalTown>()> &ask) const;
    /// Every name of the towns listed under \a postalCode in \a country: those remembered, else
    /// \a make's, remembered.
    PostalTownNames townNames(const QString &postalCode, const QString &country,
                              const std::function<PostalTownNames()> &make) const;

    /// While it lives, the postal directory's look-ups on this thread (`countryCode`,
    /// `postalTowns`) take their answers from \a answers; a null \a answers changes nothing.
    class Scope {
    public:
        explicit Scope(const PostalDirectoryAnswers *answers);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        const PostalDirectoryAnswers *m_previous;
    };
    /// The answers of the run this thread is in; null outside one.
    static const PostalDirectoryAnswers *current();
    /// On the main thread, answers kept until it returns to its event loop, for the master
    /// data it reads now: a list asks them of every row it paints or sorts by in one turn.
    /// Null on other threads.
    static const PostalDirectoryAnswers *ofThisTurn();

private:
    mutable QMutex m_mutex;
    mutable QHash<QString, std::optional<QString>> m_countries;
    mutable QHash<QString, QList<PostalTown>> m_towns;
    mutable QHash<QString, PostalTownNames> m_townNames;
};

} // namespace tarnwick
