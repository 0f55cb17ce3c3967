#pragma once

#include <QString>
#include <QStringList>

namespace tarnwick {

/// The names under which the towns the postal directory lists under one postal code go, and
/// whether a town as written is one of them. The one answer to "does the directory list this
/// town under this code" for every part of the program: the country an address is stored with,
/// and what a scanner's text proves.
///
/// A listed name goes by itself; by either side of a "/" ("Biel/Bienne"); without the number of
/// its delivery district and what follows it ("Lausanne 25", "Genève 71 CS CP"); without its
/// canton's abbreviation ("Küsnacht ZH", "Mauren FL", "Bertschikon (Gossau ZH)"); a locality by
/// its own name without the place in brackets and by that place ("Aproz (Nendaz)": "Aproz",
/// "Nendaz") and by the municipality it is part of where the directory names one ("Schwyz" for
/// "Ibach"); a locality whose first word is its town by that town ("Davos Platz": "Davos",
/// "Bern Swisscom": "Bern"); with "St.", "St-", "Ste-", "S.", "Sta." and "b." written out
/// ("Sankt Gallen", "Saint-Imier", "Sant'Antonino", "Muri bei Bern"); in the other national
/// languages of the towns that go by several ("Genf", "Berne", "Bâle"); and each of these with
/// its umlauts written out ("Zuerich"). A town written with a district's number or a quarter
/// after one of them ("Zürich 1", "Zürich-Fluntern", "Rapperswil-Jona") is that town.
class PostalTownNames {
public:
    /// How closely a town must be written to be one of the names.
    enum class Spelling {
        /// Letter case, accents, blanks, dots and other signs aside, as people write addresses
        /// ("Zurich", "St.Gallen", "Kusnacht").
        loose,
        /// Letter case, blanks and dots aside: accents and other signs count, since a keyboard
        /// layout's mix-up changes just these ("Zèrich" is not "Zürich").
        exact,
    };

    PostalTownNames() = default;
    /// The names of \a listed, the directory's names of the towns of one postal code.
    explicit PostalTownNames(const QStringList &listed);

    /// Every name, those listed first; none repeated.
    const QStringList &names() const { return m_names; }
    bool isEmpty() const { return m_names.isEmpty(); }
    /// Whether \a town is one of the names, or one of them with a district's number or a
    /// quarter after it; a town written with a canton's abbreviation only where that canton's.
    bool lists(const QString &town, Spelling spelling) const;

    /// Whether \a town is \a name, or \a name followed by a blank and more (a district's
    /// number, a quarter) or by a hyphen and a capital ("Zürich-Fluntern", not "-de-Fonds").
    static bool isName(const QString &town, const QString &name, Spelling spelling);

    /// The \a municipality a listed \a locality of \a country is part of, as a town to list
    /// beside it: with the canton the locality's name carries, FL in Liechtenstein ("Mauren
    /// (FL)" of "Schaanwald"), so that it stands for that canton's town only.
    static QString municipalityOf(const QString &municipality, const QString &locality,
                                  const QString &country);

    friend bool operator==(const PostalTownNames &, const PostalTownNames &) = default;

private:
    QStringList m_names;
    /// The canton of the listed name each of `m_names` was made from; empty for none.
    QStringList m_cantons;
    /// `m_names` as `Spelling::loose` compares them, in the same order.
    QStringList m_looseNames;
};

} // namespace tarnwick
