// SPDX-License-Identifier: GPL-3.0-or-later
// The printed list of the archives: a title block, then one line per archive.
#include "tform1.h"

#include "core/names.h"
#include "core/text.h"
#include "toolkit/message_box.h"
#include "toolkit/qtext.h"
#include "window_texts.h"

#include <QFont>

namespace keldrun {
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr std::size_t kDescriptionColumn = 35;

std::string ArchiveLine(const TForm1::ArchiveItem& item) {
    const std::string& entry = item.entry;
    // Padded as the paper shows it: a kept byte of a disk name is no column of its own.
    std::string description = core::ForTheEye(core::DescriptionPart(entry));
    if (description.size() < kDescriptionColumn) {
        description.append(kDescriptionColumn - description.size(), ' ');
    }
    std::string line = " ";
    line += core::NumberPart(entry);
    line += '\t' + description + "\t --->  \t" + item.fileName;
    return line;
}

} // namespace

void TForm1::Imprimer1Click() {
    PrintDialog1.setDocumentName(u"Liste des archives"_s);
    if (ListBox1.empty() || !PrintDialog1.execute()) {
        return;
    }
    QFont courier(u"Courier New"_s, 9);
    courier.setStyleHint(QFont::TypeWriter);
    const std::unique_ptr<toolkit::PrintStream> stream = PrintDialog1.stream(courier);
    bool written = stream->open();
    const std::vector<std::string> heading = {
        "", toolkit::FromQ(QString::fromUtf16(ProgramTitle)),
        "", "Liste des archives contenues dans le r\xE9pertoire  " + Program.ArchiveFolder,
        "", "Num\xE9ro\t D\xE8scription de sc\xE8ne \t\t\t\t Nom de fichier",
        ""};
    for (const auto& line : heading) {
        written = written && stream->writeLine(toolkit::ToQ(line));
    }
    for (const auto& item : ListBox1) {
        written = written && stream->writeLine(toolkit::ToQ(ArchiveLine(item)));
    }
    if (!stream->close() || !written) {
        toolkit::ShowMessage(toolkit::MessageKind::Error, u"Erreur d'impression"_s,
                             static_cast<toolkit::MessageButtons>(toolkit::MessageButton::Ok));
    }
}

} // namespace keldrun
