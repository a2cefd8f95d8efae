// SPDX-License-Identifier: GPL-3.0-or-later
// Savegames and their archives: which savegame an archive holds, shown in the savegame table,
// and the warnings before a deletion or an export takes away one that none holds.
#include "tform1.h"

#include "core/copier.h"
#include "core/fs.h"
#include "core/header.h"
#include "core/names.h"
#include "core/undo.h"
#include "core_messages.h"
#include "error_causes.h"
#include "toolkit/message_box.h"
#include "toolkit/pictures.h"
#include "toolkit/qtext.h"
#include "window_texts.h"

#include <QPainter>

#include <algorithm>

namespace keldrun {
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kSaveRows = core::kSlotCount;
constexpr auto kYesNo = toolkit::MessageButton::Yes | toolkit::MessageButton::No;

const QPixmap& ArchivedPicture() {
    static const QPixmap picture = toolkit::ProgramPicture(toolkit::kArchivedPicture);
    return picture;
}

// The room the picture takes at the right of a file-name cell.
int ArchivedRoom() {
    return ArchivedPicture().width() + 2;
}

QString ArchivedNote(const core::Holding& holding) {
    if (!holding.archive.empty()) {
        return u"Archivée sous « "_s + toolkit::ToQ(holding.archive) +
               (holding.renumbered ? u" » (renumérotée)"_s : u" »"_s);
    }
    if (!holding.otherBytes.empty()) {
        return u"Une archive « "_s + toolkit::ToQ(holding.otherBytes) +
               u" » existe, avec d'autres octets"_s;
    }
    return u"Dans aucune archive"_s;
}

// "savegame.3 : Ville, n° 007", as a question lists a savegame; a header that cannot be read
// gives the name alone.
QString SaveLine(const std::string& name, const std::string& description,
                 const std::string& number) {
    QStringList parts;
    if (!description.empty()) {
        parts.append(toolkit::ToQ(description));
    }
    if (!number.empty()) {
        parts.append(u"n° "_s + toolkit::ToQ(number));
    }
    return parts.isEmpty() ? toolkit::ToQ(name)
                           : toolkit::ToQ(name) + u" : "_s + parts.join(u", "_s);
}

// A savegame's header, read without a word when it cannot be: its description and number are
// then empty, and no archive is found for it.
std::pair<std::string, std::string> QuietHeaderOf(const std::string& path) {
    const core::HeaderRead read = core::ReadHeader(path);
    if (!read.Complete()) {
        return {};
    }
    return {core::SceneDescriptionOf(read.header),
            core::SaveNumberText(core::SaveNumberOf(read.header))};
}

} // namespace

const std::string& TForm1::archiveOfRow(int row) const {
    static const std::string none;
    return row > 0 && row < static_cast<int>(archivedAs_.size())
               ? archivedAs_[static_cast<std::size_t>(row)].archive
               : none;
}

core::Holding TForm1::archiveHolding(const SaveToArchive& save) {
    // No number: the header could not be read, and archiving would make no archive of it.
    if (save.name.empty() || save.number.empty()) {
        return {};
    }
    if (!archiveNames_) {
        std::vector<std::string> names;
        names.reserve(ListBox1.size());
        for (const auto& item : ListBox1) {
            names.push_back(item.fileName);
        }
        archiveNames_.emplace(std::move(names));
    }
    return core::ArchiveHolding(Program.ProgramFolder + save.name, Program.ArchiveFolder,
                                core::MakeArchiveFileName(save.description, save.number),
                                *archiveNames_, comparedFiles_);
}

void TForm1::showArchivedState() {
    const int run = ++archivedRuns_;
    archivedAs_.assign(kSaveRows + 1, {});
    std::vector<core::Holding> found(archivedAs_.size());
    {
        // Comparing large files yields to the window: the commands wait meanwhile.
        const core::CopyRun comparing(Program);
        for (int row = 1; row <= kSaveRows; ++row) {
            found[static_cast<std::size_t>(row)] = archiveHolding(
                {StringGrid1->cell(1, row), StringGrid1->cell(2, row), StringGrid1->cell(3, row)});
            if (run != archivedRuns_) {
                return; // a rebuild meanwhile showed the state of its own table
            }
        }
    }
    archivedAs_ = std::move(found);
    for (int row = 1; row <= kSaveRows; ++row) {
        const core::Holding& holding = archivedAs_[static_cast<std::size_t>(row)];
        const bool filled = !StringGrid1->cell(1, row).empty();
        StringGrid1->reserveRight(1, row, holding.archive.empty() ? 0 : ArchivedRoom());
        StringGrid1->setCellNote(1, row, filled ? ArchivedNote(holding) : QString());
    }
    StringGrid1->viewport()->update();
}

