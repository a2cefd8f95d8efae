// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's controls, menus and geometry.
#include "tform1.h"

#include "toolkit/error_report.h"
#include "toolkit/fonts.h"
#include "toolkit/mark_image.h"
#include "toolkit/pictures.h"
#include "toolkit/screen.h"

#include <QAction>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>

#include <algorithm>

namespace keldrun {
using namespace Qt::Literals::StringLiterals;

namespace {

// The window with its frame, and the least client area below its menu bar that the layout
// needs.
constexpr QSize kOuterSize(592, 355);
constexpr QSize kClientSize(584, 309);
constexpr int kRightPanelWidth = 237;
constexpr int kBottomPanelHeight = 54;
constexpr QRect kSaveGrid(6, 17, 331, 184);
constexpr QRect kArchiveGrid(4, 16, 228, 185);

QLabel* MakeLabel(QWidget* parent, const QString& text, QRect geometry) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(geometry);
    return label;
}

// A plain caption takes the width of its text.
QLabel* MakeCaption(QWidget* parent, const QString& text, QPoint position) {
    auto* label = new QLabel(text, parent);
    label->move(position);
    label->adjustSize();
    return label;
}

// A counter in a white, centred, fixed-size box.
QLabel* MakeCounter(QWidget* parent, QRect geometry) {
    auto* label = MakeLabel(parent, {}, geometry);
    label->setAlignment(Qt::AlignCenter);
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(palette);
    return label;
}

QPushButton* MakeButton(QWidget* parent, const QString& text, QRect geometry, const QIcon& icon) {
    auto* button = new QPushButton(icon, text, parent);
    button->setGeometry(geometry);
    return button;
}

} // namespace

