// SPDX-License-Identifier: GPL-3.0-or-later
#include "printing.h"

#include "message_box.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

namespace toolkit {
using namespace Qt::Literals::StringLiterals;

namespace {
PrintResponder& Responder() {
    static PrintResponder responder;
    return responder;
}
QString& ModuleFolder() {
    static QString folder;
    return folder;
}

QString ModulePath() {
    const QString folder =
        ModuleFolder().isEmpty() ? QCoreApplication::applicationDirPath() : ModuleFolder();
    return QDir(folder).filePath(QStringLiteral(KELDRUN_PRINT_MODULE_FILE));
}

// A new service from the module, loaded once and never unloaded (its objects live on); or null
// with the reason, in French. Tests may load modules from two folders in turn.
PrintService* MakeService(QString& why) {
    static MakePrintServiceFunction make = nullptr;
    static QString loadedFrom;
    const QString path = ModulePath();
    const QString shown = u"« "_s + QDir::toNativeSeparators(path) + u" »"_s;
    if (make == nullptr || loadedFrom != path) {
        make = nullptr;
        QLibrary library(path);
        if (!library.load()) {
            why = u"le module d'impression "_s + shown + u" est introuvable ou illisible."_s;
            return nullptr;
        }
        make = reinterpret_cast<MakePrintServiceFunction>(library.resolve(kPrintModuleEntry));
        if (make == nullptr) {
            why = shown + u" n'est pas un module d'impression de ce programme."_s;
            return nullptr;
        }
        loadedFrom = path;
    }
    PrintService* service = make(kPrintModuleVersion);
    if (service == nullptr) {
        why = u"le module d'impression "_s + shown +
              u" est celui d'une autre version du programme."_s;
    }
    return service;
}
} // namespace

void SetPrintResponder(PrintResponder responder) {
    Responder() = std::move(responder);
}

void SetPrintModuleFolder(const QString& folder) {
    ModuleFolder() = folder;
}

PrintDialog::PrintDialog() = default;

PrintDialog::~PrintDialog() = default;

bool PrintDialog::execute() {
    if (!service_) {
        QString why;
        service_.reset(MakeService(why));
        if (!service_) {
            ShowMessage(MessageKind::Error,
                        u"Impossible d'imprimer : "_s + why +
                            u"\r\nLe module d'impression accompagne le programme dans son "
                            u"dossier : réinstallez le programme."_s,
                        static_cast<MessageButtons>(MessageButton::Ok));
            return false;
        }
    }
    return service_->execute(documentName_, Responder());
}

} // namespace toolkit
