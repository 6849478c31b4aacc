// SPDX-License-Identifier: MIT
#include "ui/qt/DesignedPictures.h"

#include "ui/DesignedIcons.h"

#include <QPixmap>

namespace vellmark {

// Paints the designed icon's rows into a square ARGB image and joins the 16 and 32 pixel versions
// into one window icon.
QImage ComputerImage(int size) {
    const auto rows = ComputerIcon(size);
    const int side = static_cast<int>(rows.size());
    const std::vector<std::uint32_t> pixels = IconPixels(rows);
    QImage image(side, side, QImage::Format_ARGB32);
    // The pixels lie row after row: with a side of 16, x 3 and y 2 is element 35.
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            image.setPixel(x, y, pixels[static_cast<std::size_t>(y * side + x)]);
    return image;
}

QIcon ComputerWindowIcon() {
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(ComputerImage(16)));
    icon.addPixmap(QPixmap::fromImage(ComputerImage(32)));
    return icon;
}

} // namespace vellmark