void TForm1::buildLayout() {
    setFont(toolkit::DesktopFont(11));
    setWindowIcon(toolkit::ProgramIcon(u"game.xpm"_s));
    FileListBox2.setSorted(false); // the archive list has its own order and sorts the names itself
    auto* client = new QWidget(this);
    client->setObjectName(u"client"_s);
    setCentralWidget(client);

    // Right half: the archives.
    GroupBox2 = new QGroupBox(u" Archives "_s, client);
    GroupBox2->setObjectName(u"GroupBox2"_s);
    Label6 = MakeCounter(GroupBox2, {8, 206, 32, 13});
    Label7 = MakeCaption(GroupBox2, u"Archives"_s, {48, 206});
    Label3 = MakeCounter(GroupBox2, {120, 206, 32, 13});
    Label4 = MakeCaption(GroupBox2, u"Sélections"_s, {160, 206});
    StringGrid2 = new toolkit::StringGrid(2, 5, GroupBox2);
    StringGrid2->setObjectName(u"StringGrid2"_s);
    StringGrid2->setGeometry(kArchiveGrid);
    StringGrid2->setFixedFirstColumn(true);
    StringGrid2->setColumnWidths({16, 185});
    StringGrid2->fitColumns({}, 1);
    BtExporter = MakeButton(GroupBox2, u"E&xporter en tant que sauvegardes"_s, {10, 240, 217, 25},
                            toolkit::ProgramIcon(toolkit::kIgnorePicture));
    BtExporter->setEnabled(false);
    QIcon indexer;
    indexer.addPixmap(toolkit::ProgramPicture(u"indexer.xpm"_s), QIcon::Normal);
    indexer.addPixmap(toolkit::ProgramPicture(u"indexer-disabled.xpm"_s), QIcon::Disabled);
    BtIndexer = MakeButton(GroupBox2, u"&Réindexer les archives"_s, {10, 272, 217, 25}, indexer);
    BtIndexer->setEnabled(false);

    // Left half: the savegames, and the game below them.
    Panel1 = new QWidget(client);
    Panel1->setObjectName(u"Panel1"_s);
    Panel2 = new QFrame(Panel1);
    Panel2->setObjectName(u"Panel2"_s);
    Panel2->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    BitBtn1 = MakeButton(Panel2, u"Executer &KELDRUN"_s, {4, 4, 173, 46},
                         toolkit::ProgramIcon(u"game.xpm"_s));
    BitBtn1->setIconSize(QSize(36, 40));
    Label1 = MakeCaption(Panel2, u"Version actuelle de Keldrun"_s, {184, 8});
    LabelKeldrun = MakeLabel(Panel2, {}, {191, 24, 145, 17});
    LabelKeldrun->setAlignment(Qt::AlignCenter);
    LabelKeldrun->setFrameStyle(QFrame::Panel | QFrame::Sunken);

    GroupBox1 = new QGroupBox(u" Sauvegardes "_s, Panel1);
    GroupBox1->setObjectName(u"GroupBox1"_s);
    StringGrid1 = new toolkit::StringGrid(4, 16, GroupBox1);
    StringGrid1->setObjectName(u"StringGrid1"_s);
    StringGrid1->setGeometry(kSaveGrid);
    StringGrid1->setFixedFirstColumn(true);
    StringGrid1->setColumnWidths({16, 68, 191, 28});
    // A name copied from Windows (SAVEGAME.10) and a four-digit number show whole.
    StringGrid1->fitColumns({1, 3}, 2);
    StringGrid1->setColumnsResizable(true);
    StringGrid1->setToolTip(u"Cliquez pour sélectionner"_s);
    LabelSelections = MakeCounter(GroupBox1, {8, 208, 32, 13});
    Label2 = MakeCaption(GroupBox1, u"Sélections"_s, {48, 208});
    BtCommencer = MakeButton(GroupBox1, u"Ar&chiver =>>"_s, {232, 216, 105, 25},
                             toolkit::ProgramIcon(toolkit::kOkPicture));
    BtCommencer->setEnabled(false);
    Label5 = MakeCaption(GroupBox1, u"Espace libre sur le disque"_s, {8, 226});
    LabelDisque = MakeCounter(GroupBox1, {133, 226, 52, 13});
    LabelEspace = MakeLabel(GroupBox1, u"  "_s, {190, 226, 18, 13});
    Image1 = toolkit::MakeMarkImage(GroupBox1, {325, 208});
    for (QGroupBox* panel : {GroupBox1, GroupBox2}) {
        for (QWidget* control : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (control != StringGrid1 && control != StringGrid2) {
                belowGrids_.emplace_back(control, control->pos());
            }
        }
    }

    // Tab order: the archives, then the game panel, then the savegames.
    QWidget::setTabOrder(BtExporter, StringGrid2);
    QWidget::setTabOrder(StringGrid2, BtIndexer);
    QWidget::setTabOrder(BtIndexer, BitBtn1);
    QWidget::setTabOrder(BitBtn1, StringGrid1);
    QWidget::setTabOrder(StringGrid1, BtCommencer);

    // The notice line is one more row below the panels: the window grows by its height.
    LabelNotice = new QLabel(statusBar());
    LabelNotice->setObjectName(u"LabelNotice"_s);
    LabelNotice->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // One line's height whatever it says: a label sizes itself to its glyphs, and a notice
    // with accents would move the panels and repaint the whole window.
    LabelNotice->setFixedHeight(LabelNotice->fontMetrics().height());
    statusBar()->addWidget(LabelNotice, 1);
    statusBar()->setSizeGripEnabled(false);

    client->installEventFilter(this);
    client->setMinimumSize(kClientSize);
    toolkit::SetOuterSize(*this, kOuterSize + QSize(0, statusBar()->sizeHint().height()));
    alignPanels();
}

