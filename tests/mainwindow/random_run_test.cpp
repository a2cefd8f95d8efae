// SPDX-License-Identifier: GPL-3.0-or-later
// A long seeded run of the real main window, driven through its handlers as a user and the
// game would drive it, with files changed from outside (now and then waited for until the
// folder watch shows them) and faults injected now and then. A model of the two folders
// follows every step. A failure names the seed and the step.
// KELDRUN_SEED and KELDRUN_STEPS choose another run (scripts/random-runs.sh runs many).
#include "core/copier.h"
#include "core/header.h"
#include "core/names.h"
#include "core/text.h"
#include "disk_contents.h"
#include "fs_faults.h"
#include "mainwindow/window_texts.h"
#include "program_windows.h"
#include "savegame_bytes.h"
#include "toolkit/qtext.h"
#include "watch_events.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <vector>

using namespace keldrun;
using namespace Qt::Literals::StringLiterals;

namespace {

using Snapshot = std::map<std::string, std::string>; // "name" or "Archives/name" -> bytes
const std::string kArchives = "Archives/";

unsigned long EnvironmentNumber(const char* name, unsigned long otherwise) {
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::strtoul(text, nullptr, 10) : otherwise;
}

// What a step may change: a file may take one of these contents, or vanish; archives may be
// renumbered (name and header together).
struct Allowed {
    std::map<std::string, std::set<std::string>> mayBecome;
    std::set<std::string> mayVanish;
    bool renumbering = false;
};

std::string Renumbered(std::string bytes, unsigned number) {
    if (bytes.size() >= 77) {
        bytes[75] = static_cast<char>(number & 0xFF);
        bytes[76] = static_cast<char>(number >> 8);
    }
    return bytes;
}

std::optional<unsigned> NumberOf(const std::string& name) {
    const auto dot = name.rfind('.');
    const std::string digits = dot == std::string::npos ? "" : name.substr(dot + 1);
    if (digits.empty() || digits.size() > 5 ||
        digits.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    return static_cast<unsigned>(std::stoul(digits));
}

std::string StemOf(const std::string& name) {
    return name.substr(0, name.rfind('.'));
}

} // namespace

class RandomRunTest : public WindowTest {
    Q_OBJECT

    std::mt19937 random_;
    std::mt19937 moreAnswers_;
    int step_ = 0;
    unsigned long seed_ = 0;
    bool savesStale_ = false;
    bool archivesStale_ = false;

    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    bool chance(int percent) { return pick(1, 100) <= percent; }
    QString action_;
    QString where() const {
        return u"graine %1, étape %2 (%3)"_s.arg(seed_).arg(step_).arg(action_);
    }

    // The files but for the program's lock, which is neither a savegame nor an archive.
    Snapshot take() const {
        Snapshot files;
        for (const auto* folder : {"", "Archives/"}) {
            for (const auto& entry : std::filesystem::directory_iterator(game_->path() / folder)) {
                if (entry.is_regular_file() && entry.path().filename() != core::kLockFileName) {
                    files[folder + core::TextOfDiskName(entry.path().filename().string())] =
                        Contents(entry.path());
                }
            }
        }
        return files;
    }
    void put(const std::string& name, const std::string& bytes) {
        game_->write(core::DiskNameOf(name).value(), bytes);
    }

    // --- What the user and the outside world do.

