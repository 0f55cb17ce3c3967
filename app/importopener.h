#pragma once

#include <importwizard/importenvironment.h>

namespace tarnwick {

class DocumentController;

/// Opens the documents the import made through the document controller, as the user's own
/// opening does.
class ImportOpener final : public DocumentOpener {
public:
    explicit ImportOpener(DocumentController &controller);

    void openDocument(const QString &path, Display display, Completion completion) override;

private:
    DocumentController &m_controller;
};

} // namespace tarnwick
