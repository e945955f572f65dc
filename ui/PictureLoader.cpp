/*
 * Loads a picture file into a QPixmap, or throws EInvalidGraphic with a message naming the file
 * when it cannot.
 */
#include "PictureLoader.h"

#include "TextConvert.h"

#include <QFileInfo>
#include <QImageReader>
#include <QStringList>

namespace {
class EInvalidGraphic : public EAppError {
public:
    using EAppError::EAppError;
    QString className() const override { return QStringLiteral("EInvalidGraphic"); }
};
} // namespace

QPixmap LoadPicture(const QString& file) {
    static const QStringList known = {QStringLiteral("bmp"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                      QStringLiteral("png"), QStringLiteral("gif"), QStringLiteral("tif"),
                                      QStringLiteral("tiff"), QStringLiteral("ico"), QStringLiteral("wmf"),
                                      QStringLiteral("emf")};
    const QString name = QFileInfo(file).fileName();
    const QString extension = QFileInfo(file).suffix().toLower();
    // The suffix is compared in lower case, so "PNG" passes, while a name with no suffix fails
    // here.
    if (!known.contains(extension))
        throw EInvalidGraphic(QStringLiteral("无法显示图片 %1：不支持扩展名为 .%2 的图片格式。").arg(name, extension));
    // The format is named from the suffix, with "jpg" given as "jpeg", and a failed read reports
    // the reader's own error text.
    QImageReader reader(file, extension == u"jpg" ? QByteArray("jpeg") : extension.toLatin1());
    const QImage image = reader.read();
    if (image.isNull())
        throw EInvalidGraphic(QStringLiteral("无法显示图片 %1：%2。").arg(name, reader.errorString()));
    return QPixmap::fromImage(image);
}