void TForm1::drawArchived(int column, int row, const QRect& rect, QPainter& painter) const {
    if (column == 1 && !archiveOfRow(row).empty()) {
        const QPixmap& picture = ArchivedPicture();
        painter.drawPixmap(rect.right() - picture.width(),
                           rect.top() + (rect.height() - picture.height()) / 2, picture);
    }
}

QString TForm1::unarchivedMarkedSaves() {
    QString lines;
    const core::CopyRun comparing(Program);
    for (int row = 1; row <= kSaveRows; ++row) {
        if (StringGrid1->cell(0, row) != kSelectionMark) {
            continue;
        }
        // Looked at again now: the files may have changed since the table was built.
        const SaveToArchive save{StringGrid1->cell(1, row), StringGrid1->cell(2, row),
                                 StringGrid1->cell(3, row)};
        if (archiveHolding(save).archive.empty()) {
            lines += u"\r\n"_s + SaveLine(save.name, save.description, save.number);
        }
    }
    return lines;
}

void TForm1::startCopies() {
    Program.CopyErrorFlag = false;
    copyFailures_.clear();
}

QString TForm1::copyFailureLines() const {
    QString lines;
    for (const auto& [name, cause] : copyFailures_) {
        lines += u"\r\n"_s + toolkit::ToQ(name) + u" : "_s + cause;
    }
    return lines;
}

namespace {
// The size of the file at `path`, or its error number.
int SizeOf(const std::string& path, std::int64_t& size) {
    core::FileHandle file = core::kNoFile;
    if (const int error = core::Fs().Open(path, core::OpenMode::Read, file); error != 0) {
        return error;
    }
    const int error = core::Fs().Size(file, size);
    core::Fs().Close(file);
    return error;
}

QString ShorterThanAHeader(std::int64_t size) {
    return u"plus court que l'en-tête d'une sauvegarde (%1 octets sur %2)"_s.arg(size).arg(
        core::kHeaderSize);
}
} // namespace

QString TForm1::whyNoNumber(const std::string& path) {
    std::int64_t size = 0;
    if (const int error = SizeOf(path, size); error != 0) {
        return CauseOf(error);
    }
    return size < static_cast<std::int64_t>(core::kHeaderSize) ? ShorterThanAHeader(size)
                                                               : u"son en-tête ne se lit pas"_s;
}

std::optional<QString> TForm1::whyNoArchive(const std::string& fileName) const {
    if (!core::IsArchiveFileName(fileName)) {
        return u"son nom n'est pas celui d'une archive (scène.numéro)"_s;
    }
    std::int64_t size = 0;
    // One that does not open is left to the copy, which says so.
    if (SizeOf(Program.ArchiveFolder + fileName, size) == 0 &&
        size < static_cast<std::int64_t>(core::kHeaderSize)) {
        return ShorterThanAHeader(size);
    }
    return std::nullopt;
}

bool TForm1::archiveSave(core::UndoRecording& recording, const SaveToArchive& save) {
    const std::string fileName = core::MakeArchiveFileName(save.description, save.number);
    const std::string source = Program.ProgramFolder + save.name;
    const auto fail = [&](QString cause) {
        Program.CopyErrorFlag = true;
        copyFailures_.push_back({save.name, std::move(cause)});
        return true;
    };
    // No number: the header could not be read. A scene name that is not a plain file name
    // must never become a path, and one with a leading dot would give an archive that file
    // managers hide.
    if (save.number.empty()) {
        return fail(whyNoNumber(source));
    }
    if (!core::StaysInFolder(fileName)) {
        return fail(u"le nom de sa scène, « "_s + toolkit::ToQ(save.description) +
                    u" », ne peut pas être un nom de fichier"_s);
    }
    if (save.description.starts_with('.')) {
        return fail(u"le nom de sa scène, « "_s + toolkit::ToQ(save.description) +
                    u" », commence par un point : son archive serait un fichier caché"_s);
    }
    const std::string target = Program.ArchiveFolder + fileName;
    // The copy takes the place of every case twin of its name: each must hold these bytes
    // already, or the user is asked.
    const auto twins = core::Fs().CaseVariants(target);
    const bool differs = std::any_of(twins.begin(), twins.end(), [&](const auto& twin) {
        return !core::SameBytes(source, twin);
    });
    if (core::Fs().IsFile(source) && differs &&
        toolkit::ShowMessage(toolkit::MessageKind::Confirmation,
                             u"L'archive <"_s + toolkit::ToQ(fileName) +
                                 u"> existe déjà et elle est différente.\r\n"
                                 u"Voulez-vous la remplacer ?"_s,
                             kYesNo) != toolkit::MessageResult::Yes) {
        return true;
    }
    const bool recorded = recording.BeforeWrite(core::UndoPlace::ArchiveFolder, fileName,
                                                core::UndoPlace::GameFolder, save.name);
    ShowUndoNotices(recording.TakeNotices());
    if (!recorded) {
        return false;
    }
    // A source that cannot be opened is a failure with its cause too.
    core::Content written;
    if (const int error = core::CopyWholeFile(source, target, core::CopyPlacement::ReplaceEveryCase,
                                              Program, &written);
        error != 0) {
        return fail(CauseOf(error));
    }
    recording.Wrote(core::UndoPlace::ArchiveFolder, fileName, written);
    return true;
}