    std::string sceneName() {
        static const char* const kScenes[] = {"Ville",    "Le pont",          "La crypte",
                                              "St. Jean", "Tour \x85 l'aube", ""};
        return kScenes[pick(0, 5)];
    }
    void gameSaves() {
        const int slot = pick(0, 14);
        put("savegame." + std::to_string(slot),
            SavegameBytes(sceneName(), static_cast<std::uint16_t>(pick(0, 1200)),
                          std::string(static_cast<std::size_t>(pick(0, 9000)), 'g')));
        savesStale_ = true;
    }
    void outsideChangesArchives() {
        const Snapshot files = take();
        std::vector<std::string> archives;
        for (const auto& [name, bytes] : files) {
            if (name.starts_with(kArchives)) {
                archives.push_back(name);
            }
        }
        const int what = pick(0, 2);
        if (what == 0 || archives.empty()) {
            // The last one comes from an old zip: its 0xE2 is no UTF-8.
            static const std::string kOdd[] = {"LISEZMOI",  "notes.md",
                                               "Le pont.",  "a.b c",
                                               "court.007", core::TextOfDiskName("Ch\xE2teau.044")};
            const std::string name =
                chance(60) ? core::MakeArchiveFileName(sceneName(), std::to_string(pick(0, 1500)))
                           : kOdd[pick(0, 5)];
            put(kArchives + name,
                name == "court.007"
                    ? "court"
                    : SavegameBytes("Dehors", static_cast<std::uint16_t>(pick(0, 99)), "dehors"));
        } else if (what == 1) {
            put(archives[static_cast<std::size_t>(pick(0, static_cast<int>(archives.size()) - 1))],
                SavegameBytes("Change", 3, "chang\xE9"));
        } else {
            std::filesystem::remove(
                game_->path() / core::DiskNameOf(archives[static_cast<std::size_t>(pick(
                                                     0, static_cast<int>(archives.size()) - 1))])
                                    .value());
        }
        archivesStale_ = true;
    }

    // A change from outside; now and then the player waits for the watch to show it, and both
    // panels then show the folders, whatever was changed in them before.
    void fromOutside(const std::function<void()>& change) {
        if (!chance(10)) {
            change();
            return;
        }
        QVERIFY2(SeenByTheWatch(form(), change),
                 qPrintable(where() + u" : la surveillance n'a rien vu"_s));
        savesStale_ = archivesStale_ = false;
    }

    void answerReindexWindow() {
        QTimer::singleShot(0, this, [this] {
            TForm4& window = program_->form4;
            const int rows = window.StringGrid2->rowCount() - 1;
            const int kind = pick(0, 2); // good, duplicates, too large
            for (int row = 1; row <= rows; ++row) {
                std::string text = std::to_string(row * 7 + pick(0, 6));
                if (kind == 1 && row == rows && rows > 1) {
                    text = window.StringGrid2->cell(0, 1);
                } else if (kind == 2 && row == rows) {
                    text = chance(50) ? "70000" : "3000000000";
                }
                window.StringGrid2->setCell(0, row, text);
            }
            window.BtVerifier->click();
            (window.BtValider->isEnabled() && chance(85) ? window.BtValider : window.BitBtn2)
                ->click();
        });
    }

    // --- What a command may do to the folders.

    Allowed archivingAllows(const Snapshot& before) {
        Allowed allowed;
        for (int row = 1; row <= 15; ++row) {
            const auto& grid = *form().StringGrid1;
            if (grid.cell(0, row) != kSelectionMark || grid.cell(1, row).empty()) {
                continue;
            }
            const std::string name =
                core::MakeArchiveFileName(grid.cell(2, row), grid.cell(3, row));
            const auto source = before.find(grid.cell(1, row));
            if (source == before.end()) {
                continue;
            }
            archiveMayBecome(allowed, before, name, source->second);
        }
        return allowed;
    }
    static void archiveMayBecome(Allowed& allowed, const Snapshot& before, const std::string& name,
                                 const std::string& bytes) {
        allowed.mayBecome[kArchives + name].insert(bytes);
        for (const auto& [path, was] : before) {
            if (core::EqualsIgnoringAsciiCase(path, kArchives + name)) {
                allowed.mayVanish.insert(path); // a case twin gives way to the copy
            }
        }
    }
    Allowed deletingAllows() {
        Allowed allowed;
        for (int row = 1; row <= 15; ++row) {
            if (form().StringGrid1->cell(0, row) == kSelectionMark) {
                allowed.mayVanish.insert(form().StringGrid1->cell(1, row));
            }
        }
        return allowed;
    }
    Allowed exportAllows(const Snapshot& before) {
        Allowed allowed;
        std::set<std::string> sources;
        std::vector<std::string> sourceNames;
        int marked = 0;
        for (int row = 1; row <= static_cast<int>(form().ListBox1.size()); ++row) {
            if (form().StringGrid2->cell(0, row) == kSelectionMark) {
                ++marked;
                sourceNames.push_back(form().ListBox1[static_cast<std::size_t>(row - 1)].fileName);
                const auto source = before.find(kArchives + sourceNames.back());
                if (source != before.end()) {
                    sources.insert(source->second);
                }
            }
        }
        std::set<std::string> archivedFirst;
        for (int slot = 0; slot < marked; ++slot) {
            const std::string target = core::SavegameFileName(slot);
            allowed.mayBecome[target] = sources;
            for (const auto& [path, bytes] : before) {
                if (core::EqualsIgnoringAsciiCase(path, target)) {
                    allowed.mayVanish.insert(path);
                    // Asked to, the export archives a savegame it replaces first.
                    if (bytes.size() >= core::kHeaderSize) {
                        std::array<unsigned char, core::kHeaderSize> header{};
                        std::copy_n(bytes.begin(), header.size(), header.begin());
                        const std::string name = core::MakeArchiveFileName(
                            core::SceneDescriptionOf(header),
                            core::SaveNumberText(core::SaveNumberOf(header)));
                        archiveMayBecome(allowed, before, name, bytes);
                        // Over an archive that is to be exported, which then takes these bytes.
                        if (std::any_of(sourceNames.begin(), sourceNames.end(),
                                        [&](const std::string& source) {
                                            return core::EqualsIgnoringAsciiCase(source, name);
                                        })) {
                            archivedFirst.insert(bytes);
                        }
                    }
                }
            }
        }
        for (int slot = 0; slot < marked; ++slot) {
            allowed.mayBecome[core::SavegameFileName(slot)].insert(archivedFirst.begin(),
                                                                   archivedFirst.end());
        }
        return allowed;
    }

