// SPDX-License-Identifier: GPL-3.0-or-later
// The free space of the disk that holds the game folder, under the savegame table.
#include "tform1.h"

#include "core/fs.h"

#include <QLabel>

namespace keldrun {
using namespace Qt::Literals::StringLiterals;

void TForm1::ShowFreeSpace() {
    const std::int64_t free = core::Fs().FreeBytes(Program.ProgramFolder);
    std::int64_t shown = free;
    QString unit;
    if (free > 1'000'000) {
        shown = free / 1'000'000;
        unit = u"MO"_s;
    } else if (free > 100'000) {
        shown = free / 1'000;
        unit = u"KO"_s;
    } else if (free >= 0) {
        unit = u"O"_s;
    }
    LabelDisque->setText(QString::number(shown));
    LabelEspace->setText(unit);
}

} // namespace keldrun
