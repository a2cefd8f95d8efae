// SPDX-License-Identifier: GPL-3.0-or-later
// The game: which episode lies in the game folder, and starting it from the utility.
#include "tform1.h"

#include "core/fs.h"
#include "core/names.h"
#include "toolkit/event_loop.h"
#include "toolkit/message_box.h"
#include "toolkit/qtext.h"

#include <QLabel>
#include <QPushButton>

#include <array>
#include <string_view>

namespace keldrun {
using namespace Qt::Literals::StringLiterals;

namespace {
// In the order tested: the last one present wins.
constexpr std::array<std::string_view, 6> kGameExecutables = {
    "PCKeldrun5.exe", "keldrun4.exe", "keldrun3gold.exe",
    "keldrun3.exe",   "keldrun2.exe", "keldrun2gold.exe"};
constexpr auto kOk = static_cast<toolkit::MessageButtons>(toolkit::MessageButton::Ok);
} // namespace

void TForm1::FormShow() {
    Program.GameExeName.clear();
    for (const auto name : kGameExecutables) {
        if (core::Fs().IsFile(Program.ProgramFolder + std::string(name))) {
            Program.GameExeName = name;
        }
    }
    LabelKeldrun->setText(toolkit::ToQ(Program.GameExeName));
}

void TForm1::BitBtn1Click() {
    if (!beginCommand()) {
        return;
    }
    if (Program.GameExeName.empty()) {
        toolkit::ShowMessage(toolkit::MessageKind::Error,
                             u"Le programme Archive doit être dans le meme\r\n"
                             u"répertoire que le jeu Keldrun"_s,
                             kOk);
        return;
    }
    // The detection matched the name without regard to case; the file has its own.
    std::string onDisk = Program.GameExeName;
    for (const auto& variant : core::Fs().CaseVariants(Program.ProgramFolder + onDisk)) {
        if (core::Fs().IsFile(variant)) {
            onDisk = core::FileNamePart(variant);
            break;
        }
    }
    const SavegameStamps before = stampSavegames();
    if (const int error = toolkit::RunAndWait(Program.ProgramFolder, onDisk); error != 0) {
        toolkit::ShowMessage(toolkit::MessageKind::Error,
                             u"Impossible de lancer "_s + toolkit::ToQ(Program.GameExeName) +
                                 u" (erreur "_s + QString::number(error) + u")"_s,
                             kOk);
        FileListBox1.reread();
        return;
    }
    afterGame(before);
}

} // namespace keldrun