    // The archive a question asks to replace: "L'archive <name> existe déjà ...".
    static std::optional<std::string> ArchiveAskedAbout(const toolkit::MessageRequest& box) {
        static const QString kStart = u"L'archive <"_s;
        const auto end = box.text.indexOf(u"> existe déjà"_s);
        if (!box.text.startsWith(kStart) || end < 0) {
            return std::nullopt;
        }
        return toolkit::FromQ(box.text.mid(kStart.size(), end - kStart.size()));
    }
    // Nothing in the archive folder, or (false) in the game folder, may change.
    static void Forbid(Allowed& allowed, bool archives) {
        std::erase_if(allowed.mayBecome, [&](const auto& file) {
            return file.first.starts_with(kArchives) == archives;
        });
        std::erase_if(allowed.mayVanish,
                      [&](const auto& path) { return path.starts_with(kArchives) == archives; });
    }
    // What the player's answers to the step's questions leave a command: an archive he chose to
    // keep keeps its bytes, and so do the savegames of an export he cancelled or that had to
    // archive one of them first over an archive he kept; only an export that archives first
    // writes archives, and a deletion he refused deletes nothing.
    void followAnswers(Allowed& allowed, qsizetype from) const {
        std::map<std::string, bool> replacing; // the last answer for each archive
        std::optional<toolkit::MessageResult> exportAnswer;
        bool refused = false;
        for (auto i = from; i < answered_.size(); ++i) {
            const auto& [box, answer] = answered_[i];
            if (const auto archive = ArchiveAskedAbout(box)) {
                replacing[*archive] = answer == toolkit::MessageResult::Yes;
            } else if (box.text.startsWith(kExportQuestion)) {
                exportAnswer = answer;
            }
            refused = refused || answer != toolkit::MessageResult::Yes;
        }
        bool keptOne = false;
        for (const auto& [archive, replaced] : replacing) {
            if (!replaced) {
                keptOne = true;
                const auto twin = [&](const std::string& path) {
                    return core::EqualsIgnoringAsciiCase(path, kArchives + archive);
                };
                std::erase_if(allowed.mayBecome,
                              [&](const auto& file) { return twin(file.first); });
                std::erase_if(allowed.mayVanish, twin);
            }
        }
        if (action_ == u"suppression"_s && refused) {
            allowed = {};
        } else if (action_ == u"export"_s) {
            if (exportAnswer == toolkit::MessageResult::Cancel) {
                allowed = {};
            } else if (exportAnswer != kArchiveFirst) {
                Forbid(allowed, true);
            } else if (keptOne) {
                Forbid(allowed, false);
            }
        }
    }

