#pragma once

#include <QPixmap>
#include <QString>

// Reads a picture in the format its extension names (bmp, jpg, jpeg, png, gif, tif, tiff, ico,
// wmf, emf). Throws an error with a clear message for another extension or a file that cannot be
// read as that picture.
QPixmap LoadPicture(const QString& file);
