// SPDX-License-Identifier: MIT
#include "ui/win32/MCreatePicture.h"

namespace vellmark::MCreatePicture {

namespace {

// Describes an icon, metafile or bitmap handle to OLE and has the system make a picture object
// from it. Both public functions end in CreatePicture, whose owns flag decides whether releasing
// the picture also destroys the handle. A status other than S_OK, or a null result, becomes a null
// picture.
Picture CreatePicture(PICTDESC& descriptor, bool owns) {
    void* result = nullptr;
    const HRESULT status =
        ::OleCreatePictureIndirect(&descriptor, IID_IDispatch, owns ? TRUE : FALSE, &result);
    if (status != S_OK || result == nullptr)
        return nullptr;
    return Picture(static_cast<IPictureDisp*>(result));
}

} // namespace

// The descriptor is the system's own: on 64-bit Windows its handles are
// 64 bits wide, so its size is the structure's, not five 32-bit words.
Picture PictureFromIcon(IconHandle handle, std::int32_t pictureType, std::int32_t extra1,
                        std::int32_t extra2) {
    PICTDESC descriptor{};
    descriptor.cbSizeofstruct = sizeof(descriptor);
    descriptor.picType = static_cast<UINT>(pictureType);
    switch (pictureType) {
    case kPictureIcon:
        descriptor.icon.hicon = reinterpret_cast<HICON>(handle.value);
        break;
    case kPictureMetafile:
        descriptor.wmf.hmeta = reinterpret_cast<HMETAFILE>(handle.value);
        descriptor.wmf.xExt = extra1;
        descriptor.wmf.yExt = extra2;
        break;
    default:
        descriptor.bmp.hbitmap = reinterpret_cast<HBITMAP>(handle.value);
        // Widened as unsigned, so a value with the top bit set is not sign-extended: 0x80000001
        // stays 0x80000001 in 64 bits.
        descriptor.bmp.hpal = reinterpret_cast<HPALETTE>(
            static_cast<std::uintptr_t>(static_cast<std::uint32_t>(extra1)));
        break;
    }
    // The handle stays the caller's, who must keep it alive as long as the picture uses it.
    return CreatePicture(descriptor, false);
}

Picture PictureFromBitmap(std::uintptr_t bitmap, std::uintptr_t palette) {
    PICTDESC descriptor{};
    descriptor.cbSizeofstruct = sizeof(descriptor);
    descriptor.picType = PICTYPE_BITMAP;
    descriptor.bmp.hbitmap = reinterpret_cast<HBITMAP>(bitmap);
    descriptor.bmp.hpal = reinterpret_cast<HPALETTE>(palette);
    // From here on the picture deletes the bitmap, so the caller must not.
    return CreatePicture(descriptor, true);
}

} // namespace vellmark::MCreatePicture