    // Empty when the step changed only what it was allowed to. A renumbering may move an
    // archive's bytes to another name of the same scene, with the name's number in its header
    // (a chain of renames can hand one name from file to file); any other file keeps its name.
    static QString Compare(const Snapshot& before, const Snapshot& after, const Allowed& allowed) {
        const auto renumbered = [&](const std::string& from, const std::string& fromBytes,
                                    const std::string& to, const std::string& toBytes) {
            const auto number = NumberOf(to);
            return allowed.renumbering && from.starts_with(kArchives) &&
                   core::IsArchiveFileName(from.substr(kArchives.size())) &&
                   fromBytes.size() >= 77 && to.starts_with(kArchives) && number &&
                   StemOf(from) == StemOf(to) && Renumbered(fromBytes, *number) == toBytes;
        };
        for (const auto& [path, bytes] : after) {
            if (core::IsCopierTemporary(path.substr(path.rfind('/') + 1))) {
                return QString::fromStdString("copie en cours restée : " + path);
            }
            const auto old = before.find(path);
            const auto become = allowed.mayBecome.find(path);
            const bool explained =
                (old != before.end() && old->second == bytes) ||
                (become != allowed.mayBecome.end() && become->second.contains(bytes)) ||
                std::any_of(before.begin(), before.end(), [&](const auto& was) {
                    return renumbered(was.first, was.second, path, bytes);
                });
            if (!explained) {
                return u"changé sans qu'on le demande : "_s + toolkit::ToQ(path);
            }
        }
        for (const auto& [path, bytes] : before) {
            const auto now = after.find(path);
            const bool kept = (now != after.end() && now->second == bytes) ||
                              allowed.mayVanish.contains(path) ||
                              allowed.mayBecome.contains(path) ||
                              std::any_of(after.begin(), after.end(), [&](const auto& is) {
                                  return renumbered(path, bytes, is.first, is.second);
                              });
            if (!kept) {
                return u"perdu : "_s + toolkit::ToQ(path);
            }
        }
        return {};
    }

    // Both panels as the folders now are, and the counters as the marks.
    QString checkWindow(const Snapshot& files) {
        if (!savesStale_) {
            std::map<int, std::set<std::string>> slots;
            for (const auto& [path, bytes] : files) {
                if (!path.starts_with(kArchives) && core::MatchesMask(path, core::kSavegameMask)) {
                    if (const auto slot = core::SavegameSlotOf(path)) {
                        slots[*slot].insert(path);
                    }
                }
            }
            int row = 1;
            for (const auto& [slot, names] : slots) {
                if (!names.contains(form().StringGrid1->cell(1, row++))) {
                    return u"le tableau des sauvegardes ne montre pas le dossier"_s;
                }
            }
            if (row <= 15 && !form().StringGrid1->cell(1, row).empty()) {
                return u"une ligne de trop dans le tableau des sauvegardes"_s;
            }
        }
        if (!archivesStale_) {
            std::set<std::string> listed, onDisk;
            for (const auto& item : form().ListBox1) {
                listed.insert(item.fileName);
            }
            for (const auto& [path, bytes] : files) {
                if (path.starts_with(kArchives)) {
                    onDisk.insert(path.substr(kArchives.size()));
                }
            }
            if (listed != onDisk) {
                return u"la liste des archives ne montre pas le dossier"_s;
            }
            for (std::size_t i = 0; i < form().ListBox1.size(); ++i) {
                if (form().StringGrid2->cell(1, static_cast<int>(i) + 1) !=
                    form().ListBox1[i].entry) {
                    return u"la grille des archives ne suit pas la liste"_s;
                }
            }
        }
        const int saves = static_cast<int>(Marked(*form().StringGrid1).size());
        const int archives = static_cast<int>(Marked(*form().StringGrid2).size());
        if (form().LabelSelections->text() != QString::number(saves) ||
            form().BtCommencer->isEnabled() != (saves > 0) ||
            form().Supprimer->isEnabled() != (saves > 0) ||
            form().Label3->text() != QString::number(archives) ||
            form().BtExporter->isEnabled() != (archives > 0) || archives > 15) {
            return u"les compteurs ne suivent pas les marques"_s;
        }
        return {};
    }

