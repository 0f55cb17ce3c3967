#pragma once

#include "servicepublisher.h"

#include <memory>

class QSocketNotifier;

namespace phonlink {

/// Announces the service through the DNS-SD interface of the system's mDNS daemon (Avahi).
/// Without a daemon, registration fails at once and `failed` reports `Failure::NoDaemon`.
class DNSServicePublisher final : public ServicePublisher {
    Q_OBJECT
public:
    explicit DNSServicePublisher(QObject *parent = nullptr);
    ~DNSServicePublisher() override;

    void publish(quint16 port) override;
    void stop() override;

private:
    struct Registration;

    void processResult();

    std::unique_ptr<Registration> m_registration;
};

} // namespace phonlink
