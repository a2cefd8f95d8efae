// SPDX-License-Identifier: GPL-3.0-or-later
#include "tform5.h"

#include "progress_window.h"

#include "core/errors.h"
#include "core/header.h"
#include "core/names.h"
#include "toolkit/error_report.h"
#include "toolkit/event_loop.h"
#include "toolkit/fonts.h"
#include "toolkit/pictures.h"
#include "toolkit/qtext.h"
#include "toolkit/screen.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <climits>
#include <utility>

namespace keldrun {
using namespace Qt::Literals::StringLiterals;

namespace {

// Often enough for the eye and the hand, seldom enough that painting the bar costs little
// beside reading thousands of headers.
constexpr std::chrono::milliseconds kProgressInterval{20};

// A plain pointer to UTF-16 text, so a sum needs a QString beside it; two of these cannot be added
// to each other. It also parts the number from the name where archives share a number.
constexpr auto kIndent = u"   ";

QString Name(const std::string& name) {
    return toolkit::ToQ(name);
}

// One group: its heading, then its lines; nothing when it has none.
void AddGroup(QStringList& groups, const QString& heading, const QStringList& lines) {
    if (!lines.isEmpty()) {
        groups.append(heading + u'\n' + lines.join(u'\n'));
    }
}

QString Number(std::uint16_t saveNumber) {
    return QString::fromStdString(core::SaveNumberText(saveNumber));
}

// Settles the two cases without lists first: a folder that could not be read, then nothing to
// report. Otherwise `lines` is filled for one kind of finding at a time and handed to AddGroup,
// which leaves out the kinds that found nothing.
QString ReportText(const std::string& folder, const core::ArchiveCheck& check) {
    if (check.folderError != 0) {
        // Said as every other folder that cannot be read: without its final separator.
        return toolkit::ToQ(
            core::FolderReadError(folder.substr(0, folder.size() - 1), check.folderError).what());
    }
    if (check.NothingToReport()) {
        return u"Rien à signaler : les archives sont en ordre."_s;
    }
    QStringList groups;
    QStringList lines;
    for (const auto& file : check.tooShort) {
        // The size goes into the literal before the sum is made, so a file name that itself
        // contains "%1" stays as it is.
        lines.append(kIndent + Name(file.name) + u"   (%1 octets)"_s.arg(file.size));
    }
    // The exchange hands the collected lines over and leaves `lines` empty for the next group;
    // without it each group would repeat the lines of those before.
    AddGroup(groups, u"Fichiers plus courts que l'en-tête (%1 octets) :"_s.arg(core::kHeaderSize),
             std::exchange(lines, {}));
    for (const auto& archive : check.misnumbered) {
        lines.append(kIndent + Name(archive.name) + u"   (en-tête : "_s +
                     Number(archive.headerNumber) + u')');
    }
    AddGroup(groups, u"Archives dont le nom ne porte pas le numéro de l'en-tête :"_s,
             std::exchange(lines, {}));
    // One line for each archive, with the number repeated: number 7 borne by two archives gives
    // two lines that both begin with 7.
    for (const auto& shared : check.sharedNumbers) {
        for (const auto& name : shared.names) {
            lines.append(kIndent + Number(shared.saveNumber) + kIndent + Name(name));
        }
    }
    AddGroup(groups, u"Numéros de sauvegarde portés par plusieurs archives :"_s,
             std::exchange(lines, {}));
    // One line a group: the names hold one content, none is the copy of another.
    for (const auto& names : check.sameContent) {
        QStringList group;
        for (const auto& name : names) {
            group.append(Name(name));
        }
        lines.append(kIndent + group.join(u"  =  "_s));
    }
    AddGroup(groups, u"Archives identiques sous plusieurs noms :"_s, std::exchange(lines, {}));
    for (const auto& name : check.notArchives) {
        lines.append(kIndent + Name(name));
    }
    AddGroup(groups, u"Fichiers qui ne sont pas des archives :"_s, std::exchange(lines, {}));
    for (const auto& file : check.unreadable) {
        lines.append(kIndent + Name(file.name) + u"   (erreur %1)"_s.arg(file.error));
    }
    AddGroup(groups, u"Fichiers illisibles :"_s, std::exchange(lines, {}));
    return groups.join(u"\n\n"_s);
}

QString RoundText(core::ArchiveCheckRound round) {
    return round == core::ArchiveCheckRound::Headers ? u"Lecture des en-têtes…"_s
                                                     : u"Comparaison des archives semblables…"_s;
}

} // namespace

TForm5::TForm5(QWidget* parent) : QDialog(parent) {
    setWindowTitle(u"Vérification des archives"_s);
    setFont(toolkit::DesktopFont(11));
    // The children below have fixed places that no layout adjusts, so a change of this size means
    // changing their geometry too.
    toolkit::SetOuterSize(*this, {480, 360});

    // The children are given this dialog as parent, and Qt deletes them with it; the member
    // pointers own nothing.
    Label1 = new QLabel(this);
    Label1->setGeometry(8, 8, 456, 16);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setGeometry(8, 28, 456, 17);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(u"Memo1"_s);
    Memo1->setGeometry(8, 52, 456, 232);
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);