void TForm1::buildMenus() {
    Fichier1 = menuBar()->addMenu(u"&Fichier"_s);
    Verifier1 = Fichier1->addAction(u"&Vérifier les archives"_s);
    Imprimer1 = Fichier1->addAction(u"&Imprimer archives"_s);
    Annuler1 = Fichier1->addAction(u"&Annuler"_s);
    Annuler1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    Annuler1->setEnabled(false);
    ArchiverAuto1 = Fichier1->addAction(u"Archiver au&tomatiquement après chaque partie"_s);
    ArchiverAuto1->setCheckable(true);
    Quitter1 = Fichier1->addAction(u"&Quitter"_s);
    Aide1 = menuBar()->addAction(u"&Aide"_s);
    EffacerSelections1 = menuBar()->addAction(u"&Effacer les sélections"_s);
    EffacerSelections1->setEnabled(false);
    APropos1 = menuBar()->addAction(u"A &propos"_s);

    // F10 opens the first menu of the bar, as on the desktops.
    auto* menuKey = new QShortcut(QKeySequence(Qt::Key_F10), this);
    connect(menuKey, &QShortcut::activated, this,
            [this] { menuBar()->setActiveAction(Fichier1->menuAction()); });

    PopupMenu1 = new QMenu(this);
    Supprimer = PopupMenu1->addAction(u"&Supprimer les fichiers sélectionnés"_s);
    Supprimer->setEnabled(false);
    StringGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    // The point comes in the coordinates of the grid's viewport, below its heading.
    connect(StringGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        PopupMenu1->popup(StringGrid1->viewport()->mapToGlobal(at));
    });
    // Shift+F10 opens it as the Menu key does, at the current row.
    auto* popupKey = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), StringGrid1);
    popupKey->setContext(Qt::WidgetShortcut);
    connect(popupKey, &QShortcut::activated, this, [this] {
        const QRect cell = StringGrid1->visualRect(StringGrid1->currentIndex());
        Q_EMIT StringGrid1->customContextMenuRequested(cell.isValid() ? cell.center() : QPoint());
    });

    connect(BitBtn1, &QPushButton::clicked, this, toolkit::Guarded([this] { BitBtn1Click(); }));
    connect(Verifier1, &QAction::triggered, this, toolkit::Guarded([this] { Verifier1Click(); }));
    connect(Imprimer1, &QAction::triggered, this, toolkit::Guarded([this] { Imprimer1Click(); }));
    connect(Annuler1, &QAction::triggered, this, toolkit::Guarded([this] { Annuler1Click(); }));
    connect(ArchiverAuto1, &QAction::triggered, this,
            toolkit::Guarded([this] { ArchiverAuto1Click(); }));
    connect(Quitter1, &QAction::triggered, this, toolkit::Guarded([this] { Quitter1Click(); }));
    connect(Aide1, &QAction::triggered, this, toolkit::Guarded([this] { Aide1Click(); }));
    connect(APropos1, &QAction::triggered, this, toolkit::Guarded([this] { APropos1Click(); }));
}

void TForm1::connectGrid(toolkit::StringGrid& grid, DrawHandler draw, MouseUpHandler mouseUp,
                         KeyPressHandler keyPress) {
    // The grid runs its hooks guarded, so an error in a handler reaches the error report.
    grid.setDrawHook(
        [this, draw](int column, int row, const QRect& rect, bool selected, QPainter& painter) {
            (this->*draw)(column, row, rect, selected, painter);
        });
    grid.setMouseUpHook([this, mouseUp](Qt::MouseButton button, Qt::KeyboardModifiers shift,
                                        QPoint at) { (this->*mouseUp)(button, shift, at); });
    grid.setKeyPressHook([this, keyPress](char& key) { (this->*keyPress)(key); });
}

// The archives keep the right edge at full height; the game panel keeps the bottom of the left
// half and the savegames fill the rest. A larger window is shared by the two halves: the grids
// take what their panel gains, and what stands below them keeps its distance to the bottom.
void TForm1::alignPanels() {
    const QSize client = centralWidget()->size();
    const int wider = std::max(0, client.width() - kClientSize.width());
    const int taller = std::max(0, client.height() - kClientSize.height());
    const int rightWidth = kRightPanelWidth + wider / 2;
    GroupBox2->setGeometry(client.width() - rightWidth, 0, rightWidth, client.height());
    Panel1->setGeometry(0, 0, client.width() - rightWidth, client.height());
    Panel2->setGeometry(1, Panel1->height() - kBottomPanelHeight - 1, Panel1->width() - 2,
                        kBottomPanelHeight);
    GroupBox1->setGeometry(1, 1, Panel1->width() - 2, Panel2->y() - 1);
    StringGrid1->setGeometry(kSaveGrid.adjusted(0, 0, wider - wider / 2, taller));
    StringGrid2->setGeometry(kArchiveGrid.adjusted(0, 0, wider / 2, taller));
    for (const auto& [control, designed] : belowGrids_) {
        control->move(designed + QPoint(0, taller));
    }
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == centralWidget() && event->type() == QEvent::Resize) {
        alignPanels();
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::showNotice(const QString& text) {
    LabelNotice->setText(text);
    LabelNotice->setToolTip(text); // whole, when longer than the window is wide
}

bool TForm1::beginCommand() {
    if (Program.CopyRunning) {
        return false;
    }
    showNotice({});
    return true;
}

QPixmap TForm1::markPicture() const {
    return Image1->pixmap();
}

} // namespace keldrun
