// A camera picture is picked like any file under this name and type.
export const cameraPhotoName = 'corvexa_photo';
export const cameraPhotoType = 'image/png';
