// SPDX-License-Identifier: GPL-3.0-or-later
// The check of the archive folder, from the "Fichier" menu.
#include "tform1.h"

#include "windows/tform5.h"

namespace keldrun {

void TForm1::Verifier1Click() {
    if (form5_ == nullptr) {
        form5_ = new TForm5(this);
    }
    form5_->Check(Program.ArchiveFolder);
}

} // namespace keldrun
