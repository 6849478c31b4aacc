// SPDX-License-Identifier: MIT
// Pictures from icon and bitmap handles. A handle is only ever looked up
// in the table of images this program registered, so an unknown or stale
// handle gives no picture instead of touching memory it does not name.
#pragma once

#include "platform/Handles.h"

#include <QIcon>
#include <QPixmap>
#include <cstdint>
#include <optional>

namespace vellmark::MCreatePicture {

inline constexpr std::int32_t kPictureBitmap = 1;
inline constexpr std::int32_t kPictureMetafile = 2;
inline constexpr std::int32_t kPictureIcon = 3;

using BitmapHandle = std::uint32_t;

// A picture object; nothing is "no picture".
using Picture = std::optional<QIcon>;

// Gives out a handle for an icon for as long as the guard lives; a null
// icon gets handle 0.
class RegisteredIcon {
public:
    explicit RegisteredIcon(const QIcon& icon);
    ~RegisteredIcon();
    RegisteredIcon(const RegisteredIcon&) = delete;
    RegisteredIcon& operator=(const RegisteredIcon&) = delete;
    IconHandle Handle() const { return handle_; }

private:
    IconHandle handle_{};
};

// Registers a bitmap; the handle is good until a picture takes the bitmap
// over (PictureFromBitmap) or UnregisterBitmap. A null pixmap gets 0.
BitmapHandle RegisterBitmap(const QPixmap& bitmap);
void UnregisterBitmap(BitmapHandle bitmap);

// The picture of a registered icon (pictureType 3) or bitmap (1); the
// picture does not own it, so the image stays registered. Any other type,
// or a handle that is not registered, gives no picture.
Picture PictureFromIcon(IconHandle handle, std::int32_t pictureType, std::int32_t extra1,
                        std::int32_t extra2);

// The picture takes the bitmap over: its handle is no longer registered.
Picture PictureFromBitmap(BitmapHandle bitmap, std::uint32_t palette);

} // namespace vellmark::MCreatePicture