    BtCopier = new QPushButton(u"&Copier la liste"_s, this);
    BtCopier->setGeometry(8, 296, 129, 25);
    // Buttons in a QDialog are auto-default unless told otherwise and would take over the Enter
    // key when focused; with this off here and on BtArreter, Enter stays with BtFermer.
    BtCopier->setAutoDefault(false);
    BtArreter = new QPushButton(toolkit::ProgramIcon(toolkit::kCancelPicture), u"&Arrêter"_s, this);
    BtArreter->setGeometry(200, 296, 89, 25);
    BtArreter->setAutoDefault(false);
    BtFermer = new QPushButton(toolkit::ProgramIcon(toolkit::kOkPicture), u"&Fermer"_s, this);
    BtFermer->setGeometry(375, 296, 89, 25);
    BtFermer->setDefault(true);
    QWidget::setTabOrder(Memo1, BtCopier);
    QWidget::setTabOrder(BtCopier, BtArreter);
    QWidget::setTabOrder(BtArreter, BtFermer);

    connect(BtCopier, &QPushButton::clicked, this, toolkit::Guarded([this] { BtCopierClick(); }));
    connect(BtArreter, &QPushButton::clicked, this, toolkit::Guarded([this] { BtArreterClick(); }));
    // Escape, the close box and Fermer all close it; a check under way stops.
    connect(BtFermer, &QPushButton::clicked, this, &QDialog::reject);
}

// Runs the whole check before returning; the window lives meanwhile on the yields made here and in
// showProgress. The dialog must therefore outlast the call, as its members are used again after
// each yield.
void TForm5::Check(const std::string& folder) {
    // Events handled during a yield can lead back here; such a second call leaves the check under
    // way as it is.
    if (running_) {
        return;
    }
    running_ = true;
    // Cleared before the window shows, since closing it the last time left the flag set. Clearing
    // it after the yield below would lose a stop asked for during that yield.
    stopAsked_ = false;
    round_ = core::ArchiveCheckRound::Headers;
    Label1->setText(RoundText(round_));
    // An empty bar until the first total is known; a range of 0 to 0 would make Qt show a busy
    // indicator instead.
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setValue(0);
    ProgressBar1->setVisible(true);
    Memo1->clear();
    BtCopier->setEnabled(false);
    BtArreter->setEnabled(true);
    // Qt applies a change of modality only when the window is next shown, so this comes before
    // show().
    setWindowModality(Qt::ApplicationModal);
    show();
    activateWindow();
    toolkit::Yield(); // the window shows before the first file is read
    lastShown_ = std::chrono::steady_clock::now();

    const auto check = core::CheckArchives(
        folder, [this](core::ArchiveCheckRound round, std::size_t done, std::size_t total) {
            return showProgress(round, done, total);
        });
    running_ = false;
    BtArreter->setEnabled(false);
    ProgressBar1->setVisible(false);
    if (!isVisible()) {
        return; // closed meanwhile: nothing to show
    }
    // No value means the check was stopped while the window stayed open; BtCopier then stays
    // disabled, as there is no list to copy.
    if (!check) {
        showResult(u"Vérification arrêtée."_s,
                   u"Vérification arrêtée avant la fin : aucun résultat."_s);
        return;
    }
    showResult(u"Fichiers examinés : %1"_s.arg(check->fileCount), ReportText(folder, *check));
    BtCopier->setEnabled(true);
}

// Called back by the check as it advances. Within one round, calls 5, 12 and 21 ms after the last
// display repaint only at the third; a new round is shown at once. Clicks are handled in the
// yield, so the answer returned just after it already reflects them.
bool TForm5::showProgress(core::ArchiveCheckRound round, std::size_t done, std::size_t total) {
    const auto now = std::chrono::steady_clock::now();
    if (round != round_ || now - lastShown_ >= kProgressInterval) {
        if (round != round_) {
            round_ = round;
            Label1->setText(RoundText(round));
        }
        // The range comes before the value, because QProgressBar ignores a value outside its
        // current range.
        ProgressBar1->setRange(0, Clamped(total));
        ProgressBar1->setValue(Clamped(done));
        toolkit::Yield();
        // The clock is read again, so the time spent painting and handling events does not count
        // towards the next interval.
        lastShown_ = std::chrono::steady_clock::now();
    }
    return !stopAsked_;
}

void TForm5::showResult(const QString& status, const QString& text) {
    Label1->setText(status);
    Memo1->setPlainText(text);
    BtFermer->setFocus();
}

void TForm5::BtCopierClick() {
    QGuiApplication::clipboard()->setText(Memo1->toPlainText());
}

// Only leaves word: the check ends when showProgress next returns false, and the window stays open
// for the message.
void TForm5::BtArreterClick() {
    stopAsked_ = true;
}

// Fermer, Escape and the close box go through QDialog::reject, which calls this virtual method, so
// one override stops the check for all of them. With no check under way the flag has no effect, as
// Check clears it on starting.
void TForm5::done(int result) {
    stopAsked_ = true;
    QDialog::done(result);
}

} // namespace keldrun
