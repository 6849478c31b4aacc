// SPDX-License-Identifier: MIT
#include "ui/qt/FNotResponding.h"

#include "ui/EndProgramDesign.h"
#include "ui/qt/DesignedPictures.h"
#include "ui/qt/MCreatePicture.h"
#include "ui/qt/Twips.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QWindow>
#include <initializer_list>

namespace vellmark {

namespace {

// Builds the dialog's widgets at their designed places and ties them to form_, which handles the
// answers. Clicks and timer ticks go to form_ through the connected lambdas, and form_ changes the
// widgets through the EndProgramWindow overrides. The first Show runs Form_Load before the window
// appears. Unload and a close by the user both lead to DestroyWindow, after which unloaded_ keeps
// Show from bringing the window back. The object itself lives on, so the answer can still be read.
QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The parent owns the label and deletes it, as it does the other widgets made here.
QLabel* WrappedLabel(QWidget* parent, std::string_view text) {
    auto* label = new QLabel(ToQString(text), parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

} // namespace

FNotResponding::FNotResponding(QWidget* owner)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint),
      Image1_(new QLabel(this)), Label1_(WrappedLabel(this, kNotRespondingText)),
      Label2_(WrappedLabel(this, kReturnText)), ProgressBar1_(new QProgressBar(this)),
      Label3_(WrappedLabel(this, kLoseDataText)), timer_(Timer1_), form_(*this, timer_),
      owner_(owner) {
    // Made in tab order: "Cancel" first.
    Command1_[1] = new QPushButton(ToQString(kCancelCaption), this);
    Command1_[0] = new QPushButton(ToQString(kEndNowCaption), this);
    setWindowTitle(ToQString(kEndProgramCaption));
    setModal(false);
    // Closing the main window ends the program even while a question is up.
    setAttribute(Qt::WA_QuitOnClose, false);

    namespace design = EndProgramDesign;
    const TwipsScale scale = ScaleOf(*this);
    setFixedSize(scale.X(design::kClientWidth), scale.Y(design::kClientHeight));
    Image1_->setGeometry(QRectOf(scale, design::kImage1));
    Image1_->setPixmap(
        QPixmap::fromImage(ComputerImage(32)).scaled(Image1_->width(), Image1_->height()));
    Label1_->setGeometry(QRectOf(scale, design::kLabel1));
    Label2_->setGeometry(QRectOf(scale, design::kLabel2));
    ProgressBar1_->setGeometry(QRectOf(scale, design::kProgressBar1));
    ProgressBar1_->setTextVisible(false);
    ProgressBar1_->hide();
    Label3_->setGeometry(QRectOf(scale, design::kLabel3));
    Command1_[0]->setGeometry(QRectOf(scale, design::kEndNowButton));
    Command1_[1]->setGeometry(QRectOf(scale, design::kCancelButton));

    // "Cancel" answers Enter (unless "&End Now" has the focus) and Esc.
    for (QPushButton* button : Command1_)
        button->setAutoDefault(true);
    Command1_[1]->setDefault(true);
    connect(Command1_[0], &QPushButton::clicked, this, [this] { form_.Command1_Click(0); });
    connect(Command1_[1], &QPushButton::clicked, this, [this] { form_.Command1_Click(1); });

    connect(&Timer1_, &QTimer::timeout, this, [this] { form_.Timer1_Timer(); });
}

FNotResponding::~FNotResponding() = default;

void FNotResponding::SetCaption(std::string_view caption) {
    setWindowTitle(ToQString(caption));
}

void FNotResponding::ShowIconPicture(IconHandle icon) {
    // A handle that is not registered gives no picture; the label is then emptied, so the computer
    // picture set by the constructor does not remain.
    const MCreatePicture::Picture picture =
        MCreatePicture::PictureFromIcon(icon, MCreatePicture::kPictureIcon, 0, 0);
    if (picture)
        Image1_->setPixmap(picture->pixmap(Image1_->size()));
    else
        Image1_->clear();
}

void FNotResponding::ClearFormIcon() {
    setWindowIcon(QIcon());
}

void FNotResponding::SetLabel2Top(double twips) {
    // Only the height on the form changes: x is taken over in pixels as it is, with no rounding
    // through twips.
    Label2_->move(Label2_->x(), ScaleOf(*this).Y(twips));
}

void FNotResponding::SetLabel1(std::string_view text) {
    Label1_->setText(ToQString(text));
}

void FNotResponding::SetLabel2(std::string_view text) {
    Label2_->setText(ToQString(text));
}

void FNotResponding::ShowCountdownBar(std::int32_t maximum) {
    Label2_->hide();
    ProgressBar1_->show();
    // A maximum of 0 would make Qt show a busy indicator in place of an empty bar.
    ProgressBar1_->setRange(0, maximum);
    ProgressBar1_->setValue(0);
}

void FNotResponding::SetBarValue(std::int32_t value) {
    ProgressBar1_->setValue(value);
}

void FNotResponding::FitLabelsToTheirText() {
    int grown = 0;
    for (QLabel* label : {Label1_, Label2_, Label3_}) {
        if (label->isHidden())
            continue;
        const int needed = label->heightForWidth(label->width());
        const int extra = needed - label->height();
        if (extra <= 0)
            continue;
        const int oldBottom = label->y() + label->height();
        label->resize(label->width(), needed);
        for (QWidget* other : std::initializer_list<QWidget*>{
                 Image1_, Label1_, Label2_, ProgressBar1_, Label3_, Command1_[0], Command1_[1]})
            if (other != label && other->y() >= oldBottom)
                other->move(other->x(), other->y() + extra);
        grown += extra;
    }
    if (grown > 0)
        setFixedSize(width(), height() + grown);
}

void FNotResponding::Show() {
    if (unloaded_)
        return;
    const bool loading = !form_.Loaded();
    if (loading) {
        form_.Form_Load();
        FitLabelsToTheirText();
    }
    if (loading)
        BecomeTransientOfOwner();
    show();
    if (loading)
        BringToFront();
}

void FNotResponding::BecomeTransientOfOwner() {
    // Not a child widget: the dialog's life is the ending's, not the
    // owner's. The window system learns the owner and the fixed size
    // before the window is first shown.
    if (!owner_ || !owner_->isVisible())
        return;
    winId();
    if (QWindow* ownerWindow = owner_->window()->windowHandle())
        windowHandle()->setTransientParent(ownerWindow);
}

void FNotResponding::BringToFront() {
    if (!IsVisible())
        return;
    raise();
    activateWindow();
    // With the focus on "Cancel", a stray Enter or Space does not choose to end the program.
    Command1_[1]->setFocus();
}

bool FNotResponding::IsVisible() const {
    return !unloaded_ && isVisible();
}

void FNotResponding::Unload() {
    if (!unloaded_)
        DestroyWindow(kUnloadByCode);
}

// Runs the form's unload handlers while the window still stands, then marks it unloaded and hides
// it. The mode tells Form_QueryUnload whether code or the user closed the dialog. Callers check
// unloaded_ first, so that the handlers do not run again for a dialog already unloaded.
void FNotResponding::DestroyWindow(int unloadMode) {
    form_.Form_QueryUnload(unloadMode);
    form_.Form_Unload();
    unloaded_ = true;
    hide();
}

void FNotResponding::closeEvent(QCloseEvent* event) {
    // After an Unload the handlers have already run, so a further close event is merely accepted.
    if (!unloaded_)
        DestroyWindow(kUnloadByUser);
    event->accept();
}

void FNotResponding::reject() {
    // QDialog::reject() is not called, so Esc does not hide the dialog by itself; what follows is
    // left to the "Cancel" handler.
    form_.Command1_Click(1);
}

} // namespace vellmark
