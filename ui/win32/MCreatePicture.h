// SPDX-License-Identifier: MIT
// Picture objects of the OLE picture services, from icon and bitmap
// handles.
#pragma once

#include "platform/Handles.h"
#include "platform/win32/WindowsApi.h"

#include <cstdint>
#include <memory>

namespace vellmark::MCreatePicture {

inline constexpr std::int32_t kPictureBitmap = 1;
inline constexpr std::int32_t kPictureMetafile = 2;
inline constexpr std::int32_t kPictureIcon = 3;

struct ComRelease {
    void operator()(IUnknown* object) const { object->Release(); }
};
// A picture object; null is "no picture".
using Picture = std::unique_ptr<IPictureDisp, ComRelease>;

// A picture of an icon (pictureType 3), a bitmap (1, extra1 its palette)
// or a metafile (2, extra1 and extra2 its extent); the picture does not
// own the handle. Null when the system makes no picture of it.
Picture PictureFromIcon(IconHandle handle, std::int32_t pictureType, std::int32_t extra1,
                        std::int32_t extra2);

// A picture that owns the bitmap: releasing it deletes the bitmap.
Picture PictureFromBitmap(std::uintptr_t bitmap, std::uintptr_t palette);

} // namespace vellmark::MCreatePicture
