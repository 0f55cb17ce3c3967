#include "camt053agents.h"

using namespace Qt::StringLiterals;

namespace tarnwick {

Camt053RelatedAgentsDeserializer::Camt053RelatedAgentsDeserializer()
    : m_debtorAgent(u"DbtrAgt"_s)
    , m_creditorAgent(u"CdtrAgt"_s)
    , m_intermediaryAgent(u"IntrmyAgt1"_s)
    , m_intermediaryAgent2(u"IntrmyAgt2"_s)
    , m_intermediaryAgent3(u"IntrmyAgt3"_s)
{
    for (auto *agent : {&m_debtorAgent, &m_creditorAgent, &m_intermediaryAgent,
                        &m_intermediaryAgent2, &m_intermediaryAgent3})
        agent->setChargedBytes(Camt053Rare<Camt053PartyAgent>::heldBytes);
}

} // namespace tarnwick
