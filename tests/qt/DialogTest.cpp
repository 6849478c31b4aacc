// SPDX-License-Identifier: MIT
// The "End Program" dialog offscreen: its look in each prompt mode, every
// way a question ends, the countdown, and pictures from icon handles.
#include "ui/qt/FNotResponding.h"
#include "ui/qt/MCreatePicture.h"
#include "ui/qt/Twips.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>

namespace vellmark {
namespace {

// Drives FNotResponding through its public controls, setters and handlers, then looks at what is
// visible and what it answers. A test sets the prompt, wait, task name or icon first and calls
// Show() after, since the looks are checked once shown; the answer is read from Cancelled(), which
// outlives the window. Countdown tests either call the tick handler by hand for an exact count or
// let the real timer run. The last tests follow handles from registration to picture, and check
// who still owns the icon or bitmap afterwards.
bool SameImage(const QPixmap& a, const QPixmap& b) {
    return a.toImage() == b.toImage();
}

TEST(FNotResponding, ShowsTheDesignedDialog) {
    FNotResponding dialog;
    dialog.Show();
    EXPECT_TRUE(dialog.IsVisible());
    EXPECT_EQ(dialog.windowTitle(), "End Program");
    EXPECT_EQ(dialog.Label1().text(), "This program is not responding.");
    EXPECT_EQ(dialog.Label2().text(),
              "To return to the desktop and check the status of the program, click Cancel.");
    EXPECT_EQ(dialog.Label3().text(),
              "If you choose to end the program immediately, you will lose any unsaved data. To "
              "end the program now, click End Now.");
    EXPECT_EQ(dialog.EndNowButton().text(), "&End Now");
    EXPECT_EQ(dialog.CancelButton().text(), "Cancel");
    EXPECT_TRUE(dialog.CancelButton().isDefault());
    // Cancel is both the default button and the first focus, so an Enter pressed without looking
    // keeps the program running; End Now takes a deliberate Tab.
    EXPECT_EQ(dialog.focusWidget(), &dialog.CancelButton());
    EXPECT_EQ(dialog.CancelButton().nextInFocusChain(), &dialog.EndNowButton());
    EXPECT_FALSE(dialog.isModal());
    EXPECT_EQ(dialog.parentWidget(), nullptr);

    // Expected positions are given in the design's twips and scaled as the dialog scales them, so
    // no pixel count is tied to one screen.
    const TwipsScale scale = ScaleOf(dialog);
    EXPECT_EQ(dialog.size(), QSize(scale.X(5295), scale.Y(3345)));
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize()) << "fixed size";
    EXPECT_EQ(dialog.Label2().y(), scale.Y(780) + scale.Y(30)) << "moved down on load";
    EXPECT_EQ(dialog.EndNowButton().geometry(), QRectOf(scale, {2820, 2760, 1035, 375}));
    EXPECT_EQ(dialog.CancelButton().geometry(), QRectOf(scale, {4020, 2760, 1035, 375}));
    const Qt::WindowFlags flags = dialog.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(dialog.Image1().pixmap().isNull()) << "the designed computer";
}

// With the fonts desktops use, every label shows its whole text: it is as
// high as its text needs, nothing overlaps it, and the buttons stay in the
// dialog. Each look is saved as a screenshot.
TEST(FNotResponding, EveryLineIsWholeInCommonFonts) {
    // The application font is shared by the whole test program; it is put back at the end so that
    // later tests do not inherit the last one tried.
    const QFont before = QApplication::font();
    for (const char* family : {"Noto Sans", "DejaVu Sans"}) {
        SCOPED_TRACE(family);
        // Qt quietly substitutes another font for a missing family, and the checks would then pass
        // or fail for the wrong font.
        if (!QFontDatabase::families().contains(family)) {
            std::printf("[  NOTE    ] %s is not installed here\n", family);
            continue;
        }
        for (const int pointSize : {9, 10, 12}) {
            // Set before the dialog is built, so that its labels are laid out with this font from
            // the start.
            QApplication::setFont(QFont(family, pointSize));
            FNotResponding dialog;
            dialog.SetNotAskedToClose(true);
            dialog.Show();
            const QLabel* labels[] = {&dialog.Label1(), &dialog.Label2(), &dialog.Label3()};
            for (std::size_t i = 0; i < std::size(labels); ++i) {
                const QLabel& label = *labels[i];
                // heightForWidth is the height the wrapped text needs at the label's present
                // width; a lower label would cut off its last lines.
                EXPECT_GE(label.height(), label.heightForWidth(label.width())) << i << pointSize;
                // The first two labels must end above the next label, the third above the End Now
                // button.
                const int below =
                    i + 1 < std::size(labels) ? labels[i + 1]->y() : dialog.EndNowButton().y();
                EXPECT_LE(label.y() + label.heightForWidth(label.width()), below) << i << pointSize;
            }
            EXPECT_LE(dialog.CancelButton().geometry().bottom(), dialog.height()) << pointSize;
            // "Noto Sans" at 9 points is saved as end-program-notosans-9.png, so each font and
            // size keeps its own picture.
            const QString name = QString(family).remove(' ').toLower();
            EXPECT_TRUE(dialog.grab().save(QString(VELLMARK_SCREENSHOTS) + "/end-program-" + name +
                                           "-" + QString::number(pointSize) + ".png"));
        }
    }
    QApplication::setFont(before);
}

TEST(FNotResponding, PromptModesChooseFirstLineAndCountdown) {
    // Only 1 and 2 have a look of their own; values outside the known modes, here 3 and -1, look
    // like 0.
    const std::tuple<std::int32_t, const char*, bool> cases[] = {
        {0, "This program is not responding.", false},
        {1, "The system cannot end this program because it is waiting for a response from you.",
         false},
        {2, "Ending Program...Please wait.", true},
        {3, "This program is not responding.", false},
        {-1, "This program is not responding.", false},
    };
    for (const auto& [prompt, line, countdown] : cases) {
        FNotResponding dialog;
        dialog.SetPrompt(prompt);
        dialog.Show();
        EXPECT_EQ(dialog.Label1().text(), line) << prompt;
        EXPECT_EQ(dialog.ProgressBar1().isVisible(), countdown) << prompt;
        EXPECT_EQ(dialog.Label2().isVisible(), !countdown) << prompt;
        EXPECT_EQ(dialog.Timer1().isActive(), countdown) << prompt;
        if (countdown) {
            // A tick comes every half second, so the bar needs two steps for each second of
            // waiting: 10 seconds give a maximum of 20.
            EXPECT_EQ(dialog.Timer1().interval(), 500);
            EXPECT_EQ(dialog.ProgressBar1().maximum(), 20) << "Wait is 10 unless set";
        }
    }
}

TEST(FNotResponding, CaptionGainsTheTrimmedTaskName) {
    FNotResponding named;
    named.SetTaskName("   Notepad  ");
    named.Show();
    EXPECT_EQ(named.windowTitle(), "End Program - Notepad");
    FNotResponding blank;
    // Trimming leaves nothing of this name, and the caption must then not end in a bare dash.
    blank.SetTaskName("    ");
    blank.Show();
    EXPECT_EQ(blank.windowTitle(), "End Program");
}

// Each way a question ends: the answer, and whether the window is gone
// (destroyed) or hidden.
TEST(FNotResponding, EachWayAQuestionEnds) {
    struct Case {
        const char* how;
        // Runs on a dialog that is already shown and has no answer yet.
        std::function<void(FNotResponding&)> act;
        bool cancelled;
        bool destroyed;
    };
    const Case cases[] = {
        {"End Now clicked",
         [](FNotResponding& d) { QTest::mouseClick(&d.EndNowButton(), Qt::LeftButton); }, false,
         false},
        {"Enter on End Now",
         [](FNotResponding& d) {
             // Cancel has the focus when the dialog opens, so End Now must be given it before
             // Enter can mean that button.
             d.EndNowButton().setFocus();
             QTest::keyClick(&d.EndNowButton(), Qt::Key_Return);
         },
         false, false},
        {"Cancel clicked",
         [](FNotResponding& d) { QTest::mouseClick(&d.CancelButton(), Qt::LeftButton); }, true,
         false},
        {"Enter on Cancel",
         [](FNotResponding& d) { QTest::keyClick(&d.CancelButton(), Qt::Key_Return); }, true,
         false},
        {"Esc", [](FNotResponding& d) { QTest::keyClick(&d, Qt::Key_Escape); }, true, false},
        {"close box", [](FNotResponding& d) { d.close(); }, true, true},
        {"caller wrote true", [](FNotResponding& d) { d.SetCancelled(true); }, true, false},
        {"caller unloaded", [](FNotResponding& d) { d.Unload(); }, false, true},
    };
    for (const auto& c : cases) {
        // A fresh dialog for each case, since an answer and an unload both stay with the object.
        FNotResponding dialog;
        dialog.Show();
        ASSERT_TRUE(dialog.IsVisible()) << c.how;
        EXPECT_FALSE(dialog.Cancelled()) << "nothing happened yet";
        c.act(dialog);
        EXPECT_FALSE(dialog.IsVisible()) << c.how;
        // Cancelled() is false before the act as well, so for the cases that expect false it is
        // the vanished window that shows something happened.
        EXPECT_EQ(dialog.Cancelled(), c.cancelled) << c.how;
        // The dialog object itself lives on after its window is destroyed, which is why it can
        // still be asked here.
        EXPECT_EQ(dialog.IsUnloaded(), c.destroyed) << c.how;
        // After the close box or the caller's own unload this is a second Unload(), which must
        // leave the answer alone too.
        dialog.Unload();
        EXPECT_EQ(dialog.Cancelled(), c.cancelled) << "the answer survives the unload: " << c.how;
    }
}

TEST(FNotResponding, FifteenSecondCountdownEndsNowOnTheThirtyFirstTick) {
    FNotResponding dialog;
    dialog.SetPrompt(2);
    dialog.SetWait(15);
    dialog.Show();
    // 15 seconds at two ticks a second make 30 steps.
    EXPECT_EQ(dialog.ProgressBar1().maximum(), 30);
    // Starts from true, so that the false at the end can only have been written by the countdown.
    // Setting it also hides the dialog, hence the second Show().
    dialog.SetCancelled(true);
    dialog.Show(); // a hidden dialog is shown again only by this test
    // Calling the handler directly makes the number of ticks exact and spares the fifteen seconds.
    for (int tick = 1; tick <= 30; ++tick)
        dialog.Timer1_Timer();
    EXPECT_EQ(dialog.ProgressBar1().value(), 30);
    EXPECT_TRUE(dialog.IsVisible()) << "the full bar does not answer yet";
    EXPECT_TRUE(dialog.Cancelled());
    // Tick 30 only fills the bar; tick 31 finds it full, answers as End Now does, hides the dialog
    // and stops the timer.
    dialog.Timer1_Timer();
    EXPECT_FALSE(dialog.IsVisible());
    EXPECT_FALSE(dialog.Cancelled());
    EXPECT_FALSE(dialog.Timer1().isActive());
}

TEST(FNotResponding, ButtonsDuringTheCountdownAnswerAtOnce) {
    // Index 0 is End Now and 1 is Cancel, so only 1 may leave Cancelled() true.
    for (const int button : {0, 1}) {
        FNotResponding dialog;
        dialog.SetPrompt(2);
        dialog.Show();
        // One tick puts the countdown under way, so the click has to cut it short.
        dialog.Timer1_Timer();
        dialog.Command1_Click(button);
        EXPECT_FALSE(dialog.IsVisible());
        EXPECT_EQ(dialog.Cancelled(), button == 1);
    }
}

TEST(FNotResponding, RealTimerTicksTheCountdown) {
    FNotResponding dialog;
    dialog.SetPrompt(2);
    // A wait of 0 keeps the test short: the half-second timer has to end the question within the
    // 3000 ms allowed below.
    dialog.SetWait(0);
    dialog.Show();
    // True beforehand, so the false checked last must come from the timer.
    dialog.SetCancelled(true);
    dialog.Show();
    // qWaitFor runs the event loop, without which the timer could not fire, and gives false if the
    // time runs out first.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.IsVisible(); }, 3000));
    EXPECT_FALSE(dialog.Cancelled());
}

TEST(FNotResponding, ClosingTheLastOtherWindowEndsTheProgramWhileItShows) {
    FNotResponding dialog;
    dialog.Show();
    QWidget mainWindow;
    mainWindow.show();
    // The program's own loop: closing the main window must end it at once,
    // not only when the loop is told to quit for want of it.
    QTimer stuck;
    // A fallback that quits the loop after 5 seconds, so that a dialog holding the program open
    // fails the check instead of hanging the test.
    stuck.setSingleShot(true);
    QObject::connect(&stuck, &QTimer::timeout, qApp, &QCoreApplication::quit);
    // Becomes true only if the signal comes while the fallback is still pending. Once that has
    // fired, its single-shot timer is inactive, and a late signal does not count.
    bool endedByTheClose = false;
    const QMetaObject::Connection watching =
        QObject::connect(qApp, &QGuiApplication::lastWindowClosed,
                         [&] { endedByTheClose = endedByTheClose || stuck.isActive(); });
    // A zero delay puts the close off until exec() is running, so that there is a loop for it to
    // end.
    QTimer::singleShot(0, &mainWindow, [&mainWindow] { mainWindow.close(); });
    stuck.start(5000);
    QApplication::exec();
    // The application outlives this test, and the handler refers to local variables that are about
    // to go.
    QObject::disconnect(watching);
    EXPECT_TRUE(endedByTheClose);
}

TEST(FNotResponding, IconHandleChoosesThePicture) {
    QPixmap red(32, 32);
    red.fill(Qt::red);
    // The handle is good only while this object lives, so it must outlast the dialogs that use it.
    // The braces matter: with parentheses the line would declare a function.
    const MCreatePicture::RegisteredIcon icon{QIcon(red)};
    ASSERT_TRUE(icon.Handle());

    // No icon is set here, which gives the designed picture to compare with.
    FNotResponding designed;
    designed.Show();
    const QPixmap computer = designed.Image1().pixmap();

    FNotResponding withIcon;
    withIcon.SethIcon(icon.Handle());
    withIcon.Show();
    EXPECT_FALSE(SameImage(withIcon.Image1().pixmap(), computer));
    EXPECT_EQ(withIcon.Image1().pixmap().toImage().pixelColor(5, 5), QColor(Qt::red));

    // An unknown handle is not the same as none: the picture stays empty and does not fall back to
    // the designed computer. The second value is derived from a registered handle, so the lookup
    // must match exactly.
    for (const std::uintptr_t garbage : {std::uintptr_t{0xDEADBEEF}, icon.Handle().value + 1000}) {
        FNotResponding unknown;
        unknown.SethIcon(IconHandle{garbage});
        unknown.Show();
        EXPECT_TRUE(unknown.Image1().pixmap().isNull()) << "no picture at all";
    }
}

TEST(MCreatePicture, LooksHandlesUpAndNeverOwnsAnIcon) {
    QPixmap blue(16, 16);
    blue.fill(Qt::blue);
    // Declared outside the block so that the handle's value is still at hand after its icon is
    // gone.
    IconHandle stale;
    {
        const MCreatePicture::RegisteredIcon icon{QIcon(blue)};
        stale = icon.Handle();
        // The second argument has to fit the kind of handle: for this icon 3 gives a picture,
        // while 2 and 0 give none.
        EXPECT_TRUE(MCreatePicture::PictureFromIcon(icon.Handle(), 3, 0, 0).has_value());
        EXPECT_FALSE(MCreatePicture::PictureFromIcon(icon.Handle(), 2, 0, 0).has_value());
        EXPECT_FALSE(MCreatePicture::PictureFromIcon(icon.Handle(), 0, 0, 0).has_value());
        { const auto picture = MCreatePicture::PictureFromIcon(icon.Handle(), 3, 0, 0); }
        EXPECT_TRUE(MCreatePicture::PictureFromIcon(icon.Handle(), 3, 0, 0).has_value())
            << "releasing a picture leaves the icon to its owner";
    }
    // The registration ended with the block above, and the same handle now finds nothing.
    EXPECT_FALSE(MCreatePicture::PictureFromIcon(stale, 3, 0, 0).has_value());
    EXPECT_FALSE(MCreatePicture::PictureFromIcon(IconHandle{}, 3, 0, 0).has_value());
    // An icon without a picture is not registered; its handle tests as false, like a default
    // IconHandle.
    EXPECT_FALSE(MCreatePicture::RegisteredIcon(QIcon()).Handle());
}

TEST(MCreatePicture, BitmapPictureTakesTheBitmapOver) {
    QPixmap green(8, 8);
    green.fill(Qt::green);
    const MCreatePicture::BitmapHandle bitmap = MCreatePicture::RegisterBitmap(green);
    ASSERT_NE(bitmap, 0u);
    // Making a picture this way leaves the bitmap registered, as the next line still finds it. The
    // order counts: after PictureFromBitmap the handle is used up.
    EXPECT_TRUE(MCreatePicture::PictureFromIcon(IconHandle{bitmap}, 1, 0, 0).has_value());
    EXPECT_TRUE(MCreatePicture::PictureFromBitmap(bitmap, 0).has_value());
    EXPECT_FALSE(MCreatePicture::PictureFromBitmap(bitmap, 0).has_value()) << "taken over";
    EXPECT_FALSE(MCreatePicture::PictureFromBitmap(12345678, 0).has_value());
    // 0 stands for no bitmap, which is why the handle of a real one is checked against it above.
    EXPECT_EQ(MCreatePicture::RegisterBitmap(QPixmap()), 0u);
}

} // namespace
} // namespace vellmark
