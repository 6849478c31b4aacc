#include "ui/qt/FNotResponding.h"

#include "ui/qt/DesignedPictures.h"
#include "ui/qt/MCreatePicture.h"
#include "ui/qt/Twips.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>

namespace vellmark {

namespace {

QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QLabel* WrappedLabel(QWidget* parent, std::string_view text) {
    auto* label = new QLabel(ToQString(text), parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

} // namespace

FNotResponding::FNotResponding()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint),
      Image1_(new QLabel(this)), Label1_(WrappedLabel(this, kNotRespondingText)),
      Label2_(WrappedLabel(this, kReturnText)), ProgressBar1_(new QProgressBar(this)),
      Label3_(WrappedLabel(this, kLoseDataText)) {
    // Made in tab order: "Cancel" first.
    Command1_[1] = new QPushButton(ToQString(kCancelCaption), this);
    Command1_[0] = new QPushButton(ToQString(kEndNowCaption), this);
    setWindowTitle(ToQString(kEndProgramCaption));
    setModal(false);
    // Closing the main window ends the program even while a question is up.
    setAttribute(Qt::WA_QuitOnClose, false);

    const TwipsScale scale(*this);
    setFixedSize(scale.X(5295), scale.Y(3345));
    const int pictureSide = scale.X(480);
    Image1_->setGeometry(scale.Rect(180, 180, 480, 480));
    Image1_->setPixmap(QPixmap::fromImage(ComputerImage(32)).scaled(pictureSide, pictureSide));
    Label1_->setGeometry(scale.Rect(960, 240, 4245, 435));
    Label2_->setGeometry(scale.Rect(960, 780, 3825, 615));
    ProgressBar1_->setGeometry(scale.Rect(960, 840, 3795, 255));
    ProgressBar1_->setTextVisible(false);
    ProgressBar1_->hide();
    Label3_->setGeometry(scale.Rect(960, 1500, 4065, 855));
    Command1_[0]->setGeometry(scale.Rect(2820, 2760, 1035, 375));
    Command1_[1]->setGeometry(scale.Rect(4020, 2760, 1035, 375));

    // "Cancel" answers Enter (unless "&End Now" has the focus) and Esc.
    for (QPushButton* button : Command1_)
        button->setAutoDefault(true);
    Command1_[1]->setDefault(true);
    connect(Command1_[0], &QPushButton::clicked, this, [this] { Command1_Click(0); });
    connect(Command1_[1], &QPushButton::clicked, this, [this] { Command1_Click(1); });

    connect(&Timer1_, &QTimer::timeout, this, [this] { Timer1_Timer(); });
}

FNotResponding::~FNotResponding() = default;

void FNotResponding::Form_Load() {
    loaded_ = true;
    setWindowTitle(ToQString(question_.Caption()));
    if (question_.hIcon()) {
        const MCreatePicture::Picture picture =
            MCreatePicture::PictureFromIcon(question_.hIcon(), MCreatePicture::kPictureIcon, 0, 0);
        if (picture)
            Image1_->setPixmap(picture->pixmap(Image1_->size()));
        else
            Image1_->clear();
    }
    setWindowIcon(QIcon());
    const TwipsScale scale(*this);
    Label2_->move(Label2_->x(), Label2_->y() + scale.Y(30));

    Label1_->setText(ToQString(question_.FirstLine()));
    question_.Load();
    if (question_.HasCountdown()) {
        Label2_->hide();
        ProgressBar1_->show();
        ProgressBar1_->setRange(0, question_.BarMaximum());
        ProgressBar1_->setValue(0);
        Timer1_.setInterval(kCountdownTickMs);
        Timer1_.start();
    }
    Command1_[1]->setFocus();
}

void FNotResponding::Show() {
    if (unloaded_)
        return;
    if (!loaded_)
        Form_Load();
    show();
}

bool FNotResponding::IsVisible() const {
    return !unloaded_ && isVisible();
}

void FNotResponding::SetCancelled(bool cancelled) {
    question_.SetCancelled(cancelled);
    hide();
}

void FNotResponding::Unload() {
    DestroyWindow();
}

void FNotResponding::DestroyWindow() {
    Timer1_.stop();
    question_.Unloaded();
    unloaded_ = true;
    hide();
}

void FNotResponding::Command1_Click(int index) {
    question_.Click(index);
    hide();
}

void FNotResponding::Timer1_Timer() {
    const bool answered = question_.Tick();
    ProgressBar1_->setValue(question_.BarValue());
    if (answered) {
        Timer1_.stop();
        hide();
    }
}

void FNotResponding::closeEvent(QCloseEvent* event) {
    if (!unloaded_) {
        question_.ClosedByUser();
        DestroyWindow();
    }
    event->accept();
}

void FNotResponding::reject() {
    Command1_Click(1);
}

} // namespace vellmark
