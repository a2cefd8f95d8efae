// SPDX-License-Identifier: GPL-3.0-or-later
#include "printing.h"

#include "message_box.h"
#include "qtext.h"

#include "core/fs.h"
#include "core/names.h"
#include "core/text.h"

#if defined(KELDRUN_PRINT_LINKED)
extern "C" toolkit::PrintService* KeldrunMakePrintService(int version);
#elif defined(Q_OS_WIN)
#include <QFileInfo>
#include <QLibrary>
#else
#include <dlfcn.h>
#include <sys/stat.h>
#endif

namespace toolkit {
using namespace Qt::Literals::StringLiterals;

namespace {
PrintResponder& Responder() {
    static PrintResponder responder;
    return responder;
}
std::string& ModuleFolder() {
    static std::string folder;
    return folder;
}

#ifndef KELDRUN_PRINT_LINKED
// The module's entry point from the file at `path` (text, as the program holds names), loaded
// for good: objects it made live on, so it is never unloaded. Null with the reason, in French.
MakePrintServiceFunction LoadEntry(const std::string& path, const QString& shown, QString& why) {
    const std::optional<std::string> disk = core::DiskNameOf(path);
    void* entry = nullptr;
#ifdef Q_OS_WIN
    QLibrary library(PathToQ(path));
    library.setLoadHints(QLibrary::PreventUnloadHint | QLibrary::ResolveAllSymbolsHint);
    const bool exists = disk && QFileInfo::exists(library.fileName());
    const bool loaded = exists && library.load();
    const QString cause = library.errorString();
    if (loaded) {
        entry = reinterpret_cast<void*>(library.resolve(kPrintModuleEntry));
    }
#else
    // By its bytes: a folder name in any encoding reaches the same file.
    struct stat status {};
    const bool exists = disk && ::stat(disk->c_str(), &status) == 0;
    void* handle =
        exists ? ::dlopen(disk->c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE) : nullptr;
    const bool loaded = handle != nullptr;
    const char* error = loaded ? nullptr : ::dlerror();
    const QString cause = error != nullptr ? QString::fromLocal8Bit(error) : QString();
    if (loaded) {
        entry = ::dlsym(handle, kPrintModuleEntry);
    }
#endif
    if (!exists) {
        why = u"le module d'impression "_s + shown + u" est introuvable."_s;
    } else if (!loaded) {
        why = u"le module d'impression "_s + shown + u" ne peut pas être chargé ("_s + cause +
              u")."_s;
    } else if (entry == nullptr) {
        why = shown + u" n'est pas un module d'impression de ce programme."_s;
    }
    return reinterpret_cast<MakePrintServiceFunction>(entry);
}

#endif

#ifdef KELDRUN_PRINT_LINKED
// Linked in: always there, always of this version.
PrintService* MakeService(QString&) {
    return KeldrunMakePrintService(kPrintModuleVersion);
}
#else
// A new service from the module beside the program; or null with the reason, in French. Tests
// load modules from several folders in turn.
PrintService* MakeService(QString& why) {
    static MakePrintServiceFunction make = nullptr;
    static std::string loadedFrom;
    std::string folder = ModuleFolder();
    if (folder.empty()) {
        const std::string executable = core::ExecutablePath();
        if (executable.empty()) {
            why = u"le dossier du programme est inconnu."_s;
            return nullptr;
        }
        folder = core::FolderOfExecutable(executable);
    }
    const std::string path = folder + KELDRUN_PRINT_MODULE_FILE;
    const QString shown = u"« "_s + ToQ(core::ForTheEye(path)) + u" »"_s;
    if (make == nullptr || loadedFrom != path) {
        make = LoadEntry(path, shown, why);
        if (make == nullptr) {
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
#endif
} // namespace

void SetPrintResponder(PrintResponder responder) {
    Responder() = std::move(responder);
}

void SetPrintModuleFolder(const std::string& folder) {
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
                            u"\r\nIl doit se trouver dans le dossier du programme : "
                            u"réinstallez celui-ci."_s,
                        static_cast<MessageButtons>(MessageButton::Ok));
            return false;
        }
    }
    return service_->execute(documentName_, Responder());
}

} // namespace toolkit
