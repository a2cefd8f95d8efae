// SPDX-License-Identifier: GPL-3.0-or-later
// Which savegames an archive holds: the savegame table says it, and a deletion or an export
// that would take away a savegame in no archive says so first.
#include "core/names.h"
#include "disk_contents.h"
#include "program_windows.h"
#include "savegame_bytes.h"
#include "toolkit/message_box.h"

#include <QAction>
#include <QHeaderView>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <map>

using namespace keldrun;
using namespace Qt::Literals::StringLiterals;

namespace {

const QString kDeleteQuestion = u"Etes vous sur de vouloir supprimer\r\n"
                                u"  les fichiers sélectionnés ?"_s;

// The player's files, by path relative to the game folder: not the undo record, not the lock.
std::map<std::string, std::string> UserFiles(const std::filesystem::path& game) {
    std::map<std::string, std::string> files;
    for (const auto* folder : {"", "Archives"}) {
        for (const auto& entry : std::filesystem::directory_iterator(game / folder)) {
            if (entry.is_regular_file() &&
                !core::IsProgramWorkFile(entry.path().filename().string())) {
                files[std::filesystem::relative(entry.path(), game).generic_string()] =
                    Contents(entry.path());
            }
        }
    }
    return files;
}

// Whether the archive picture's dark blue shows in a cell of the grid as painted.
bool ShowsArchivedPicture(toolkit::StringGrid& grid, int row) {
    const QImage image = grid.viewport()->grab().toImage();
    const QRect cell = grid.cellRect(1, row).translated(0, -grid.horizontalHeader()->height());
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
        for (int x = cell.left(); x <= cell.right(); ++x) {
            // Seen through the current cell's tint too.
            const QColor color = image.pixelColor(x, y);
            if (color.blue() > 110 && color.red() < 40 && color.green() < 40) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

class ArchivedTest : public WindowTest {
    Q_OBJECT

    std::filesystem::path archives() const { return game_->path() / "Archives"; }
    void archive(const std::string& name, const std::string& bytes) const {
        game_->write(std::filesystem::path("Archives") / name, bytes);
    }
    toolkit::MessageResult answerFor(const toolkit::MessageRequest& request, const QString& text) {
        for (const auto button : {toolkit::MessageButton::Yes, toolkit::MessageButton::No,
                                  toolkit::MessageButton::Cancel}) {
            if (toolkit::Has(request.buttons, button) &&
                QString(request.textOf(button)).remove(u'&') == text) {
                return button == toolkit::MessageButton::Yes  ? toolkit::MessageResult::Yes
                       : button == toolkit::MessageButton::No ? toolkit::MessageResult::No
                                                              : toolkit::MessageResult::Cancel;
            }
        }
        return toolkit::MessageResult::Abort; // no such button: the test fails on it
    }
    // The deletion's question over the marked savegames, answered No, without the line that
    // ends it where no trash can take them (the tests have none).
    QString deleteQuestion() {
        messages_.clear();
        answers_ = {toolkit::MessageResult::No};
        form().Supprimer->trigger();
        const QString text = messages_.size() == 1 ? messages_[0].text : QString();
        return text.endsWith(NoTrashLine(*game_)) ? text.chopped(NoTrashLine(*game_).size())
                                                  : u"sans la ligne de la corbeille : "_s + text;
    }

private Q_SLOTS:
    void init() {
        startSession();
        std::filesystem::create_directory(archives());
    }
    void cleanup() { endSession(); }

    // The file-name cell of each row says whether an archive holds that savegame, in its
    // tooltip, its accessible description and a picture; the archive named as it shows, or the
    // archive of its name that holds other bytes.
    void theTableSaysWhichSavegamesAreArchived() {
        game_->write("savegame.0", SavegameBytes("Ville", 7, "partie"));
        game_->write("savegame.1", SavegameBytes("Pont", 8, "partie"));
        game_->write("savegame.2", SavegameBytes("Tour", 9, "partie"));
        archive("VILLE.007", SavegameBytes("Ville", 7, "partie"));
        archive("Pont.008", SavegameBytes("Pont", 8, "partiE"));  // the same size
        archive("Pont.012", SavegameBytes("Pont", 12, "partiE")); // renumbered, other bytes too
        open();
        toolkit::StringGrid& grid = *form().StringGrid1;
        const auto index = grid.model()->index(0, 1);
        QCOMPARE(index.data(Qt::ToolTipRole).toString(), u"Archivée sous « VILLE.007 »"_s);
        QCOMPARE(index.data(Qt::AccessibleDescriptionRole).toString(),
                 u"Archivée sous « VILLE.007 »"_s);
        const QString otherPont = u"Une archive « Pont.008 » existe, avec d'autres octets"_s;
        QCOMPARE(grid.cellNote(1, 2), otherPont);
        QCOMPARE(grid.cellNote(1, 3), u"Dans aucune archive"_s);
        QCOMPARE(grid.cellNote(1, 4), QString()); // an empty row says nothing
        QVERIFY(ShowsArchivedPicture(grid, 1));
        QVERIFY(!ShowsArchivedPicture(grid, 2));

        // Archiving rebuilds the archive list, and the state follows.
        ClickRow(&grid, 2);
        answers_ = {toolkit::MessageResult::Yes}; // replace the other Pont.008
        form().BtCommencer->click();
        QCOMPARE(grid.cellNote(1, 2), u"Archivée sous « Pont.008 »"_s);
        QVERIFY(ShowsArchivedPicture(grid, 2));
        // Taken back: in no archive again.
        form().Annuler1->trigger();
        QCOMPARE(grid.cellNote(1, 2), otherPont);
        QVERIFY(!ShowsArchivedPicture(grid, 2));
        QCOMPARE(grid.cellNote(1, 1), u"Archivée sous « VILLE.007 »"_s);
    }

    // A renumbering, automatic or by hand, changes the archives' names and save numbers: the
    // savegames they hold stay archived, in the table and for the deletion and the export.
    void aRenumberedArchiveStillHoldsItsSavegame_data() {
        QTest::addColumn<bool>("byHand");
        QTest::addColumn<QStringList>("names"); // the archives of Ville and Pont then
        QTest::newRow("automatic") << false << QStringList{u"Ville.002"_s, u"Pont.003"_s};
        QTest::newRow("by hand") << true << QStringList{u"Ville.012"_s, u"Pont.020"_s};
    }
    void aRenumberedArchiveStillHoldsItsSavegame() {
        QFETCH(bool, byHand);
        QFETCH(QStringList, names);
        game_->write("savegame.0", SavegameBytes("Ville", 7, "partie"));
        game_->write("savegame.1", SavegameBytes("Pont", 8, "partie"));
        archive("A.004", SavegameBytes("A", 4, "a"));
        archive("Ville.007", SavegameBytes("Ville", 7, "partie"));
        archive("Pont.008", SavegameBytes("Pont", 8, "partie"));
        open();
        toolkit::StringGrid& grid = *form().StringGrid1;
        QCOMPARE(grid.cellNote(1, 1), u"Archivée sous « Ville.007 »"_s);
        answers_ = {byHand ? toolkit::MessageResult::Yes : toolkit::MessageResult::No,
                    toolkit::MessageResult::Yes};
        if (byHand) {
            QTimer::singleShot(0, this, [this] {
                TForm4& window = program_->form4;
                QVERIFY(window.isVisible());
                const char* indexes[] = {"001", "012", "020"};
                for (int row = 1; row <= 3; ++row) {
                    window.StringGrid2->setCell(0, row, indexes[row - 1]);
                }
                window.BtVerifier->click();
                (window.BtValider->isEnabled() ? window.BtValider : window.BitBtn2)->click();
            });
        }
        form().BtIndexer->click();
        QCOMPARE(messages_.size(), 2);
        const auto files = UserFiles(game_->path());
        QCOMPARE(files.count("Archives/" + names[0].toStdString()), 1u);
        QCOMPARE(files.count("Archives/" + names[1].toStdString()), 1u);
        QCOMPARE(grid.cellNote(1, 1), u"Archivée sous « "_s + names[0] + u" » (renumérotée)"_s);
        QCOMPARE(grid.cellNote(1, 2), u"Archivée sous « "_s + names[1] + u" » (renumérotée)"_s);
        QVERIFY(ShowsArchivedPicture(grid, 1));
        QVERIFY(ShowsArchivedPicture(grid, 2));

        // Neither guard asks about them.
        ClickRow(&grid, 1);
        ClickRow(&grid, 2);
        QCOMPARE(deleteQuestion(), kDeleteQuestion);
        messages_.clear();
        ClickRow(form().StringGrid2, 1); // A
        form().BtExporter->click();
        QVERIFY(messages_.isEmpty());
        QCOMPARE(Contents(game_->path() / "savegame.0"), SavegameBytes("A", 1, "a"));
    }

    // The deletion's question is the usual one while every marked savegame is archived, and
    // names those in no archive, looked at again when it is asked.
    void theDeletionNamesTheSavegamesInNoArchive() {
        game_->write("savegame.0", SavegameBytes("Ville", 7, "partie"));
        game_->write("savegame.1", SavegameBytes("Pont", 8, "partie"));
        game_->write("savegame.2", SavegameBytes("", 9, "partie"));
        archive("Ville.007", SavegameBytes("Ville", 7, "partie"));
        archive("Pont.008", SavegameBytes("Pont", 8, "partiE"));
        open();
        ClickRow(form().StringGrid1, 1);
        QCOMPARE(deleteQuestion(), kDeleteQuestion);
        QCOMPARE(messages_[0].buttons, toolkit::MessageButton::Yes | toolkit::MessageButton::No);
        ClickRow(form().StringGrid1, 2);
        ClickRow(form().StringGrid1, 3);
        QCOMPARE(deleteQuestion(),
                 kDeleteQuestion + u"\r\nAttention : ces sauvegardes ne sont dans aucune archive :"
                                   u"\r\nsavegame.1 : Pont, n° 008\r\nsavegame.2 : n° 009"_s);
        // The archive changed since the table was built: the question sees it.
        archive("Ville.007", SavegameBytes("Ville", 7, "partiE"));
        ClickRow(form().StringGrid1, 2);
        ClickRow(form().StringGrid1, 3);
        QCOMPARE(deleteQuestion(),
                 kDeleteQuestion + u"\r\nAttention : ces sauvegardes ne sont dans aucune archive :"
                                   u"\r\nsavegame.0 : Ville, n° 007"_s);
        QCOMPARE(UserFiles(game_->path()).size(), 5u); // No deletes nothing
    }

    // An export that replaces a savegame in no archive asks first; each answer does what it
    // says, and the undo gives every file back as it was, byte for byte.
    void theExportAsksBeforeReplacingASavegameInNoArchive_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("replaceArchive"); // the answer to archiving's own question
        QTest::newRow("Annuler") << u"Annuler"_s << true;
        QTest::newRow("Remplacer") << u"Remplacer"_s << true;
        QTest::newRow("Archiver d'abord") << u"Archiver d'abord"_s << true;
        QTest::newRow("Archiver d'abord, archive gardée") << u"Archiver d'abord"_s << false;
    }
    void theExportAsksBeforeReplacingASavegameInNoArchive() {
        QFETCH(QString, answer);
        QFETCH(bool, replaceArchive);
        const std::string unarchived = SavegameBytes("Ancien", 1, "seule copie");
        game_->write("savegame.0", unarchived);
        game_->write("savegame.1", SavegameBytes("Pont", 8));
        archive("Pont.008", SavegameBytes("Pont", 8));
        archive("A.004", SavegameBytes("A", 4, "a"));
        archive("B.010", SavegameBytes("B", 10, "b"));
        archive("Ancien.001", "une autre partie"); // its name, other bytes
        const auto before = UserFiles(game_->path());
        open();
        ClickRow(form().StringGrid2, 2); // A.004 (Ancien.001 sorts first)
        ClickRow(form().StringGrid2, 4); // B.010
        QCOMPARE(form().ListBox1[1].fileName, "A.004");
        QCOMPARE(form().ListBox1[3].fileName, "B.010");
        const bool undoBefore = form().Annuler1->isEnabled();
        const auto given = answer == u"Annuler"_s     ? toolkit::MessageResult::Cancel
                           : answer == u"Remplacer"_s ? kReplace
                                                      : kArchiveFirst;
        answers_ = {given,
                    replaceArchive ? toolkit::MessageResult::Yes : toolkit::MessageResult::No};
        form().BtExporter->click();
        QVERIFY(!messages_.isEmpty());
        QCOMPARE(answerFor(messages_[0], answer), given);
        QCOMPARE(messages_[0].kind, toolkit::MessageKind::Confirmation);
        QCOMPARE(messages_[0].text,
                 u"L'export va remplacer des sauvegardes qui ne sont dans aucune archive :\r\n"
                 u"emplacement 0 - savegame.0 : Ancien, n° 001"_s);
        QCOMPARE(messages_[0].buttons, toolkit::MessageButton::Yes | toolkit::MessageButton::No |
                                           toolkit::MessageButton::Cancel);
        auto now = UserFiles(game_->path());
        if (!replaceArchive) {
            // The savegame would be lost: nothing is archived, nothing exported.
            QCOMPARE(messages_.size(), 3);
            QCOMPARE(messages_[2].text, u"Ces sauvegardes ne sont toujours dans aucune archive :"
                                        u"\r\nsavegame.0 : Ancien, n° 001"
                                        u"\r\nL'export n'a pas eu lieu."_s);
            QVERIFY(now == before);
            return;
        }
        if (answer == u"Annuler"_s) {
            QCOMPARE(messages_.size(), 1);
            QVERIFY(now == before);
            QCOMPARE(form().Annuler1->isEnabled(), undoBefore);
            return;
        }
        QCOMPARE(now["savegame.0"], SavegameBytes("A", 4, "a"));
        QCOMPARE(now["savegame.1"], SavegameBytes("B", 10, "b"));
        if (answer == u"Archiver d'abord"_s) {
            // Archived as archiving does it, with its question for the other Ancien.001.
            QCOMPARE(messages_.size(), 2);
            QVERIFY(messages_[1].text.startsWith(u"L'archive <Ancien.001> existe déjà"_s));
            QCOMPARE(now["Archives/Ancien.001"], unarchived);
            QCOMPARE(form().StringGrid2->cell(1, 1), "001 Ancien");
        } else {
            QCOMPARE(messages_.size(), 1);
            QCOMPARE(now["Archives/Ancien.001"], "une autre partie");
        }
        QCOMPARE(now.size(), before.size());
        // One undo takes back the archiving and the export together.
        QCOMPARE(form().Annuler1->text(), u"&Annuler l'export"_s);
        form().Annuler1->trigger();
        QVERIFY(UserFiles(game_->path()) == before);
        QVERIFY(!form().Annuler1->isEnabled());
    }

    // "Archiver d'abord", then No to replacing the archive of one savegame's name: the export
    // stops, says what it archived meanwhile, and the undo is named after that archiving.
    void anExportStoppedAfterArchivingSaysWhatItArchived() {
        game_->write("savegame.0", SavegameBytes("Ancien", 1, "seule copie"));
        game_->write("savegame.1", SavegameBytes("Neuf", 2, "nouvelle"));
        archive("Ancien.001", "une autre partie");
        archive("A.004", SavegameBytes("A", 4, "a"));
        archive("B.010", SavegameBytes("B", 10, "b"));
        const auto before = UserFiles(game_->path());
        open();
        ClickRow(form().StringGrid2, 2); // A.004 (Ancien.001 sorts first)
        ClickRow(form().StringGrid2, 3); // B.010
        answers_ = {kArchiveFirst, toolkit::MessageResult::No};
        form().BtExporter->click();
        QCOMPARE(messages_.size(), 3);
        QVERIFY(messages_[1].text.startsWith(u"L'archive <Ancien.001> existe déjà"_s));
        QCOMPARE(messages_[2].kind, toolkit::MessageKind::Warning);
        QCOMPARE(messages_[2].text, u"Ces sauvegardes ne sont toujours dans aucune archive :\r\n"
                                    u"savegame.0 : Ancien, n° 001\r\n"
                                    u"L'export n'a pas eu lieu.\r\n"
                                    u"Ces sauvegardes ont été archivées :\r\n"
                                    u"savegame.1 : Neuf, n° 002"_s);
        auto now = UserFiles(game_->path());
        QCOMPARE(now["Archives/Neuf.002"], SavegameBytes("Neuf", 2, "nouvelle"));
        now.erase("Archives/Neuf.002");
        QVERIFY(now == before);
        QCOMPARE(form().Annuler1->text(), u"&Annuler l'archivage"_s);
        form().Annuler1->trigger();
        QVERIFY(UserFiles(game_->path()) == before);
    }

    // "Archiver d'abord" over a savegame that cannot be archived: the export does not take
    // place, and the message names the savegame and why.
    void anExportWhoseArchivingFailsSaysWhy() {
        const std::string junk(40, 'x');
        game_->write("savegame.0", junk);
        archive("A.004", SavegameBytes("A", 4, "a"));
        open();
        ClickRow(form().StringGrid2, 1); // A.004
        answers_ = {kArchiveFirst};
        form().BtExporter->click();
        QCOMPARE(messages_.size(), 2);
        QVERIFY(messages_[0].text.startsWith(u"L'export va remplacer des sauvegardes"_s));
        QCOMPARE(messages_[1].kind, toolkit::MessageKind::Error);
        QCOMPARE(messages_[1].text, u"Il y a des erreurs ! L'export n'a pas eu lieu.\r\n"
                                    u"savegame.0 : plus court que l'en-tête d'une sauvegarde (40 "
                                    u"octets sur 77)"_s);
        QCOMPARE(Contents(game_->path() / "savegame.0"), junk);
    }

    // Into empty slots, or over savegames an archive holds, the export asks nothing.
    void theExportAsksNothingWhenNothingWouldBeLost() {
        game_->write("savegame.1", SavegameBytes("Pont", 8, "p"));
        game_->write("SAVEGAME.1", SavegameBytes("Pont", 8, "p"));
        archive("pont.008", SavegameBytes("Pont", 8, "p"));
        archive("A.004", SavegameBytes("A", 4, "a"));
        archive("B.010", SavegameBytes("B", 10, "b"));
        open();
        ClickRow(form().StringGrid2, 1); // A.004
        ClickRow(form().StringGrid2, 3); // B.010
        form().BtExporter->click();
        QVERIFY(messages_.isEmpty());
        QCOMPARE(Contents(game_->path() / "savegame.0"), SavegameBytes("A", 4, "a"));
        QCOMPARE(Contents(game_->path() / "savegame.1"), SavegameBytes("B", 10, "b"));
        // A case twin of a replaced name that no archive holds is asked about.
        game_->write("SAVEGAME.1", SavegameBytes("Tour", 9));
        form().FileListBox1.reread();
        answers_ = {toolkit::MessageResult::Cancel};
        form().BtExporter->click();
        QCOMPARE(messages_.size(), 1);
        QVERIFY(messages_[0].text.endsWith(u"emplacement 1 - SAVEGAME.1 : Tour, n° 009"_s));
    }
};

QTEST_MAIN(ArchivedTest)
#include "archived_test.moc"
