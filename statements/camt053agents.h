#pragma once

#include "camt053common.h"
#include "camt053parties.h"
#include "camt053partyidentification.h"
#include "xmlpartdeserializer.h"

#include <QString>

#include <array>

namespace tarnwick {

/// The agents of a transaction; up to three intermediary agents stand between them, in the
/// order the payment passed them.
struct Camt053RelatedAgents {
    Camt053Rare<Camt053PartyAgent> debtorAgent;
    Camt053Rare<Camt053PartyAgent> creditorAgent;
    Camt053Rare<Camt053PartyAgent> intermediaryAgent;
    Camt053Rare<Camt053PartyAgent> intermediaryAgent2;
    Camt053Rare<Camt053PartyAgent> intermediaryAgent3;

    friend bool operator==(const Camt053RelatedAgents &, const Camt053RelatedAgents &) = default;
};

class Camt053RelatedAgentsDeserializer final
    : public XMLBasePartDeserializer<Camt053RelatedAgents> {
public:
    Camt053RelatedAgentsDeserializer();

    QStringView elementKey() const override { return u"RltdAgts"; }
    std::span<XMLPartDeserializerMethods *const> childDeserializers() const override
    {
        return m_children;
    }
    Camt053RelatedAgents makeElement() const override { return make(*this); }
    Camt053RelatedAgents takeElement() override { return make(*this); }

private:
    template<typename Self>
    static Camt053RelatedAgents make(Self &self)
    {
        return {rareValue(self.m_debtorAgent, self.m_debtorAgents),
                rareValue(self.m_creditorAgent, self.m_creditorAgents),
                rareValue(self.m_intermediaryAgent, self.m_intermediaryAgents),
                rareValue(self.m_intermediaryAgent2, self.m_intermediaryAgents),
                rareValue(self.m_intermediaryAgent3, self.m_intermediaryAgents)};
    }

    XMLLazyDeserializer<Camt053PartyAgentDeserializer> m_debtorAgent;
    XMLLazyDeserializer<Camt053PartyAgentDeserializer> m_creditorAgent;
    XMLLazyDeserializer<Camt053PartyAgentDeserializer> m_intermediaryAgent;
    XMLLazyDeserializer<Camt053PartyAgentDeserializer> m_intermediaryAgent2;
    XMLLazyDeserializer<Camt053PartyAgentDeserializer> m_intermediaryAgent3;
    std::array<XMLPartDeserializerMethods *, 5> m_children{
        &m_debtorAgent, &m_creditorAgent, &m_intermediaryAgent, &m_intermediaryAgent2,
        &m_intermediaryAgent3};
    // Transaction after transaction names the same few banks.
    Camt053RareSharer<Camt053PartyAgent> m_debtorAgents;
    Camt053RareSharer<Camt053PartyAgent> m_creditorAgents;
    Camt053RareSharer<Camt053PartyAgent> m_intermediaryAgents;
};

} // namespace tarnwick
