// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/text.h"
#include "disk_contents.h"
#include "program_windows.h"
#include "toolkit/translation.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

#include <fstream>

using namespace keldrun;
using namespace Qt::Literals::StringLiterals;

// Prints the archive list from the main window's menu into a PDF and reads the pages back as text
// to check columns, wrapping, page breaks and failures. A test writes archive files, calls open(),
// sets the dialog's answer and triggers Imprimer1; the responder set by answerDialog() directs the
// printer to `pdf_`, which printedLines() hands to pdftotext. One test leaves the responder unset
// and works Qt's real dialog from a timer. The responder and the print module's folder are global
// settings that outlive a window, so they have to be put back after use.
class PrintTest : public WindowTest {
    Q_OBJECT
    int dialogs_ = 0;
    // The responder reads this when the dialog is asked for, not when it is set, so a test may
    // point it elsewhere after init().
    std::filesystem::path pdf_;

    void archive(const std::string& name) {
        std::filesystem::create_directories(game_->path() / "Archives");
        // These bytes are no savegame, so the number and description expected in print come from
        // the file name alone.
        game_->write(std::filesystem::path("Archives") / name, "archive");
    }
    // The dialog, answered: print to `pdf_` when `confirm`.
    void answerDialog(bool confirm) {
        toolkit::SetPrintResponder([this, confirm](QPrinter& printer) {
            // The printer is set up even when the answer is a refusal, so a missing PDF is then
            // due to the refusal and not to a missing file name.
            ++dialogs_;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setPageSize(QPageSize(QPageSize::A4)); // the width the wrapping test needs
            printer.setOutputFileName(QString::fromStdString(pdf_.string()));
            return confirm;
        });
    }
    // The printed pages as text, one character per 5.4 points (one Courier character at 9).
    QStringList printedLines() {
        QProcess reader;
        // Courier is 0.6 em wide, and 9 × 0.6 = 5.4 points, so a string index in a line is a
        // printed column. The last "-" sends the text to standard output.
        reader.start(u"pdftotext"_s, {u"-layout"_s, u"-fixed"_s, u"5.4"_s,
                                      QString::fromStdString(pdf_.string()), u"-"_s});
        // If pdftotext is missing or fails, the output is empty and the result is a single empty
        // line, on which the callers' checks fail.
        reader.waitForFinished(30'000);
        return QString::fromUtf8(reader.readAllStandardOutput()).split(u'\n');
    }

private Q_SLOTS:
    // No print server: the machine has no printer, as most players' machines.
    void initTestCase() {
        // Set before the first test, so that it is in place when printing first looks for a
        // server.
        qputenv("CUPS_SERVER", "/nonexistent/keldrun-no-print-server.sock");
        QVERIFY(toolkit::UseFrenchForQtDialogs());
        toolkit::SetPrintModuleFolder(KELDRUN_PRINT_MODULE_DIR);
    }
    void init() {
        startSession();
        dialogs_ = 0;
        pdf_ = game_->path() / "liste.pdf";
    }
    void cleanup() {
        // Without this the next test would get the previous answer instead of the real dialog,
        // which withoutAPrinterTheListGoesToAPdfFile() needs.
        toolkit::SetPrintResponder({});
        endSession();
    }

    void theListPrintsInColumns() {
        archive("Le pont.012"); // 7 characters
        // This description is 38 characters long: from column 8 it ends before 46, so the arrow
        // keeps its place at 48.
        archive("Une description de trente-sept lettres.345");
        // This one is 44 characters long and ends before column 52, past 48, so the arrow moves on
        // to 56 and the file name from 56 to 64.
        archive("Une description de quarante-deux lettres ici.346");
        archive("La crypte.1024");
        archive("Fin.12345");
        open();
        answerDialog(true);
        form().Imprimer1->trigger();
        QCOMPARE(dialogs_, 1);
        QVERIFY(messages_.isEmpty());
        const QStringList lines = printedLines();
        const auto find = [&](const QString& text) {
            for (const QString& line : lines) {
                if (line.contains(text)) {
                    return line;
                }
            }
            // An empty result means that no line holds the text; callers check for it, or fail on
            // the position of -1 it gives.
            return QString();
        };
        // Positions count from the heading's left edge, the printable area's.
        const QString heading = find(u"Numéro"_s);
        const int left = static_cast<int>(heading.indexOf(u"Numéro"_s));
        // The headings stand one character to the right of their columns: 9 over descriptions at
        // 8, and 57 over file names at 56.
        QCOMPARE(heading.indexOf(u"Dèscription de scène"_s) - left, 9);
        QCOMPARE(heading.indexOf(u"Nom de fichier"_s) - left, 57);
        QVERIFY(!find(u"KELDRUN ARCHIVE 3.0  -  décembre 2026"_s).isEmpty());
        QVERIFY(!find(u"Liste des archives contenues dans le répertoire  "_s +
                      QString::fromStdString(game_->text()) + u"Archives/"_s)
                     .isEmpty());
        struct Expected {
            QString description, number, name;
            int arrow, file;
        };
        const QList<Expected> expected = {
            {u"Le pont"_s, u"012"_s, u"Le pont.012"_s, 48, 56},
            {u"Une description de trente-sept lettres"_s, u"345"_s,
             u"Une description de trente-sept lettres.345"_s, 48, 56},
            {u"Une description de quarante-deux lettres ici"_s, u"346"_s,
             u"Une description de quarante-deux lettres ici.346"_s, 56, 64},
            {u"La crypte"_s, u"1024"_s, u"La crypte.1024"_s, 48, 56},
            {u"Fin"_s, u"12345"_s, u"Fin.12345"_s, 48, 56}};
        for (const auto& e : expected) {
            // The spaces on both sides pick the description column, since in the file name the
            // description is followed by a dot.
            const QString line = find(u" "_s + e.description + u" "_s);
            QVERIFY2(!line.isEmpty(), qPrintable(e.description));
            QCOMPARE(line.indexOf(e.number) - left, 1);
            QCOMPARE(line.indexOf(e.description) - left, 8);
            QCOMPARE(line.indexOf(u"--->"_s) - left, e.arrow + 1);
            // The search starts at the arrow because the description earlier in the line has the
            // same text. Twenty characters are enough to find the column, and a name that wraps is
            // not whole on this line.
            QCOMPARE(line.indexOf(e.name.left(20), line.indexOf(u"--->"_s)) - left, e.file);
        }
        // A line longer than the page goes on at the left edge of the next one.
        const auto wrapped = lines.indexOf(find(u"quarante-deux lettres ici "_s));
        // The name has 48 characters and starts at column 64. The page takes 106 characters, so 42
        // of them fit and the last six, "ci.346", go on below, cut in the middle of a word.
        QCOMPARE(lines[wrapped + 1].trimmed(), u"ci.346"_s);
        QCOMPARE(lines[wrapped + 1].indexOf(u"ci.346"_s), left);
    }

    void aLongListTakesSeveralPages() {
        for (int i = 100; i < 250; ++i) {
            archive("Sc\xC3\xA8ne " + std::to_string(i) + "." + std::to_string(i));
        }
        open();
        answerDialog(true);
        form().Imprimer1->trigger();
        const QString text = printedLines().join(u'\n');
        // pdftotext ends a page with a form feed, so two of them mean at least two pages.
        QVERIFY(text.count(u'\f') >= 2);
        // The first and last archives must both be there, so neither end of the list is cut off.
        QVERIFY(text.contains(u"Scène 100.100"_s) && text.contains(u"Scène 249.249"_s));
    }

    void nothingIsPrintedWithoutArchivesOrWhenCancelled() {
        open();
        answerDialog(true);
        form().Imprimer1->trigger();
        // The answer would have been yes, so a count of 0 shows that an empty list stops the
        // command before the dialog.
        QCOMPARE(dialogs_, 0);
        QVERIFY(!form().PrintDialog1.hasPrinter()); // no printer made before it is needed
        archive("Le pont.012");
        // The archive was added after open(), so the list is read again before printing.
        form().FileListBox2.reread();
        answerDialog(false);
        form().Imprimer1->trigger();
        QCOMPARE(dialogs_, 1);
        // Asking the question already takes a printer, so one exists now although the job was
        // refused.
        QVERIFY(form().PrintDialog1.hasPrinter());
        QVERIFY(!std::filesystem::exists(pdf_));
        QVERIFY(messages_.isEmpty());
    }

    // Without a printer the real dialog still offers something: Qt's PDF file, named in French
    // and already chosen. The list goes there whole, whatever page range is chosen.
    void withoutAPrinterTheListGoesToAPdfFile() {
        for (int i = 100; i < 250; ++i) {
            archive("Sc\xC3\xA8ne " + std::to_string(i) + "." + std::to_string(i));
        }
        open();
        QStringList offered;
        QString chosen;
        QAbstractPrintDialog::PrintDialogOptions options;
        // trigger() does not return while the modal dialog is up, so the dialog has to be answered
        // from a timer that its event loop still serves.
        QTimer answer;
        connect(&answer, &QTimer::timeout, this, [&] {
            auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
            // The dialog is not up yet, or another window is modal; the next tick looks again.
            if (dialog == nullptr) {
                return;
            }
            // Stopped before the click, so that no later tick can answer a second time.
            answer.stop();
            options = dialog->options();
            // These are the object names of the widgets inside Qt's own dialog, so the lookup
            // depends on how Qt builds it.
            auto* printers = dialog->findChild<QComboBox*>(u"printers"_s);
            auto* file = dialog->findChild<QLineEdit*>(u"filename"_s);
            auto* range = dialog->findChild<QRadioButton*>(u"printRange"_s);
            auto* from = dialog->findChild<QSpinBox*>(u"from"_s);
            auto* to = dialog->findChild<QSpinBox*>(u"to"_s);
            auto* buttons = dialog->findChild<QDialogButtonBox*>();
            // Rejecting ends the modal loop, which would otherwise hold the test for good.
            // `offered` is still empty then, and the comparison after trigger() fails.
            if (!printers || !file || !range || !from || !to || !buttons) {
                dialog->reject();
                return;
            }
            for (int i = 0; i < printers->count(); ++i) {
                offered << printers->itemText(i);
            }
            chosen = printers->currentText();
            file->setText(QString::fromStdString(pdf_.string()));
            // Page 2 alone is asked for; the checks for archives 100 and 249 below show that the
            // choice does not shorten the list.
            range->setChecked(true);
            from->setValue(2);
            to->setValue(2);
            buttons->button(QDialogButtonBox::Ok)->click();
        });
        answer.start(20);
        form().Imprimer1->trigger();
        QCOMPARE(offered, QStringList{u"Imprimer dans un fichier (PDF)"_s});
        // value(0) gives an empty string for an empty list, where an index would be out of range.
        QCOMPARE(chosen, offered.value(0));
        QCOMPARE(options, QAbstractPrintDialog::PrintPageRange |
                              QAbstractPrintDialog::PrintSelection |
                              QAbstractPrintDialog::PrintToFile);
        QVERIFY(messages_.isEmpty());
        // The job's name; on a desktop, also the name of the PDF file the dialog proposes.
        QCOMPARE(form().PrintDialog1.printer().docName(), u"Liste des archives"_s);
        const QStringList lines = printedLines();
        const QString text = lines.join(u'\n');
        QVERIFY(text.count(u'\f') >= 2);
        QVERIFY(text.contains(u"Liste des archives contenues dans le répertoire"_s));
        QVERIFY(text.contains(u"Scène 100.100"_s) && text.contains(u"Scène 249.249"_s));
    }

    void anOutputFailureIsSaid() {
        archive("Le pont.012");
        open();
        // The folder "absent" is never created, so the PDF cannot be opened for writing.
        pdf_ = game_->path() / "absent" / "liste.pdf";
        answerDialog(true);
        form().Imprimer1->trigger();
        QCOMPARE(messages_.size(), 1);
        QCOMPARE(messages_[0].kind, toolkit::MessageKind::Error);
        QCOMPARE(messages_[0].text, u"Erreur d'impression"_s);
        QCOMPARE(messages_[0].buttons, static_cast<unsigned>(toolkit::MessageButton::Ok));
    }

    // The print system comes in a module beside the program, found by the bytes of its folder's
    // name. Without it, or with a file that is not it, printing says why and prints nothing;
    // the rest of the program goes on, and the same window prints once the module is back.
    void theModuleIsFoundOrWhyNotIsSaid_data() {
        // Kept as bytes and not as a QString, because a name such as "ailleurs \xE9t\xE9" is not
        // valid UTF-8 and has to reach the disk unchanged.
        QTest::addColumn<QByteArray>("folder"); // its name's bytes, in the game folder
        QTest::addColumn<QString>("module");    // the file put there: none, bytes, or a build's
        // The % stands for the full path of the module, filled in by the test.
        QTest::addColumn<QString>("why");       // empty when it prints
        const QString built = QStringLiteral(KELDRUN_PRINT_MODULE_DIR KELDRUN_PRINT_MODULE_FILE);
        const QString foreign = QStringLiteral(KELDRUN_FOREIGN_MODULES_DIR);
        const QString file = QStringLiteral(KELDRUN_PRINT_MODULE_FILE);
        QTest::newRow("dossier en Latin-1")
            << QByteArray("ailleurs \xE9t\xE9") << built << QString();
        QTest::newRow("absent") << QByteArray("ailleurs") << QString()
                                << u"le module d'impression « % » est introuvable."_s;
        QTest::newRow("pas une bibliothèque")
            << QByteArray("ailleurs") << u"octets"_s
            << u"le module d'impression « % » ne peut pas être chargé ("_s;
        QTest::newRow("sans point d'entrée")
            << QByteArray("ailleurs") << foreign + u"sans-entree/"_s + file
            << u"« % » n'est pas un module d'impression de ce programme."_s;
        QTest::newRow("autre version")
            << QByteArray("ailleurs") << foreign + u"autre-version/"_s + file
            << u"le module d'impression « % » est celui d'une autre version du programme."_s;
    }
    void theModuleIsFoundOrWhyNotIsSaid() {
        QFETCH(QByteArray, folder);
        QFETCH(QString, module);
        QFETCH(QString, why);
        archive("Le pont.012");
        const std::filesystem::path place = game_->path() / folder.toStdString();
        std::filesystem::create_directories(place);
        // Whatever the source, the copy takes the module's real file name, the one the program
        // looks for.
        const std::filesystem::path copy = place / KELDRUN_PRINT_MODULE_FILE;
        if (module == u"octets"_s) {
            std::ofstream(copy) << "pas une biblioth\xE8que";
        } else if (!module.isEmpty()) {
            std::filesystem::copy_file(module.toStdString(), copy);
        }
        // The folder goes in as the program's own text form of the disk bytes, with its final
        // slash.
        toolkit::SetPrintModuleFolder(core::TextOfDiskName(place.string() + "/"));
        open();
        answerDialog(true);
        form().Imprimer1->trigger();
        // Put back before the checks, since a failing one leaves the function at once and the next
        // test would keep this folder. The second print below needs it too.
        toolkit::SetPrintModuleFolder(KELDRUN_PRINT_MODULE_DIR);
        if (why.isEmpty()) {
            QVERIFY(messages_.isEmpty());
            QCOMPARE(dialogs_, 1);
            QVERIFY(std::filesystem::exists(pdf_));
            return;
        }
        QCOMPARE(dialogs_, 0);
        QVERIFY(!form().PrintDialog1.hasPrinter());
        QVERIFY(!std::filesystem::exists(pdf_));
        QCOMPARE(messages_.size(), 1);
        QCOMPARE(messages_[0].kind, toolkit::MessageKind::Error);
        const QString text = messages_[0].text;
        // `why` is copied first because replace() changes the string it is called on.
        const QString head = u"Impossible d'imprimer : "_s +
                             QString(why).replace(u'%', QString::fromStdString(copy.string()));
        const QString tail = u"\r\nIl doit se trouver dans le dossier du programme : "
                             u"réinstallez celui-ci."_s;
        // The loader's wording depends on the system, so only what stands before and after it is
        // compared: the text up to "(" and, from ")." on, the advice to reinstall.
        if (head.endsWith(u'(')) { // then the loader's own words
            QVERIFY2(text.startsWith(head) && text.endsWith(u")."_s + tail), qPrintable(text));
        } else {
            QCOMPARE(text, head + tail);
        }
        // Emptied so that the last check sees only what the second print says.
        messages_.clear();
        form().Imprimer1->trigger();
        QCOMPARE(dialogs_, 1);
        QVERIFY(std::filesystem::exists(pdf_));
        QVERIFY(messages_.isEmpty());
    }
};

QTEST_MAIN(PrintTest)
#include "print_test.moc"