TForm1::ExportGuard TForm1::guardExport(core::UndoRecording& recording, std::size_t slots) {
    // Every case variant of a target's name gives way to the export.
    struct Replaced {
        SaveToArchive save;
        std::size_t slot;
    };
    std::vector<Replaced> unarchived;
    {
        const core::CopyRun comparing(Program);
        for (std::size_t slot = 0; slot < slots; ++slot) {
            const std::string target =
                Program.ProgramFolder + core::SavegameFileName(static_cast<int>(slot));
            for (const auto& variant : core::Fs().CaseVariants(target)) {
                if (!core::Fs().IsFile(variant)) {
                    continue;
                }
                auto [description, number] = QuietHeaderOf(variant);
                SaveToArchive save{std::string(core::FileNamePart(variant)), std::move(description),
                                   std::move(number)};
                if (archiveHolding(save).archive.empty()) {
                    unarchived.push_back({std::move(save), slot});
                }
            }
        }
    }
    if (unarchived.empty()) {
        return ExportGuard::Export;
    }
    QString text = u"L'export va remplacer des sauvegardes qui ne sont dans aucune archive :"_s;
    for (const auto& [save, slot] : unarchived) {
        text += u"\r\nemplacement %1 - "_s.arg(slot) +
                SaveLine(save.name, save.description, save.number);
    }
    const auto answer = toolkit::ShowMessage(toolkit::MessageKind::Confirmation, text,
                                             kYesNo | toolkit::MessageButton::Cancel,
                                             {{toolkit::MessageButton::Yes, u"&Archiver d'abord"_s},
                                              {toolkit::MessageButton::No, u"&Remplacer"_s}});
    if (answer == toolkit::MessageResult::No) {
        return ExportGuard::Export;
    }
    if (answer != toolkit::MessageResult::Yes) {
        return ExportGuard::Cancel;
    }
    startCopies();
    bool recorded = true;
    {
        const core::CopyRun run(Program);
        for (const auto& replaced : unarchived) {
            recorded = archiveSave(recording, replaced.save);
            if (!recorded) {
                break;
            }
        }
    }
    // The archive list shows the new archives, as after archiving.
    RefreshArchiveList();
    FileListBox2.reread();
    if (!recorded) {
        return ExportGuard::Stop; // the undo record said why
    }
    // Looked at once: the savegames archived meanwhile, and those the player chose to keep in
    // no archive (an archive of their name holds other bytes), which are not replaced either.
    QString archived;
    QString kept;
    {
        const core::CopyRun comparing(Program);
        for (const auto& replaced : unarchived) {
            (archiveHolding(replaced.save).archive.empty() ? kept : archived) +=
                u"\r\n"_s +
                SaveLine(replaced.save.name, replaced.save.description, replaced.save.number);
        }
    }
    // The export stops: what was archived meanwhile is said, and the undo is named after it.
    const auto stop = [&](toolkit::MessageKind kind, QString text) {
        if (!archived.isEmpty()) {
            text += u"\r\nCes sauvegardes ont été archivées :"_s + archived;
            recording.Rename(core::UndoCommand::Archiving);
        }
        toolkit::ShowMessage(kind, text,
                             static_cast<toolkit::MessageButtons>(toolkit::MessageButton::Ok));
        return ExportGuard::Stop;
    };
    if (Program.CopyErrorFlag) {
        // A savegame that could not be archived is not replaced.
        return stop(toolkit::MessageKind::Error,
                    u"Il y a des erreurs ! L'export n'a pas eu lieu."_s + copyFailureLines());
    }
    if (!kept.isEmpty()) {
        return stop(toolkit::MessageKind::Warning,
                    u"Ces sauvegardes ne sont toujours dans aucune archive :"_s + kept +
                        u"\r\nL'export n'a pas eu lieu."_s);
    }
    return ExportGuard::Export;
}

} // namespace keldrun
