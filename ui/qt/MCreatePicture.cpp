// SPDX-License-Identifier: MIT
#include "ui/qt/MCreatePicture.h"

#include <unordered_map>

namespace vellmark::MCreatePicture {

namespace {

// The module's table of registered images. Handles count up and are never
// given out twice, so a stale handle cannot name a newer image.
struct Registry {
    // Starts at 1 because 0 stands for no image. Icons and bitmaps draw on the same counter, so a
    // number names an image in one of the two tables at most.
    std::uintptr_t nextHandle = 1;
    std::unordered_map<std::uintptr_t, QIcon> icons;
    std::unordered_map<std::uintptr_t, QPixmap> bitmaps;
};

Registry& Images() {
    static Registry registry;
    return registry;
}

} // namespace

RegisteredIcon::RegisteredIcon(const QIcon& icon) {
    // A null icon leaves handle_ at its zero value, and the destructor then has nothing to remove.
    if (icon.isNull())
        return;
    Registry& registry = Images();
    handle_.value = registry.nextHandle++;
    registry.icons.emplace(handle_.value, icon);
}

RegisteredIcon::~RegisteredIcon() {
    if (handle_)
        Images().icons.erase(handle_.value);
}

BitmapHandle RegisterBitmap(const QPixmap& bitmap) {
    Registry& registry = Images();
    // The counter can be wider than the 32 bits of a BitmapHandle; a larger number would be cut
    // down and could name another image. Icons use up this range too.
    if (bitmap.isNull() || registry.nextHandle > UINT32_MAX)
        return 0;
    const auto handle = registry.nextHandle++;
    registry.bitmaps.emplace(handle, bitmap);
    return static_cast<BitmapHandle>(handle);
}

void UnregisterBitmap(BitmapHandle bitmap) {
    // Erasing a handle that is not registered does nothing.
    Images().bitmaps.erase(bitmap);
}

Picture PictureFromIcon(IconHandle handle, std::int32_t pictureType, std::int32_t /*extra1*/,
                        std::int32_t /*extra2*/) {
    const Registry& registry = Images();
    if (pictureType == kPictureIcon) {
        const auto found = registry.icons.find(handle.value);
        // The picture is a copy that shares its data with the registered icon, so it stays usable
        // after the icon's guard is gone.
        if (found != registry.icons.end())
            return found->second;
    } else if (pictureType == kPictureBitmap) {
        const auto found = registry.bitmaps.find(handle.value);
        if (found != registry.bitmaps.end())
            return QIcon(found->second);
    }
    return std::nullopt;
}

Picture PictureFromBitmap(BitmapHandle bitmap, std::uint32_t /*palette*/) {
    Registry& registry = Images();
    const auto found = registry.bitmaps.find(bitmap);
    if (found == registry.bitmaps.end())
        return std::nullopt;
    // The picture is made before the erase, which destroys the pixmap that found points to.
    Picture picture = QIcon(found->second);
    registry.bitmaps.erase(found);
    return picture;
}

} // namespace vellmark::MCreatePicture