    // Empty when every file the player had before an undo still has its bytes somewhere the
    // player can reach: the folders, the set-aside folder, the undo record, or the trash. A
    // renumbered archive counts as kept when its bytes are back with another save number.
    QString lostSince(const Snapshot& before) const {
        std::vector<std::string> all;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(game_->path())) {
            if (entry.is_regular_file() && !entry.is_symlink()) {
                all.push_back(Contents(entry.path()));
            }
        }
        const auto kept = [&](const std::string& bytes) {
            return std::any_of(all.begin(), all.end(), [&](const std::string& other) {
                if (other.size() != bytes.size()) {
                    return false;
                }
                for (std::size_t i = 0; i < bytes.size(); ++i) {
                    if (bytes[i] != other[i] && (i < 75 || i > 76)) {
                        return false;
                    }
                }
                return true;
            });
        };
        for (const auto& [path, bytes] : before) {
            if (!kept(bytes)) {
                return QString::fromStdString(path + " est perdu");
            }
        }
        return {};
    }

    // One step: what it did, checked against the folders before and after.
    void step() {
        const Snapshot before = take();
        Allowed allowed;
        bool command = true;
        std::unique_ptr<core::FaultyFileSystem> faulty;
        std::optional<core::Fault> fault;
        if (chance(12)) {
            static const core::FsOperation kOperations[] = {
                core::FsOperation::CreateNew, core::FsOperation::Write, core::FsOperation::Flush,
                core::FsOperation::Replace, core::FsOperation::RenameNoReplace};
            fault = core::Fault::Error(kOperations[pick(0, 4)], {}, chance(50) ? EIO : ENOSPC, 1);
            fault->skip = pick(0, 3);
            faulty = std::make_unique<core::FaultyFileSystem>();
            faulty->Inject(*fault);
        }
        const auto messagesBefore = messages_.size();
        const auto answeredBefore = answered_.size();
        {
            std::optional<core::ScopedFileSystem> installed;
            if (faulty) {
                installed.emplace(*faulty);
            }
            answers_.clear();
            for (int i = 0; i < 4; ++i) {
                answers_.append(chance(70) ? toolkit::MessageResult::Yes
                                           : toolkit::MessageResult::No);
            }
            // Enough for a question over each of 15 archives, and one more, drawn apart so that
            // a seed replays the same steps whatever the questions.
            while (answers_.size() < 20) {
                answers_.append(std::bernoulli_distribution(0.7)(moreAnswers_)
                                    ? toolkit::MessageResult::Yes
                                    : toolkit::MessageResult::No);
            }
            switch (pick(0, 12)) {
            case 0:
            case 1:
            case 2:
                action_ = u"clic dans les sauvegardes"_s;
                ClickRow(form().StringGrid1, pick(1, 15));
                break;
            case 3:
            case 4:
                action_ = u"clic dans les archives"_s;
                ClickRow(form().StringGrid2,
                         pick(1, std::max(1, form().StringGrid2->rowCount() - 1)));
                break;
            case 5:
                action_ = u"archivage"_s;
                allowed = archivingAllows(before);
                // A disabled command does nothing, and reads no folder again.
                archivesStale_ = archivesStale_ && !form().BtCommencer->isEnabled();
                form().BtCommencer->click();
                break;
            case 6:
                action_ = u"suppression"_s;
                allowed = deletingAllows();
                if (QAction* command = chance(50) ? form().Supprimer : form().EffacerSelections1;
                    command->isEnabled()) {
                    const bool confirmed = answers_.first() == toolkit::MessageResult::Yes;
                    command->trigger();
                    savesStale_ = savesStale_ && !confirmed; // only Yes reads the folder again
                }
                break;
            case 7:
                action_ = u"export"_s;
                allowed = exportAllows(before);
                {
                    // Over a savegame in no archive it asks first: "Archiver d'abord",
                    // "Remplacer" or "Annuler", which reads no folder again.
                    answers_[0] =
                        std::array{toolkit::MessageResult::Yes, toolkit::MessageResult::No,
                                   toolkit::MessageResult::Cancel}[pick(0, 2)];
                    const bool enabled = form().BtExporter->isEnabled();
                    const auto asked = messages_.size();
                    const auto answer = answers_[0];
                    form().BtExporter->click();
                    const bool cancelled =
                        messages_.size() > asked &&
                        toolkit::Has(messages_[asked].buttons, toolkit::MessageButton::Cancel) &&
                        answer == toolkit::MessageResult::Cancel;
                    savesStale_ = savesStale_ && !(enabled && !cancelled);
                }
                break;
            case 8:
                if (form().BtIndexer->isEnabled()) {
                    action_ = u"réindexage"_s;
                    allowed.renumbering = true;
                    answers_ = {
                        chance(50) ? toolkit::MessageResult::Yes : toolkit::MessageResult::No,
                        chance(90) ? toolkit::MessageResult::Yes : toolkit::MessageResult::No};
                    if (answers_[0] == toolkit::MessageResult::Yes) {
                        answerReindexWindow();
                    }
                    // Every way ends by reading both folders again, unless the backup
                    // question was answered No.
                    const bool refreshes = answers_[1] == toolkit::MessageResult::Yes;
                    form().BtIndexer->click();
                    if (refreshes) {
                        savesStale_ = archivesStale_ = false;
                    }
                }
                break;
            case 9:
                command = false;
                action_ = u"le jeu sauvegarde"_s;
                fromOutside([this] { gameSaves(); });
                break;
            case 10:
                command = false;
                action_ = u"archives changées du dehors"_s;
                fromOutside([this] { outsideChangesArchives(); });
                break;
            case 11:
                command = false;
                if (form().Annuler1->isEnabled()) {
                    action_ = u"annulation"_s;
                    form().Annuler1->trigger(); // both folders read again
                    savesStale_ = archivesStale_ = false;
                    const QString lost = lostSince(before);
                    QVERIFY2(lost.isEmpty(), qPrintable(where() + u" : "_s + lost));
                }
                break;
            default:
                action_ = u"activation"_s;
                form().FormActivate(); // back from the help window: both folders read again
                savesStale_ = archivesStale_ = false;
                break;
            }
        }
        answers_.clear(); // those no question took
        const Snapshot after = take();
        if (command) {
            followAnswers(allowed, answeredBefore);
            const QString changed = Compare(before, after, allowed);

            QVERIFY2(changed.isEmpty(), qPrintable(where() + u" : "_s + changed));
        }
        QString window = checkWindow(after);
        QVERIFY2(window.isEmpty(), qPrintable(where() + u" : "_s + window));
        if (faulty && command) {
            // A deletion whose move into the set-aside folder fails keeps a copy in its record
            // and deletes: the savegame is gone as asked, and there is nothing to say.
            const auto recovered = [&](const core::FsCall& call) {
                const std::filesystem::path path(call.path);
                return action_ == u"suppression"_s &&
                       call.operation == core::FsOperation::RenameNoReplace &&
                       path.parent_path() == game_->path() &&
                       !after.contains(core::TextOfDiskName(path.filename().string()));
            };
            bool struck = false;
            for (const auto& call : faulty->Calls()) {
                struck = struck || (call.operation == fault->operation &&
                                    call.error == fault->error && !recovered(call));
            }
            const bool said =
                messages_.size() > messagesBefore + 0 &&
                std::any_of(messages_.begin() + messagesBefore, messages_.end(), [](const auto& m) {
                    return m.kind == toolkit::MessageKind::Error ||
                           m.text.startsWith(u"Il y a des erreurs ! "_s);
                });
            QVERIFY2(!struck || said, qPrintable(where() + u" : un échec n'a pas été dit"_s));
            QCOMPARE(faulty->OpenFiles(), 0u);
        }
    }

private Q_SLOTS:
    void init() {
        toolkit::InstallCoreHooks();
        startSession();
    }
    void cleanup() { endSession(); }

    void aLongRunLosesNothing() {
        seed_ = EnvironmentNumber("KELDRUN_SEED", 20261216);
        const unsigned long steps = EnvironmentNumber("KELDRUN_STEPS", 2000);
        random_.seed(static_cast<std::mt19937::result_type>(seed_));
        moreAnswers_.seed(static_cast<std::mt19937::result_type>(seed_));
        std::filesystem::create_directory(game_->path() / "Archives");
        for (int i = 0; i < 4; ++i) {
            gameSaves();
            outsideChangesArchives();
        }
        open();
        savesStale_ = archivesStale_ = false;
        for (step_ = 1; step_ <= static_cast<int>(steps); ++step_) {
            step();
            if (QTest::currentTestFailed()) {
                qInfo("Rejouer : KELDRUN_SEED=%lu KELDRUN_STEPS=%d", seed_, step_);
                return;
            }
        }
        qInfo("graine %lu : %lu étapes", seed_, steps);
    }
};

QTEST_MAIN(RandomRunTest)
#include "random_run_test.moc"
