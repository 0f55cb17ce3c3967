#pragma once

namespace yorvel {
class Recipient;
}

namespace tarnwick {

namespace platform {
class ObjectContext;
}

class PaymentTemplate;

/// Turns a saved recipient of a former-edition document into a payment template.
class OldToNewTemplateSerialization {
public:
    /// `masterData` is read for the SEPA reach of international recipients.
    OldToNewTemplateSerialization(platform::ObjectContext &context,
                                  platform::ObjectContext *masterData);

    /// A new template inserted into the context, valid when its checks pass; nothing is saved.
    PaymentTemplate *convert(const yorvel::Recipient &old) const;

private:
    platform::ObjectContext &m_context;
    platform::ObjectContext *m_masterData;
};

} // namespace tarnwick
